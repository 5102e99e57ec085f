/*
 * Unwraps an item's element from its snapshot and makes the item again from it in a window.
 */
#include "scene/commands/ItemSnapshot.h"

#include "scene/FrameItem.h"
#include "scene/ItemFactory.h"

#include <QDomDocument>

QDomElement ItemSnapshot::element(const QDomDocument &snapshot)
{
    // Null also when the first child is text or a comment, not an element.
    return snapshot.documentElement().firstChild().toElement();
}

FrameItem *ItemSnapshot::rebuild(Window *window, const QDomDocument &snapshot)
{
    const QDomElement classElement = element(snapshot);
    if (classElement.isNull())
        return nullptr;
    FrameItem *item = ItemFactory::createItem(window, classElement);
    if (item)
        item->postProcessXML();
    return item;
}
