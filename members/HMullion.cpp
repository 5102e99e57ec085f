#include "members/HMullion.h"

#include "members/GridLine.h"
#include "members/VMullion.h"
#include "scene/ElevationView.h"
#include "scene/ItemPosition.h"
#include "scene/Window.h"
#include "scene/commands/WindowEdit_Command.h"

#include <QMenu>

HMullion::HMullion(QGraphicsItem *parent, Window *window)
    : Mullion(parent, window)
{
    setClassName(QStringLiteral("HMullion"));
    setNAME(QString());
    setLength(1.0);
}

void HMullion::sizeFromLowerEnd(qreal length)
{
    if (m_lowerEnd) {
        setLength(length);
        return;
    }
    const qreal r = right(); // the right edge stays, the left one moves
    setLength(length);
    setR(r);
}

void HMullion::addRow()
{
    Window *w = window();
    ElevationView *view = w ? w->elevation() : nullptr;
    if (!view)
        return;
    // Made through the view like a drop, but the row is one step on the undo stack.
    WindowEdit_Command::record(w, tr("Add Row"), [this, w, view] {
        const QList<int> verticals{VMullion::Type};
        const auto occupied = [w](const QRectF &band) {
            for (QGraphicsItem *item : w->items(band, Qt::IntersectsItemShape)) {
                if (item->isVisible())
                    return true;
            }
            return false;
        };
        const auto next = [&](Mullion *from, bool rightwards) -> Mullion * {
            FrameItem *end = rightwards ? from->upperEnd() : from->lowerEnd();
            const QPointF p(rightwards ? end->right() + 5.0 : end->left() - 5.0, from->pos().y());
            if (occupied(QRectF(p.x(), from->pos().y(), rightwards ? 5.0 : 2.0, from->width())))
                return nullptr;
            if (!w->itemInDirection(rightwards ? 'r' : 'l', p, verticals))
                return nullptr;
            return qobject_cast<Mullion *>(
                view->createNewItem(from->componentType(), from->detail(), p));
        };
        for (Mullion *cur = m_upperEnd ? this : nullptr; cur && cur->upperEnd();)
            cur = next(cur, true);
        for (Mullion *cur = m_lowerEnd ? this : nullptr; cur && cur->lowerEnd();)
            cur = next(cur, false);
    });
}

void HMullion::fillContextMenu(QMenu *menu)
{
    menu->addAction(QStringLiteral("Add Row"), this, &HMullion::addRow);
    Window *w = window();
    if (w && w->selectedItems().size() == 1)
        menu->addAction(QStringLiteral("Center Vertically"), w, &Window::equalizeSpace);
    Mullion::fillContextMenu(menu);
}

FrameItem *HMullion::findVMullionAt(FrameItem *item) const
{
    if (!item)
        return nullptr;
    for (FrameItem *c : connectedItems()) {
        if (qgraphicsitem_cast<VMullion *>(c) && c->left() == item->left())
            return c;
    }
    return nullptr;
}

bool HMullion::postProcessXML()
{
    relinkEnds();
    return true;
}
