/*
 * Holds what dimension lines of both axes share, while a registered maker builds the concrete
 * kinds. Until one is set, creation yields null.
 */
#include "scene/Measurement.h"

namespace {

Measurement::Maker &maker()
{
    // Built on first use, so it is ready even during static initialisation.
    static Measurement::Maker make;
    return make;
}

} // namespace

void Measurement::setMaker(Maker make)
{
    maker() = std::move(make);
}

Measurement *Measurement::create(Window *window, bool vertical)
{
    return maker() ? maker()(window, vertical) : nullptr;
}

Measurement::Measurement(QGraphicsItem *parent, Window *window, bool vertical)
    : FrameItem(parent, window)
    , m_vertical(vertical)
{
}

Measurement::Side Measurement::side() const
{
    if (m_vertical)
        return m_altLocation ? Left : Right;
    return m_altLocation ? Above : Below;
}

bool Measurement::measures(const FrameItem *item) const
{
    // Without the null test, a null argument would match an unbound or destroyed item.
    return item && (m_first == item || m_second == item);
}

void Measurement::moveAlongSpan()
{
    if (m_vertical)
        setExactPos(QPointF(pos().x(), m_spanPosition));
    else
        setExactPos(QPointF(m_spanPosition, pos().y()));
}

void Measurement::dismiss()
{
    for (FrameItem *item : {m_first.data(), m_second.data()}) {
        if (item)
            item->measurementDeleted(this);
    }
}
