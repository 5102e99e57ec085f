/*
 * Parses the text, drops one Position attribute per measurement item and prints the tree again;
 * text that does not parse gives a null string.
 */
#include "tests/members/UndoText.h"

#include <QDomDocument>

QString withoutLanes(const QString &xml)
{
    QDomDocument document;
    if (!document.setContent(xml))
        return QString();
    for (QDomElement item = document.documentElement().firstChildElement("ITEM"); !item.isNull();
         item = item.nextSiblingElement("ITEM")) {
        // The first child element's tag tells the item's kind.
        QDomElement measurement = item.firstChildElement();
        const QString tag = measurement.tagName();
        if (tag == "MItem" || tag == "VMItem")
            measurement.firstChildElement("Position").removeAttribute(tag == "MItem" ? "Y" : "X");
    }
    return document.toString(1);
}
