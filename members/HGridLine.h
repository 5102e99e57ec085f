#pragma once

#include "members/GridLine.h"

// A horizontal grid line across the frame's width; it may slope by its angle, running along
// y = tan(angle) * x - lineOffset.
class HGridLine : public GridLine
{
    Q_OBJECT
public:
    HGridLine(QGraphicsItem *parent, Window *window);

    qreal top() const override;
    qreal bottom() const override;
    void writeDxf(DXF_Section *) override {}

public Q_SLOTS:
    // Moves the line to `p` along its free axis; x stays 200 mm left of the frame.
    void placeAt(const QPointF &p);
    void update() override;
    void setAngle(qreal radians) override;
    void setT(qreal y) override;
    void setB(qreal y) override;
    void emitAll() override;

protected:
    QVariant itemChange(GraphicsItemChange change, const QVariant &value) override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option,
               QWidget *widget) override;
    qreal storedThickness(const QDomElement &position) const override;
    void placeCentre(qreal x, qreal y, qreal storedThickness) override;
};
