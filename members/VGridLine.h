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

    qreal left() const override;
    qreal right() const override;

public Q_SLOTS:
    // Moves the line to `p` along its free axis; y stays 200 mm above the frame.
    void placeAt(const QPointF &p);
    void update() override;
    void setL(qreal x) override;
    void setR(qreal x) override;
    void emitAll() override;

protected:
    QVariant itemChange(GraphicsItemChange change, const QVariant &value) override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option,
               QWidget *widget) override;
    qreal storedThickness(const ItemPosition &position) const override;
    void placeCentre(qreal x, qreal y, qreal storedThickness) override;
};
