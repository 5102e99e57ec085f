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

    qreal length() const override { return rect().height(); }
    qreal width() const override { return rect().width(); }
    QString upperDirection() const override { return QStringLiteral("Down"); }
    QString lowerDirection() const override { return QStringLiteral("Up"); }
    bool isHorizontal() const override { return false; }
    bool processXML(const QDomElement &element) override;
    bool postProcessXML() override;

    Edit joinWith(FrameItem *blue) override;
    // Ends on the horizontal member or grid line across it: its upper end when that is below,
    // its lower end when above; Refused when the end is taken or it does not span the member.
    Edit endOn(FrameItem *horizontal);
    bool runThrough(QList<FrameItem *> *infills) override;

    using Mullion::connect;

public Q_SLOTS:
    void setLength(qreal length) override;
    void setWidth(qreal width) override;
    bool connect() override;
    void calcPos() override;
    void setT(qreal y) override;
    void setB(qreal y) override;
    void setYC(qreal y) override;
    // Asks for a new length in the size dialog; undoable.
    void setSize() override;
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
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option,
               QWidget *widget) override;
};
