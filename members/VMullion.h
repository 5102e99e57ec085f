#pragma once

#include "members/Mullion.h"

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

public Q_SLOTS:
    void setT(qreal y) override { placeStart(y); }
    void setB(qreal y) override { placeEnd(y); }
    void setYC(qreal y) override { placeCentre(y); }
    // Opens the grid point dialog; its answer is not used (grid points come from the
    // reference point dialog).
    void addGridPoint();

protected:
    void fillContextMenu(QMenu *menu) override;
    QVariant itemChange(GraphicsItemChange change, const QVariant &value) override;
    void sizeFromLowerEnd(qreal length) override;
};
