/*
 * Places and paints a measurement along y. calcPos() reads the span, makes the text, sizes the
 * rectangle and only then has the window arrange it; paint() relies on that text and rectangle and
 * chooses between the wide and narrow form by the same comparison.
 */
#include "infills/VMItem.h"

#include "scene/Window.h"

#include <QPainter>

#include <cmath>

VMItem::VMItem(QGraphicsItem *parent, Window *window)
    : MItem(parent, window, true)
{
}

void VMItem::calcPos()
{
    // Held while its items move as one: worked out once they all stand.
    if (!isLive() || window()->deferMeasurement(this))
        return;
    readSpan();
    const qreal lo = spanStart();
    const qreal length = spanEnd() - lo;
    measureText(length);
    qreal y0 = lo;
    QRectF shape(0, 0, 1.05 * textHeight(), length);
    if (length < textWidth()) { // narrow: the text centred on the span
        shape = QRectF(0, 0, 2.1 * textHeight(), textWidth());
        // Span 200 to 240 with a text width of 100: y0 is 200 + 20 - 50 = 170, so the box runs
        // from 170 to 270 around the middle at 220.
        y0 = lo + length / 2 - textWidth() / 2;
    }
    if (!hasExactRect(shape)) // to the bit: Qt's compare takes a span a bit off for the same
        setRect(shape);
    setSpanPosition(y0);
    window()->arrangeMeasurements(this);
}

void VMItem::paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *)
{
    const QRectF r = rect();
    const qreal w = r.width();
    const qreal h = r.height();
    const qreal d = textWidth();
    const qreal length = spanEnd() - spanStart();
    painter->save();
    painter->setPen(pen());
    painter->setFont(itemFont());
    if (length >= d) {
        painter->drawLine(QPointF(0, 0), QPointF(w, 0));
        painter->drawLine(QPointF(0, h), QPointF(w, h));
        const qreal g = std::trunc(d / 2 + 2);
        painter->drawLine(QPointF(w / 2, h / 2 - g), QPointF(w / 2, 0));
        painter->drawLine(QPointF(w / 2, h / 2 + g), QPointF(w / 2, h));
        painter->translate(textHeight() - 2, h / 2 + g - 1);
        painter->rotate(-90);
        painter->drawText(QPointF(0, 0), text());
    } else {
        // How far the text reaches past each end of the span: width 100 and length 40 give 30, so
        // the ticks stand at 30 and 70.
        const qreal m = (d - length) / 2;
        painter->drawLine(QPointF(0, m), QPointF(w / 2, m));
        painter->drawLine(QPointF(0, d - m), QPointF(w / 2, d - m));
        painter->drawLine(QPointF(w / 4, 0), QPointF(w / 4, m));
        painter->drawLine(QPointF(w / 4, d - m), QPointF(w / 4, d));
        painter->translate(w, d);
        painter->rotate(-90);
        painter->drawText(QPointF(0, 0), text());
    }
    painter->restore();
}
