#pragma once

#include "members/GridLine.h"

// A vertical grid line across the frame's height.
class VGridLine : public GridLine
{
    Q_OBJECT
public:
    enum { Type = VGridLineType };
    int type() const override { return Type; }

    VGridLine(QGraphicsItem *parent, Window *window);

    Qt::Orientation orientation() const override { return Qt::Vertical; }
    qreal left() const override { return gapStart(); }
    qreal right() const override { return gapEnd(); }

public Q_SLOTS:
    void update() override;
    void setL(qreal x) override { setGapStart(x); }
    void setR(qreal x) override { setGapEnd(x); }
};
