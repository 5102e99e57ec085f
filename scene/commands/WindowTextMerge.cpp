#include "scene/commands/WindowTextMerge.h"

#include <QDomDocument>
#include <QHash>
#include <QList>
#include <QStringList>

#include <algorithm>
#include <utility>

namespace {

using Elements = QList<QDomElement>;

const QString itemTag = QStringLiteral("ITEM");
const QString nameTag = QStringLiteral("Item");

bool sameNode(const QDomNode &a, const QDomNode &b);

// Null stands for an element that is not there: two of them are the same.
bool same(const QDomElement &a, const QDomElement &b)
{
    if (a.isNull() || b.isNull())
        return a.isNull() && b.isNull();
    return sameNode(a, b);
}

bool sameNode(const QDomNode &a, const QDomNode &b)
{
    if (a.nodeType() != b.nodeType())
        return false;
    if (!a.isElement())
        return a.nodeValue() == b.nodeValue();
    const QDomElement ea = a.toElement();
    const QDomElement eb = b.toElement();
    if (ea.tagName() != eb.tagName())
        return false;
    const QDomNamedNodeMap attributes = ea.attributes();
    if (attributes.count() != eb.attributes().count())
        return false;
    for (int i = 0; i < attributes.count(); ++i) {
        const QDomAttr attribute = attributes.item(i).toAttr();
        if (!eb.hasAttribute(attribute.name()) ||
            eb.attribute(attribute.name()) != attribute.value())
            return false;
    }
    QDomNode ca = a.firstChild();
    QDomNode cb = b.firstChild();
    for (; !ca.isNull() && !cb.isNull(); ca = ca.nextSibling(), cb = cb.nextSibling()) {
        if (!sameNode(ca, cb))
            return false;
    }
    return ca.isNull() && cb.isNull();
}

bool textOnly(const QDomElement &e)
{
    return e.firstChildElement().isNull();
}

Elements childElements(const QDomElement &e)
{
    Elements list;
    for (QDomElement child = e.firstChildElement(); !child.isNull();
         child = child.nextSiblingElement())
        list.append(child);
    return list;
}

// A list of names, as ConnectedItems holds them: "Item" children with a text each (an empty
// element is an empty list).
bool isList(const QDomElement &e)
{
    if (e.hasAttributes())
        return false;
    for (QDomNode child = e.firstChild(); !child.isNull(); child = child.nextSibling()) {
        const QDomElement element = child.toElement();
        if (element.isNull() || element.tagName() != nameTag || element.hasAttributes() ||
            !textOnly(element))
            return false;
    }
    return true;
}

// Whether the three (where there) are lists, at least one of them not empty.
bool areLists(const QDomElement &c, const QDomElement &f, const QDomElement &t)
{
    bool names = false;
    for (const QDomElement &e : {c, f, t}) {
        if (e.isNull())
            continue;
        if (!isList(e))
            return false;
        names = names || !e.firstChildElement().isNull();
    }
    return names;
}

QDomElement copyOf(QDomDocument &out, const QDomElement &e)
{
    return e.isNull() ? QDomElement() : out.importNode(e, true).toElement();
}

// The texts of `f` that `t` lacks and those `t` has beyond `f`, each as often as it is.
void textDifference(const Elements &f, const Elements &t, QStringList *removed, QStringList *added)
{
    QStringList inTo;
    for (const QDomElement &e : t)
        inTo.append(e.text());
    for (const QDomElement &e : f) {
        if (!inTo.removeOne(e.text()))
            removed->append(e.text());
    }
    *added = inTo;
}

// Name lists merged as sets: what the edit took out goes, what it put in comes, after the
// names `c` has.
Elements mergedTexts(QDomDocument &out, const Elements &c, const Elements &f, const Elements &t)
{
    QStringList removed;
    QStringList added;
    textDifference(f, t, &removed, &added);
    Elements result;
    QStringList present;
    for (const QDomElement &e : c) {
        if (removed.removeOne(e.text()))
            continue;
        result.append(e);
        present.append(e.text());
    }
    for (const QDomElement &e : t) {
        if (added.removeOne(e.text()) && !present.contains(e.text()))
            result.append(copyOf(out, e));
    }
    return result;
}

QDomElement merged(QDomDocument &out, QDomElement c, const QDomElement &f, const QDomElement &t);

QString itemName(const QDomElement &item)
{
    return item.firstChildElement().firstChildElement(QStringLiteral("objectName")).text();
}

// Items by name; a name the text holds twice is told apart by its count.
QHash<QString, QDomElement> itemsByName(const Elements &items, QStringList *order = nullptr)
{
    QHash<QString, QDomElement> byName;
    QHash<QString, int> seen;
    for (const QDomElement &item : items) {
        const QString name = itemName(item);
        const QString key = name + QLatin1Char('\n') + QString::number(seen[name]++);
        byName.insert(key, item);
        if (order)
            order->append(key);
    }
    return byName;
}

Elements mergedItems(QDomDocument &out, const Elements &c, const Elements &f, const Elements &t)
{
    QStringList keys;
    QStringList toKeys;
    const QHash<QString, QDomElement> inC = itemsByName(c, &keys);
    const QHash<QString, QDomElement> inF = itemsByName(f);
    const QHash<QString, QDomElement> inT = itemsByName(t, &toKeys);
    Elements result;
    QStringList resultNames;
    for (const QString &key : std::as_const(keys)) {
        // An item the edit made goes, whatever changed it since; one it took away that is
        // there again stays as it is.
        if (inF.contains(key) && !inT.contains(key))
            continue;
        const QDomElement item = merged(out, inC.value(key), inF.value(key), inT.value(key));
        if (!item.isNull()) {
            result.append(item);
            resultNames.append(itemName(item));
        }
    }
    // Items the edit took away come back where the text lists them, by name.
    for (const QString &key : std::as_const(toKeys)) {
        if (inC.contains(key) || inF.contains(key))
            continue;
        const QDomElement item = copyOf(out, inT.value(key));
        const QString name = itemName(item);
        const auto at = std::upper_bound(resultNames.begin(), resultNames.end(), name);
        const qsizetype index = at - resultNames.begin();
        result.insert(index, item);
        resultNames.insert(index, name);
    }
    return result;
}

// One tag's children of the three.
Elements mergedGroup(QDomDocument &out, const QString &tag, const Elements &c, const Elements &f,
                     const Elements &t)
{
    if (tag == itemTag)
        return mergedItems(out, c, f, t);
    if (c.size() <= 1 && f.size() <= 1 && t.size() <= 1) {
        const QDomElement e = merged(out, c.value(0), f.value(0), t.value(0));
        return e.isNull() ? Elements() : Elements{e};
    }
    bool texts = true;
    for (const Elements *list : {&c, &f, &t}) {
        for (const QDomElement &e : *list)
            texts = texts && textOnly(e) && !e.hasAttributes();
    }
    if (texts)
        return mergedTexts(out, c, f, t);
    // Repeated structures (grid points) go as a whole, when nothing changed them since.
    const auto sameList = [](const Elements &a, const Elements &b) {
        if (a.size() != b.size())
            return false;
        for (qsizetype i = 0; i < a.size(); ++i) {
            if (!same(a.at(i), b.at(i)))
                return false;
        }
        return true;
    };
    if (sameList(f, t) || !sameList(c, f))
        return c;
    Elements copies;
    for (const QDomElement &e : t)
        copies.append(copyOf(out, e));
    return copies;
}

// An attribute goes to its value in `t` where the edit changed it and nothing changed it since.
void mergeAttributes(QDomElement &c, const QDomElement &f, const QDomElement &t)
{
    QStringList names;
    for (const QDomElement *e : {&f, &t}) {
        const QDomNamedNodeMap attributes = e->attributes();
        for (int i = 0; i < attributes.count(); ++i) {
            const QString name = attributes.item(i).toAttr().name();
            if (!names.contains(name))
                names.append(name);
        }
    }
    const auto same = [](const QDomElement &a, const QDomElement &b, const QString &name) {
        return a.hasAttribute(name) == b.hasAttribute(name) &&
               a.attribute(name) == b.attribute(name);
    };
    for (const QString &name : std::as_const(names)) {
        if (same(f, t, name) || !same(c, f, name))
            continue;
        if (t.hasAttribute(name))
            c.setAttribute(name, t.attribute(name));
        else
            c.removeAttribute(name);
    }
}

void setText(QDomDocument &out, QDomElement &e, const QString &text)
{
    while (!e.firstChild().isNull())
        e.removeChild(e.firstChild());
    if (!text.isEmpty())
        e.appendChild(out.createTextNode(text));
}

QHash<QString, Elements> byTag(const QDomElement &e, QStringList *order)
{
    QHash<QString, Elements> groups;
    for (QDomElement child = e.firstChildElement(); !child.isNull();
         child = child.nextSiblingElement()) {
        if (!groups.contains(child.tagName()))
            order->append(child.tagName());
        groups[child.tagName()].append(child);
    }
    return groups;
}

void mergeChildren(QDomDocument &out, QDomElement &c, const QDomElement &f, const QDomElement &t)
{
    QStringList order;
    QStringList toOrder;
    QStringList fromOrder;
    const QHash<QString, Elements> inC = byTag(c, &order);
    const QHash<QString, Elements> inF = byTag(f, &fromOrder);
    const QHash<QString, Elements> inT = byTag(t, &toOrder);
    // A tag that comes back takes its place after the one before it in `to`.
    for (qsizetype i = 0; i < toOrder.size(); ++i) {
        if (order.contains(toOrder.at(i)))
            continue;
        const qsizetype at = i == 0 ? 0 : order.indexOf(toOrder.at(i - 1)) + 1;
        order.insert(at, toOrder.at(i));
    }
    QList<Elements> results;
    for (const QString &tag : std::as_const(order))
        results.append(mergedGroup(out, tag, inC.value(tag), inF.value(tag), inT.value(tag)));
    while (!c.firstChild().isNull())
        c.removeChild(c.firstChild());
    for (const Elements &group : std::as_const(results)) {
        for (const QDomElement &e : group)
            c.appendChild(e);
    }
}

// `c` with the change from `f` to `t` made on it; any of them null when not there, and a
// null result when the element goes.
QDomElement merged(QDomDocument &out, QDomElement c, const QDomElement &f, const QDomElement &t)
{
    if (same(f, t))
        return c; // the edit left it alone
    if (same(c, f))
        return copyOf(out, t); // nothing else changed it
    if (areLists(c, f, t)) {
        QDomElement list = c;
        if (list.isNull())
            list = out.createElement(t.isNull() ? f.tagName() : t.tagName());
        const Elements names =
            mergedTexts(out, childElements(c), childElements(f), childElements(t));
        while (!list.firstChild().isNull())
            list.removeChild(list.firstChild());
        for (const QDomElement &e : names)
            list.appendChild(e);
        // The writers leave out an empty list.
        if (names.isEmpty() && t.isNull())
            return QDomElement();
        return list;
    }
    // Made or dropped since, or another element now: the later change stands.
    if (c.isNull() || f.isNull() || t.isNull() || c.tagName() != t.tagName() ||
        f.tagName() != t.tagName())
        return c;
    mergeAttributes(c, f, t);
    if (textOnly(c) && textOnly(f) && textOnly(t)) {
        if (c.text() == f.text())
            setText(out, c, t.text());
        return c;
    }
    mergeChildren(out, c, f, t);
    return c;
}

} // namespace

void WindowTextMerge::apply(QDomDocument &current, const QDomDocument &from,
                            const QDomDocument &to)
{
    const QDomElement root = current.documentElement();
    const QDomElement result = merged(current, root, from.documentElement(), to.documentElement());
    if (result == root)
        return;
    if (root.isNull())
        current.appendChild(result);
    else if (result.isNull())
        current.removeChild(root);
    else
        current.replaceChild(result, root);
}
