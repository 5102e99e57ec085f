#include "tests/members/UndoText.h"

#include "scene/ElevationView.h"
#include "scene/Window.h"

#include <QDomDocument>
#include <QTextStream>

namespace {

QString nameOf(const QDomElement &item)
{
    return item.firstChildElement().firstChildElement("objectName").text();
}

QDomDocument laneless(const QString &xml)
{
    QDomDocument document;
    if (!document.setContent(xml))
        return QDomDocument();
    for (QDomElement item = document.documentElement().firstChildElement("ITEM"); !item.isNull();
         item = item.nextSiblingElement("ITEM")) {
        QDomElement measurement = item.firstChildElement();
        const QString tag = measurement.tagName();
        if (tag == "MItem" || tag == "VMItem")
            measurement.firstChildElement("Position").removeAttribute(tag == "MItem" ? "Y" : "X");
    }
    return document;
}

} // namespace

QString withoutLanes(const QString &xml)
{
    return laneless(xml).toString(1);
}

QString withoutItem(const QString &xml, const QString &name)
{
    QDomDocument document = laneless(xml);
    QDomElement root = document.documentElement();
    for (QDomElement item = root.firstChildElement("ITEM"); !item.isNull();) {
        const QDomElement next = item.nextSiblingElement("ITEM");
        if (nameOf(item) == name)
            root.removeChild(item);
        item = next;
    }
    return document.toString(1);
}

QString itemText(const QString &xml, const QString &name)
{
    const QDomDocument document = laneless(xml);
    for (QDomElement item = document.documentElement().firstChildElement("ITEM"); !item.isNull();
         item = item.nextSiblingElement("ITEM")) {
        if (nameOf(item) == name) {
            QString text;
            QTextStream stream(&text);
            item.save(stream, 1);
            return text;
        }
    }
    return QString();
}

std::unique_ptr<ElevationView> rebuilt(const QString &xml)
{
    auto view = std::make_unique<ElevationView>();
    view->window()->setJobID(7);
    view->window()->setWindowID("W1");
    view->window()->rebuildFrom(xml);
    return view;
}
