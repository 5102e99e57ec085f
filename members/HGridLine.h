#pragma once

#include "members/GridLine.h"

#include <QMetaObject>

// A horizontal grid line across the frame's width; it may slope by its angle, running along
// y = tan(angle) * x - lineOffset.
//
// A linked horizontal member that lies beside the line (above or below it, touching or not) is
// joined to it: the two keep their distance, whichever of them moves. Where one of them cannot
// follow (a member's ends, its lock, an overlap it would make; the line's lock or the members it
// crosses), the other goes back to where it can. The join is told from the geometry of the link,
// so the window XML holds it as the link it is.
class HGridLine : public GridLine
{
    Q_OBJECT
public:
    enum { Type = HGridLineType };
    int type() const override { return Type; }

    HGridLine(QGraphicsItem *parent, Window *window);
    ~HGridLine() override;

    Qt::Orientation orientation() const override { return Qt::Horizontal; }
    qreal top() const override { return gapStart(); }
    qreal bottom() const override { return gapEnd(); }
    void writeDxf(DXF_Section *) override {}
    // A vertical member ends on the line; a horizontal one beside it is linked to it.
    Edit joinWith(FrameItem *blue) override;
    bool isJoined(const Mullion *mullion) const override;

public Q_SLOTS:
    void update() override;
    void setAngle(qreal radians) override;
    void setT(qreal y) override { setGapStart(y); }
    void setB(qreal y) override { setGapEnd(y); }

protected:
    QVariant itemChange(GraphicsItemChange change, const QVariant &value) override;
    void aboutToPlace(QPointF proposed) override;
    void linked(Mullion *mullion) override;
    void unlinked(Mullion *mullion) override;

private:
    struct Join
    {
        QPointer<Mullion> member;
        qreal offset; // the member's top less the line's centre
        QMetaObject::Connection follow;
    };

    // The caption stands just before the line's start.
    void placeCaption();
    bool isBeside(const Mullion *mullion) const;
    // The line takes the member's move; then every joined member is put at its distance again.
    void followMember(Mullion *mullion);
    void bringJoined();

    QList<Join> m_joins;
    bool m_bringing = false;
};
