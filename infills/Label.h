#pragma once

#include "scene/FrameItem.h"

#include <QColor>
#include <QFont>

// A one-line text note on the elevation, in a chosen font and colour on white, optionally
// framed. From it the user draws a connector line to the main selected item.
class Label : public FrameItem
{
    Q_OBJECT
public:
    enum { Type = LabelType };
    int type() const override { return Type; }

    Label(QGraphicsItem *parent, Window *window);
    ~Label() override;

    // The view's drop step: a new label at the point, with a name of its own.
    static FrameItem *createDropped(Window *window, const QString &type, const QString &detail,
                                    QPointF scenePos);

    QString text() const { return m_text; }
    QFont font() const { return m_font; }
    QColor color() const { return m_color; }
    bool border() const { return m_border; }

    void dumpDataDom(QDomElement &element) override;

public Q_SLOTS:
    // The font dialog; the size is fitted again either way.
    void setFont();
    // The colour dialog, started with black.
    void setColor();
    // Asks for the text.
    void setText();
    void setText(const QString &text);
    void dumpData(XmlWriter *writer) override;
    bool processXML(const QDomElement &element) override;
    void setFontSize(qreal size);
    // Draws or hides the frame.
    void setBorder();

private Q_SLOTS:
    // A line from this label to the main selected item.
    void drawLine();

protected:
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option,
               QWidget *widget) override;
    void fillContextMenu(QMenu *menu) override;

private:
    void updateSize();
    // Whole points of the window's text size, which a label that has no size of its own takes.
    double windowPoints() const;
    void keepDifference();

    QString m_text = QStringLiteral("New Label");
    QFont m_font;
    QColor m_color;
    bool m_border = false;
    // Points above (or below) the window's text size: the window's Increase and Decrease Font
    // move the label by the same step.
    double m_difference = 0;
};
