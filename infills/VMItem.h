#pragma once

#include "infills/MItem.h"

// A vertical dimension line: MItem's twin along y, stacked in lanes right of the frame or, on
// its alternative side, left of it. Its text reads upwards.
class VMItem : public MItem
{
    Q_OBJECT
public:
    enum { Type = VMItemType };
    int type() const override { return Type; }

    VMItem(QGraphicsItem *parent, Window *window);

public Q_SLOTS:
    void calcPos() override;

protected:
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option,
               QWidget *widget) override;
};
