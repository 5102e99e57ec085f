#pragma once

#include "infills/Glass.h"

#include <QStringList>

// An operable sash in one opening: a pane with a hinge side. The hinge decides the marks on
// the pane, the second caption line, the DXF symbol and the label its set's rows carry.
class Vent : public Glass
{
    Q_OBJECT
public:
    enum { Type = VentType };
    int type() const override { return Type; }

    enum Hinge { Unset, Left, Right, Top, Bottom, LeftSlider, RightSlider };

    Vent(QGraphicsItem *parent, Window *window);
    ~Vent() override;

    int hinge() const { return m_hinge; }
    QString hingeName() const { return m_hingeNames.value(m_hinge); }
    static QStringList hingeNames();
    // The DXF symbol type of a hinge index: the one whose lines meet at the hinge, as painted.
    static int dxfSymbolType(int hinge);

    double getOffset(FrameItem *neighbour, const QString &direction,
                     const QString &partnum) override;
    void dumpData(XmlWriter *writer) override;
    void dumpDataDom(QDomElement &element) override;
    bool processXML(const QDomElement &element) override;
    void writeDxf(DXF_Section *section) override;

public Q_SLOTS:
    void setDetail(const QString &detail) override;
    // A vent's label is its detail and hinge, whatever the glass types say.
    void relabel() override {}
    void fitLabelFont() override;

protected Q_SLOTS:
    void addRow() override;
    // Index from the name; the label keeps the name as given.
    virtual void setHinge(const QString &name);
    // Index only (0 outside the names) and the label of that name.
    virtual void setHinge(int index);
    // The hinge dialog; an accepted choice is one undo step.
    virtual void setHinge();

protected:
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option,
               QWidget *widget) override;
    void fillContextMenu(QMenu *menu) override;

private:
    QString hingeText() const;

    int m_hinge = Top;
    QStringList m_hingeNames;
};
