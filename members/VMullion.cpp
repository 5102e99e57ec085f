/*
 * Gives a vertical member its own menu entries, its resizing from the lower end and the steps that
 * follow a read. postProcessXML links the ends first, then makes measurements and announces the
 * position, unless a state is being restored. completeReadMeasurements announces the position only
 * when the measurements were completed.
 */
#include "members/VMullion.h"

#include "core/Dialogs.h"
#include "members/AddGridPoint.h"
#include "members/GridLine.h"
#include "members/MullionMeasurements.h"
#include "scene/Window.h"

#include <QMenu>

VMullion::VMullion(QGraphicsItem *parent, Window *window)
    : Mullion(parent, window)
{
    setClassName(QStringLiteral("VMullion"));
    setNAME(QString());
    setLength(1.0);
}

void VMullion::sizeFromLowerEnd(qreal length)
{
    // The bottom edge stays, the top one moves.
    Window *w = window();
    w->setReloading(true);
    // Must be read before setLength, which can shift the bottom; setB then puts it back. Growing
    // from 1500 to 1800 with the bottom at 2000 moves the top from 500 to 200.
    const qreal b = bottom();
    setLength(length);
    setB(b);
    w->setReloading(false);
    // Comes after both steps, so the items are checked against the final edges and not those
    // between setLength and setB.
    w->checkItems();
}

void VMullion::addGridPoint()
{
    AddGridPoint dialog;
    Dialogs::exec(&dialog);
}

void VMullion::fillContextMenu(QMenu *menu)
{
    Window *w = window();
    if (w && w->selectedItems().size() == 1)
        menu->addAction(QStringLiteral("Center Horizontally"), w, &Window::equalizeSpace);
    menu->addAction(QStringLiteral("Add GridPoint"), this, &VMullion::addGridPoint);
    Mullion::fillContextMenu(menu);
}

QVariant VMullion::itemChange(GraphicsItemChange change, const QVariant &value)
{
    if (isPlacement(change))
        setPen(savedPen());
    return Mullion::itemChange(change, value);
}

bool VMullion::completeReadMeasurements()
{
    if (!MullionMeasurements::complete(this))
        return false;
    emitAll();
    return true;
}

bool VMullion::postProcessXML()
{
    relinkEnds();
    // A restored state holds every measurement it had, and no more.
    if (!window() || !window()->isRestoring()) {
        createMeasurement();
        emitAll(); // read: what follows it takes its place from it
    }
    return true;
}
