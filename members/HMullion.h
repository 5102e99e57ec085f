#pragma once

#include "members/Mullion.h"

// A horizontal framing member (head, sill, transom): spans from its lower end, a vertical member
// on its left, to its upper end on its right. Length runs along x, width (thickness) along y.
class HMullion : public Mullion
{
    Q_OBJECT
public:
    enum { Type = HMullionType };
    int type() const override { return Type; }

    HMullion(QGraphicsItem *parent, Window *window);

    qreal length() const override { return rect().width(); }
    qreal width() const override { return rect().height(); }
    QString upperDirection() const override { return QStringLiteral("Right"); }
    QString lowerDirection() const override { return QStringLiteral("Left"); }
    bool isHorizontal() const override { return true; }
    bool processXML(const QDomElement &element) override;
    bool postProcessXML() override;
    Edit joinWith(FrameItem *blue) override;
    // Ends on the vertical member beside it: its upper end when the member is right of it,
    // its lower end when left (touching counts, overlapping does not); Refused when the end is
    // taken or the member does not reach across it.
    Edit endOn(FrameItem *vertical);

    // The first connected vertical member whose left edge is the item's.
    FrameItem *findVMullionAt(FrameItem *item) const;

    using Mullion::connect;

public Q_SLOTS:
    void setLength(qreal length) override;
    void setWidth(qreal width) override;
    bool connect() override;
    void calcPos() override;
    void setXC(qreal x) override;
    void setL(qreal x) override;
    void setR(qreal x) override;
    // Asks for a new length in the size dialog; undoable.
    void setSize() override;

protected Q_SLOTS:
    // Repeats the member in the neighbouring bays at the same height, rightwards, then
    // leftwards, up to the first bay with something at that height.
    void addRow();

protected:
    void fillContextMenu(QMenu *menu) override;
    QVariant itemChange(GraphicsItemChange change, const QVariant &value) override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option,
               QWidget *widget) override;
};
