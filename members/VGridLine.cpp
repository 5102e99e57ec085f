#include "members/VGridLine.h"

#include "scene/Window.h"

#include <QGraphicsSimpleTextItem>

VGridLine::VGridLine(QGraphicsItem *parent, Window *window)
    : GridLine(parent, window)
{
    setClassName(QStringLiteral("VGridLine"));
    setNAME(QString());
    spanFrame();
    m_labelItem->setRotation(-90);
}

void VGridLine::update()
{
    if (!window())
        return;
    const QRectF frame = window()->frameRect();
    placeAt(QPointF(pos().x(), frame.top() - 200));
    setRect(QRectF(0, 0, thickness, frame.height() + 400));
    QGraphicsItem::update();
}
