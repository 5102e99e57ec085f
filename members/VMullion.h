#pragma once

#include "members/Mullion.h"

class HMullion;

// A vertical framing member (jamb, mullion): hangs from its lower end, a horizontal member
// above it, and stands on its upper end below it (a horizontal member or grid line). Length
// runs along y, width along x.
class VMullion : public Mullion
{
    Q_OBJECT
public:
    enum { Type = VMullionType };
    int type() const override { return Type; }

    VMullion(QGraphicsItem *parent, Window *window);

    Qt::Orientation orientation() const override { return Qt::Vertical; }
    bool postProcessXML() override;
    // A read makes a vertical member's own measurements (a horizontal one's only where it is
    // dropped): a step ends with them too.
    bool completeReadMeasurements() override;

    Edit joinWith(FrameItem *blue) override;
    bool runThrough(QList<FrameItem *> *infills) override;

public Q_SLOTS:
    void setT(qreal y) override { placeStart(y); }
    void setB(qreal y) override { placeEnd(y); }
    void setYC(qreal y) override { placeCentre(y); }
    // Opens the grid point dialog; its answer is not used (grid points come from the
    // reference point dialog).
    void addGridPoint();

protected:
    void fillContextMenu(QMenu *menu) override;
    // Runs through the horizontal member this one stands on (below) or hangs from (above, down
    // to `floor`): that member keeps its part right of this one, what joined it on the left
    // goes to a new member (splitOff).
    void runThroughBelow(HMullion *below, QList<FrameItem *> *infills);
    void runThroughAbove(HMullion *above, qreal floor, QList<FrameItem *> *infills);
    // The new member that takes over the part of `cut` left of this one.
    void splitOff(HMullion *cut, FrameItem *lowerEnd, const QList<Mullion *> &fromLower,
                  const QList<Mullion *> &fromUpper, qreal oldLeft, qreal top);
    QVariant itemChange(GraphicsItemChange change, const QVariant &value) override;
    void sizeFromLowerEnd(qreal length) override;
};
