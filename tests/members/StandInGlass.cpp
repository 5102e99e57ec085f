/*
 * Keeps a rectangle fitted between four neighbouring mullions and lets it be saved and read back.
 * connect() searches from the item's centre for the member on each side, enters itself with each
 * one found and listens to its moves; place() then works the rectangle out from the facing edges,
 * at once and after each move. On reading, processXML() restores the size and postProcessXML()
 * connects afterwards. detach() undoes the links before a new search and on destruction.
 */
#include "tests/members/StandInGlass.h"

#include "scene/ItemFactory.h"
#include "scene/Window.h"

#include <QDomDocument>
#include <QXmlStreamWriter>

void StandInGlass::registerKind()
{
    ItemFactory::registerKind(QStringLiteral("Glass"),
                              [](Window *window) { return new StandInGlass(window); });
}

void StandInGlass::unregisterKind()
{
    ItemFactory::unregisterKind(QStringLiteral("Glass"));
}

StandInGlass::StandInGlass(Window *window)
    : FrameItem(nullptr, window)
{
    setClassName(QStringLiteral("Glass"));
    setComponentType(QStringLiteral("Glass"));
    setNAME(QString());
}

StandInGlass::~StandInGlass()
{
    // Without this the members would keep a deleted item among their connections.
    detach();
}

void StandInGlass::detach()
{
    // A QPointer turns null when its member is deleted, so members that went first are skipped.
    for (FrameItem *member : {m_above.data(), m_below.data(), m_left.data(), m_right.data()}) {
        if (member) {
            member->disconnectItem(this);
            QObject::disconnect(member, nullptr, this, nullptr);
        }
    }
}

bool StandInGlass::connect()
{
    Window *w = window();
    if (!w)
        return false;
    // Links of an earlier call go first; otherwise a member found again would be linked twice and
    // place() would run twice per move.
    detach();
    const QPointF centre = pos() + rect().center();
    const QStringList horizontal{QStringLiteral("HMullion")};
    const QStringList vertical{QStringLiteral("VMullion")};
    m_above = w->itemInDirection('u', centre, horizontal);
    m_below = w->itemInDirection('d', centre, horizontal);
    m_left = w->itemInDirection('l', centre, vertical);
    m_right = w->itemInDirection('r', centre, vertical);
    for (FrameItem *member : {m_above.data(), m_below.data(), m_left.data(), m_right.data()}) {
        if (!member)
            continue;
        member->connect(this);
        QObject::connect(member, &FrameItem::xmoved, this, [this] { place(); });
        QObject::connect(member, &FrameItem::ymoved, this, [this] { place(); });
    }
    place();
    return m_above && m_below && m_left && m_right;
}

void StandInGlass::place()
{
    if (!m_above || !m_below || !m_left || !m_right)
        return;
    // The inner edges bound the opening: a left member ending at x 50 and a right one starting at
    // 950 give a width of 900.
    const QRectF opening(QPointF(m_left->right(), m_above->bottom()),
                         QPointF(m_right->left(), m_below->top()));
    setPos(opening.topLeft());
    setRect(QRectF(QPointF(0, 0), opening.size()));
}

QStringList StandInGlass::dumpData(QXmlStreamWriter *writer)
{
    const auto name = [](const FrameItem *item) { return item ? item->objectName() : QString(); };
    writer->writeTextElement(QStringLiteral("top"), name(m_above));
    writer->writeTextElement(QStringLiteral("bottom"), name(m_below));
    writer->writeTextElement(QStringLiteral("left"), name(m_left));
    writer->writeTextElement(QStringLiteral("right"), name(m_right));
    return FrameItem::dumpData(writer);
}

void StandInGlass::dumpDataDom(QDomElement &element)
{
    QDomDocument document = element.ownerDocument();
    const auto add = [&](const QString &tag, const FrameItem *item) {
        QDomElement e = document.createElement(tag);
        e.appendChild(document.createTextNode(item ? item->objectName() : QString()));
        element.appendChild(e);
    };
    add(QStringLiteral("top"), m_above);
    add(QStringLiteral("bottom"), m_below);
    add(QStringLiteral("left"), m_left);
    add(QStringLiteral("right"), m_right);
    FrameItem::dumpDataDom(element);
}

bool StandInGlass::processXML(const QDomElement &element)
{
    FrameItem::processXML(element);
    const QDomElement position = element.firstChildElement(QStringLiteral("Position"));
    // connect() searches from the middle of this rectangle, so the size has to be set before
    // postProcessXML(); a missing W or H reads as 0.
    setRect(QRectF(0, 0, position.attribute(QStringLiteral("W")).toDouble(),
                   position.attribute(QStringLiteral("H")).toDouble()));
    return true;
}

bool StandInGlass::postProcessXML()
{
    connect();
    return true;
}
