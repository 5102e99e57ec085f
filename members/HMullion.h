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

    Qt::Orientation orientation() const override { return Qt::Horizontal; }
    bool postProcessXML() override;
    Edit joinWith(FrameItem *blue) override;

    // The first connected vertical member whose left edge is the item's.
    FrameItem *findVMullionAt(FrameItem *item) const;

public Q_SLOTS:
    void setXC(qreal x) override { placeCentre(x); }
    void setL(qreal x) override { placeStart(x); }
    void setR(qreal x) override { placeEnd(x); }

protected Q_SLOTS:
    // Repeats the member in the neighbouring bays at the same height, rightwards, then
    // leftwards, up to the first bay with something at that height.
    void addRow();

protected:
    void fillContextMenu(QMenu *menu) override;
    void sizeFromLowerEnd(qreal length) override;
};
