// FrameItem's XML: what every item writes of itself (its properties, its place and size, its
// attributes) and what it reads back.
#include "scene/FrameItem.h"

#include "core/Logging.h"
#include "core/Messages.h"
#include "core/NumberFormat.h"
#include "core/XmlText.h"
#include "core/XmlWriter.h"
#include "scene/FigureCheck.h"
#include "scene/ItemPosition.h"
#include "scene/Window.h"

#include <QDomDocument>
#include <QHash>
#include <QMetaProperty>

#include <utility>

namespace {

// Writes an item as XML, either to a stream or into a DOM, and reads it back. Both forms nest
// alike: ITEM, an element named after the class, then its Qt properties, Position, componentType
// and ATTRIBUTES, so a change to dumpData belongs in dumpDataDom too. Properties come from the
// meta object, so a Q_PROPERTY added to a subclass is written without further code. processXML
// works on the inner element and checks all four figures before moving the item; readPosition then
// hands out the sizes it kept.
QString propertyText(const QVariant &value)
{
    return xmlSafeText(value.toString());
}

// The names of a class's properties as the XML writes them, made once per class: every item
// of every save writes them all.
const QList<QString> &propertyNames(const QMetaObject *meta)
{
    // Keyed by the address of the meta object, which is one per class. The table has no lock, so
    // it must be used from one thread.
    static QHash<const QMetaObject *, QList<QString>> names;
    auto it = names.find(meta);
    if (it == names.end()) {
        QList<QString> list;
        for (int i = 0; i < meta->propertyCount(); ++i)
            list.append(QString::fromLatin1(meta->property(i).name()));
        it = names.insert(meta, list);
    }
    // The reference points into the hash, and adding another class may move its entries, so it
    // should not be held across a call for a different class.
    return *it;
}

} // namespace

// --- XML -------------------------------------------------------------------------------------

void FrameItem::dumpData(XmlWriter *writer)
{
    const QMetaObject *meta = metaObject();
    // The names are listed in property order, inherited ones included, so one index serves both
    // the name and the value. The objectName element that processXML looks for comes from this
    // loop, as QObject declares that property.
    const QList<QString> &names = propertyNames(meta);
    for (int i = 0; i < names.size(); ++i)
        writer->writeTextElement(names.at(i), propertyText(meta->property(i).read(this)));
    writer->writeStartElement(QStringLiteral("Position"));
    writer->writeAttribute(QStringLiteral("X"), formatShortest(pos().x()));
    writer->writeAttribute(QStringLiteral("Y"), formatShortest(pos().y()));
    writer->writeAttribute(QStringLiteral("H"), formatShortest(rect().height()));
    writer->writeAttribute(QStringLiteral("W"), formatShortest(rect().width()));
    writer->writeEndElement();
    // The property loop has already written the type under the lower-case name "componenttype".
    // Tags are compared with case, so this element is the one processXML reads.
    writer->writeTextElement(QStringLiteral("componentType"), xmlSafeText(m_componentType));
}

void FrameItem::dumpDataDom(QDomElement &element)
{
    // New nodes must be created by the document that owns the element. QDomDocument is a shared
    // handle, so this copy refers to that same document.
    QDomDocument document = element.ownerDocument();
    auto textElement = [&](const QString &name, const QString &text) {
        QDomElement e = document.createElement(name);
        e.appendChild(document.createTextNode(text));
        element.appendChild(e);
    };
    const QMetaObject *meta = metaObject();
    for (int i = 0; i < meta->propertyCount(); ++i) {
        const QMetaProperty property = meta->property(i);
        textElement(QString::fromLatin1(property.name()), propertyText(property.read(this)));
    }
    QDomElement position = document.createElement(QStringLiteral("Position"));
    position.setAttribute(QStringLiteral("X"), formatShortest(pos().x()));
    position.setAttribute(QStringLiteral("Y"), formatShortest(pos().y()));
    position.setAttribute(QStringLiteral("H"), formatShortest(rect().height()));
    position.setAttribute(QStringLiteral("W"), formatShortest(rect().width()));
    element.appendChild(position);
    textElement(QStringLiteral("componentType"), xmlSafeText(m_componentType));
}

void FrameItem::dumpDom(QDomDocument &document)
{
    QDomElement item = document.createElement(QStringLiteral("ITEM"));
    document.appendChild(item);
    QDomElement classElement = document.createElement(m_className);
    dumpDataDom(classElement);
    item.appendChild(classElement);
    // The attributes are attached further down, so the logged text does not show them.
    qCDebug(lcScene).noquote() << "DUMP XML:\n" << document.toString(1);

    QDomElement attributes = document.createElement(QStringLiteral("ATTRIBUTES"));
    for (auto it = m_parameters.cbegin(); it != m_parameters.cend(); ++it) {
        // The map is never read back; a name that is not an element name would make the
        // whole document unreadable.
        if (!isPlainXmlName(it.key()))
            continue;
        QDomElement e = document.createElement(it.key());
        e.appendChild(document.createTextNode(xmlSafeText(it.value().toString())));
        attributes.appendChild(e);
    }
    classElement.appendChild(attributes);
}

void FrameItem::dumpXml(XmlWriter *writer)
{
    writer->setAutoFormatting(true);
    writer->writeStartElement(QStringLiteral("ITEM"));
    writer->writeStartElement(m_className);
    // Must run while the class element is open, since it writes that element's children;
    // ATTRIBUTES follows as the last child.
    dumpData(writer);
    writer->writeStartElement(QStringLiteral("ATTRIBUTES"));
    for (auto it = m_parameters.cbegin(); it != m_parameters.cend(); ++it) {
        if (!isPlainXmlName(it.key()))
            continue;
        writer->writeTextElement(it.key(), xmlSafeText(it.value().toString()));
    }
    // The three ends close ATTRIBUTES, the class element and ITEM, in that order.
    writer->writeEndElement();
    writer->writeEndElement();
    writer->writeEndElement();
}

// On false the name, the component type and m_element may already have changed, while the position
// and the kept sizes have not.
bool FrameItem::processXML(const QDomElement &element)
{
    // takeFigure keeps the first fault it meets, so one left from an earlier read would hide a new
    // one.
    m_readFault.clear();
    QDomElement positionElement;
    for (QDomElement child = element.firstChildElement(); !child.isNull();
         child = child.nextSiblingElement()) {
        const QString tag = child.tagName();
        if (tag == QLatin1String("objectName")) {
            // Links, snapshots and undo find items by name: of two of one name in a file the
            // first keeps it, and the links resolve to it; a later one is named as a new item.
            const QString name = elementText(child);
            const FrameItem *holder =
                m_window && !name.isEmpty() ? m_window->findItem(name) : nullptr;
            // An item read again finds itself as the holder of its name and must keep it; only a
            // different holder makes the name taken.
            setNAME(holder && holder != this ? QString() : name);
        } else if (tag == QLatin1String("Position")) {
            positionElement = child;
        } else if (tag == QLatin1String("componentType")) {
            setComponentType(elementText(child));
        }
    }
    // Read once, all four: the kinds take their sizes from here.
    const ItemPosition position = ItemPosition::of(positionElement);
    m_element = element;
    const std::pair<const char *, qreal> figures[] = {
        {"X", position.x}, {"Y", position.y}, {"W", position.w}, {"H", position.h}};
    // The figures are checked in the order X, Y, W, H and the first bad one ends the read: if both
    // W and H are bad, just W is reported.
    for (const auto &[name, value] : figures) {
        if (FigureCheck::isSound(value))
            continue;
        const QString attribute = QString::fromLatin1(name);
        // Called for its message: it repeats the failed check and records the field with the text
        // as it stood in the XML.
        takeFigure(QStringLiteral("Position ") + attribute, positionElement.attribute(attribute),
                   value);
        return false;
    }
    m_readPosition = position;
    // Only the place is applied here; the sizes wait in m_readPosition, which is set first because
    // setPos can call itemChange before it returns.
    setPos(position.x, position.y);
    return true;
}

// For field F and text T the fault reads F "T", with the text passed through the excerpt helper.
// Later bad figures still return false but leave the first message standing.
bool FrameItem::takeFigure(const QString &field, const QString &text, double value)
{
    if (FigureCheck::isSound(value))
        return true;
    if (m_readFault.isEmpty())
        m_readFault = field + QStringLiteral(" \"") + Messages::excerpt(text) + QLatin1Char('"');
    return false;
}

// The sizes argument is a set of bits. With only W asked for, a stored 50 by 20 gives width 50 and
// height 0; x and y pass through regardless. A copy is altered, so a later call can still ask for
// the height.
ItemPosition FrameItem::readPosition(int sizes) const
{
    ItemPosition position = m_readPosition;
    if (!(sizes & ItemPosition::W))
        position.w = 0;
    if (!(sizes & ItemPosition::H))
        position.h = 0;
    return position;
}
