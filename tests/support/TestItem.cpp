/*
 * Implements a simple frame item that tests can create, link, move, save and rebuild. Saving
 * writes the neighbour as an object name. Rebuilding takes two steps: processXML() reads the
 * values and keeps that name, and postProcessXML() looks it up among the window's items, so it
 * must run once they are all there. A frame member also reports to its window when it is made one,
 * after moves and when it is destroyed.
 */
#include "tests/support/TestItem.h"

#include "core/XmlWriter.h"
#include "scene/ItemFactory.h"
#include "scene/Window.h"

#include <QDomDocument>

const char *const TestItem::tag = "TestItem";

void TestItem::registerKind()
{
    // The factory makes an item from its tag, so this must run before XML with test items is read.
    ItemFactory::registerKind(QString::fromLatin1(tag),
                              [](Window *window) { return new TestItem(window); });
}

TestItem::TestItem(Window *window)
    : FrameItem(nullptr, window)
{
    setClassName(QString::fromLatin1(tag));
    setComponentType(QStringLiteral("TestPart"));
    setNAME(QString());
    setFlag(ItemIsMovable);
}

TestItem::~TestItem()
{
    // The guarded pointer is null if the neighbour was deleted first.
    if (m_neighbour)
        m_neighbour->disconnectItem(this);
    Window *w = window();
    // A window being torn down is not called back; otherwise the item takes itself off the frame
    // members before the frame rectangle is set anew.
    if (w && !w->isTearingDown() && m_frameMember) {
        w->removeFrameMember(this);
        w->setFrameRect(nullptr);
    }
}

void TestItem::setDetail(const QString &detail)
{
    // Stored first, so detail() already gives the new value while the parameters load.
    m_detail = detail;
    loadDefaultParameters();
}

void TestItem::setNeighbour(FrameItem *neighbour)
{
    // Gets the address of the link, so that setEnd() can change it.
    setEnd(&m_neighbour, neighbour);
}

void TestItem::makeFrameMember()
{
    m_frameMember = true;
    if (window())
        window()->setFrameRect(this);
}

void TestItem::connect(FrameItem *item)
{
    addConnected(item);
}

void TestItem::disconnectItem(FrameItem *item)
{
    removeConnected(item);
}

QVariant TestItem::itemChange(GraphicsItemChange change, const QVariant &value)
{
    const QVariant result = FrameItem::itemChange(change, value);
    // Reports only once the new position is in force.
    if (change == ItemPositionHasChanged && m_frameMember && window())
        window()->setFrameRect(this);
    return result;
}

void TestItem::dumpData(XmlWriter *writer)
{
    writer->writeTextElement(QStringLiteral("Detail"), m_detail);
    writer->writeTextElement(QStringLiteral("Neighbour"),
                             m_neighbour ? m_neighbour->objectName() : QString());
    writer->writeTextElement(QStringLiteral("FrameMember"),
                             m_frameMember ? QStringLiteral("1") : QStringLiteral("0"));
    FrameItem::dumpData(writer);
}

void TestItem::dumpDataDom(QDomElement &element)
{
    QDomDocument document = element.ownerDocument();
    const auto add = [&](const QString &name, const QString &text) {
        QDomElement e = document.createElement(name);
        e.appendChild(document.createTextNode(text));
        element.appendChild(e);
    };
    // The same three elements as in dumpData(); processXML() reads them by these names, so all
    // three methods must agree.
    add(QStringLiteral("Detail"), m_detail);
    add(QStringLiteral("Neighbour"), m_neighbour ? m_neighbour->objectName() : QString());
    add(QStringLiteral("FrameMember"), m_frameMember ? QStringLiteral("1") : QStringLiteral("0"));
    FrameItem::dumpDataDom(element);
}

bool TestItem::processXML(const QDomElement &element)
{
    FrameItem::processXML(element);
    const QDomElement position = element.firstChildElement(QStringLiteral("Position"));
    setSize(position.attribute(QStringLiteral("W")).toDouble(),
            position.attribute(QStringLiteral("H")).toDouble());
    // Set directly rather than through setDetail(), so reading does not load the default
    // parameters here.
    m_detail = element.firstChildElement(QStringLiteral("Detail")).text();
    m_neighbourName = element.firstChildElement(QStringLiteral("Neighbour")).text();
    m_note = element.firstChildElement(QStringLiteral("note")).text();
    m_frameMember =
        element.firstChildElement(QStringLiteral("FrameMember")).text() == QLatin1String("1");
    return true;
}

bool TestItem::postProcessXML()
{
    FrameItem *found =
        m_neighbourName.isEmpty() ? nullptr : findItemByName(m_neighbourName, window()->items());
    // An empty or unknown name gives null, which drops a link the item still had; an unchanged
    // neighbour is not linked again.
    if (found != m_neighbour)
        setNeighbour(found);
    if (m_frameMember)
        window()->setFrameRect(this);
    return true;
}
