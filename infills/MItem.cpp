#include "infills/MItem.h"

#include "core/Dialogs.h"
#include "core/Logging.h"
#include "core/MethodIndex.h"
#include "core/NumberFormat.h"
#include "core/XmlText.h"
#include "core/XmlWriter.h"
#include "infills/VMItem.h"
#include "members/HGridLine.h"
#include "members/VGridLine.h"
#include "scene/LengthText.h"
#include "scene/Window.h"
#include "scene/commands/WindowEdit_Command.h"

#include <QDomDocument>
#include <QDrag>
#include <QFont>
#include <QFontMetricsF>
#include <QGraphicsSceneHoverEvent>
#include <QGraphicsSceneMouseEvent>
#include <QGuiApplication>
#include <QHash>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QScreen>

#include <cmath>
#include <cstring>

namespace {

// A measurement connects by method index: it makes a dozen connections, and in a large window
// the function objects of connections to function pointers were a third of what measuring
// allocates.
struct Methods
{
    static int slot(const char *signature)
    {
        return MethodIndex::slot(MItem::staticMetaObject, signature);
    }
    template<typename Signal>
    static int signal(Signal signal)
    {
        return MethodIndex::signal(signal);
    }

    int setPos1 = slot("setPos1(qreal)");
    int setPos2 = slot("setPos2(qreal)");
    int calcPos = slot("calcPos()");
    int setFontSize = slot("setFontSize(qreal)");
    int measuredItemRemoved = slot("measuredItemRemoved()");
    int measuredItemDestroyed = slot("measuredItemDestroyed()");
    int leaveWindow = slot("leaveWindow()");
    // Top, centre and bottom (or left, centre and right) of an item.
    int vertical[3] = {signal(&FrameItem::newTopPos), signal(&FrameItem::newYCenter),
                       signal(&FrameItem::newBottomPos)};
    int horizontal[3] = {signal(&FrameItem::newLeftPos), signal(&FrameItem::newXCenter),
                         signal(&FrameItem::newRightPos)};
    int xmoved = signal(&FrameItem::xmoved);
    int ymoved = signal(&FrameItem::ymoved);
    int removed = signal(&FrameItem::removed);
    int destroyed = signal(&QObject::destroyed);
    int fontSizeSet = signal(&Window::setFontSize);
    // Right and left, bottom and top: the frame sides a measurement stacks against.
    int verticalSides[2] = {signal(&Window::FrameRightSideMoved),
                            signal(&Window::FrameLeftSideMoved)};
    int horizontalSides[2] = {signal(&Window::FrameBottomSideMoved),
                              signal(&Window::FrameTopSideMoved)};
};

const Methods &methods()
{
    static const Methods all;
    return all;
}

int positionSignal(const QString &location, bool vertical)
{
    const int *side = vertical ? methods().vertical : methods().horizontal;
    if (location == QLatin1String(vertical ? "Top" : "Left"))
        return side[0];
    if (location == QLatin1String("Center"))
        return side[1];
    return side[2];
}

// Where the measured side of an item stands: the figure its position signal carries.
qreal sideOf(const FrameItem *item, const QString &location, bool vertical)
{
    if (vertical) {
        if (location == QLatin1String("Top"))
            return item->top();
        if (location == QLatin1String("Center"))
            return item->yCenter();
        return item->bottom();
    }
    if (location == QLatin1String("Left"))
        return item->left();
    if (location == QLatin1String("Center"))
        return item->xCenter();
    return item->right();
}

// The resolution fonts take their pixel sizes from (as QFont does when it is made).
int fontDpi()
{
    if (QCoreApplication::testAttribute(Qt::AA_Use96Dpi))
        return 96;
    const QScreen *screen = QGuiApplication::primaryScreen();
    return screen ? qRound(screen->logicalDotsPerInchY()) : 100;
}

struct TextKey
{
    int pointSize;
    int dpi;
    QString text;
    bool operator==(const TextKey &o) const
    {
        return pointSize == o.pointSize && dpi == o.dpi && text == o.text;
    }
};

size_t qHash(const TextKey &key, size_t seed = 0)
{
    return qHashMulti(seed, key.pointSize, key.dpi, key.text);
}

QFont fontOfSize(int pointSize)
{
    QFont font(QStringLiteral("Helvetica"));
    font.setPointSize(pointSize);
    return font;
}

struct TextExtent
{
    qreal height; // ascent, descent and one
    qreal width;
};

// Shaping a text is the dearest step of placing a measurement, and a window's measurements
// repeat few texts: each font size, resolution and text is measured once.
TextExtent textExtent(int pointSize, const QString &text)
{
    static QHash<TextKey, TextExtent> extents;
    TextKey key{pointSize, fontDpi(), text};
    const auto it = extents.constFind(key);
    if (it != extents.constEnd())
        return *it;
    if (extents.size() > 4096)
        extents.clear();
    const QFontMetricsF metrics(fontOfSize(pointSize));
    const TextExtent extent{metrics.ascent() + metrics.descent() + 1,
                            metrics.horizontalAdvance(text)};
    extents.insert(std::move(key), extent);
    return extent;
}

} // namespace

MItem::MItem(QGraphicsItem *parent, Window *window)
    : MItem(parent, window, false)
{
}

MItem::MItem(QGraphicsItem *parent, Window *window, bool vertical)
    : Measurement(parent, window, vertical)
{
    const QString kind = vertical ? QStringLiteral("VMItem") : QStringLiteral("MItem");
    setClassName(kind);
    setComponentType(kind);
    setData(0, QStringLiteral("Measurement"));
    const Methods &m = methods();
    if (window) {
        m_fontSize = window->fontSize();
        QMetaObject::connect(window, m.fontSizeSet, this, m.setFontSize);
    }
    // Deleted, or taken along with a measured item: out of the window's tables at once, so
    // that chains and lanes never wait for the deferred delete.
    QMetaObject::connect(this, m.removed, this, m.leaveWindow);
    setNAME(QString());
    measureText(0);
    setRect(QRectF(0, 0, 200, 1.2 * m_textHeight));
}

MItem::~MItem()
{
    Window *w = window();
    if (!w || w->isTearingDown())
        return;
    QObject::disconnect(w, nullptr, this, nullptr);
    qCDebug(lcScene) << "DELETING MEASUREMENT " << objectName();
    if (!m_released)
        w->releaseMeasurement(this);
}

bool MItem::isLive() const
{
    return window() && !m_released && !isScheduledForDeletion() && m_first && m_second;
}

bool MItem::canMeasure(const FrameItem *item, bool vertical)
{
    // A measurement moves with its lane, which no measurement of it would follow.
    if (!item || qobject_cast<const Measurement *>(item))
        return false;
    // Grid lines announce only the edges across their own direction.
    if (vertical && qgraphicsitem_cast<const VGridLine *>(item))
        return false;
    if (!vertical && qgraphicsitem_cast<const HGridLine *>(item))
        return false;
    return true;
}

bool MItem::bind(FrameItem *first, const QString &firstLocation, FrameItem *second,
                 const QString &secondLocation)
{
    Window *w = window();
    if (!w || m_released || !canMeasure(first, m_vertical) || !canMeasure(second, m_vertical))
        return false;
    m_first = first;
    m_second = second;
    // Items connect to a measurement only here: the first time there is none to find, and no
    // walk over all a member's connections (a head's or a sill's reach every mullion) to tell.
    const Qt::ConnectionType type = m_bound ? Qt::UniqueConnection : Qt::AutoConnection;
    const Methods &m = methods();
    QMetaObject::connect(first, positionSignal(firstLocation, m_vertical), this, m.setPos1, type);
    QMetaObject::connect(second, positionSignal(secondLocation, m_vertical), this, m.setPos2,
                         type);
    FrameItem *const items[2] = {first, second};
    const int count = first == second && !m_bound ? 1 : 2; // unique ones would not repeat
    for (int i = 0; i < count; ++i) {
        FrameItem *item = items[i];
        QMetaObject::connect(item, m_vertical ? m.ymoved : m.xmoved, this, m.calcPos, type);
        QMetaObject::connect(item, m.removed, this, m.measuredItemRemoved, type);
        QMetaObject::connect(item, m.destroyed, this, m.measuredItemDestroyed, type);
    }
    m_bound = true;
    // Once, as unique connections would be, without walking the window's connections to every
    // other measurement: the connections kept tell whether they still stand.
    const int *sides = m_vertical ? m.verticalSides : m.horizontalSides;
    for (int i = 0; i < 2; ++i) {
        if (!m_frameSides[i])
            m_frameSides[i] = QMetaObject::connect(w, sides[i], this, m.calcPos);
    }
    set2Signal(secondLocation);
    set1Signal(firstLocation);
    w->registerMeasurement(this);
    // Read off the items as they stand: announcing them again would have everything that
    // follows them place itself anew, though nothing moved.
    calcPos();
    return true;
}

void MItem::setPos1(qreal position)
{
    // While held, the span is read once the items stand: a span taken now would move a chain
    // before its measurements are placed in it.
    if (window() && window()->measurementsHeld())
        return;
    m_pos1 = m_first ? sideOf(m_first, m_firstLocation, m_vertical) : position;
}

void MItem::setPos2(qreal position)
{
    if (window() && window()->measurementsHeld())
        return;
    m_pos2 = m_second ? sideOf(m_second, m_secondLocation, m_vertical) : position;
}

void MItem::readSpan()
{
    if (m_first)
        m_pos1 = sideOf(m_first, m_firstLocation, m_vertical);
    if (m_second)
        m_pos2 = sideOf(m_second, m_secondLocation, m_vertical);
}

void MItem::measuredItemRemoved()
{
    deleteInternally();
}

void MItem::measuredItemDestroyed()
{
    // Gone without announcing it (its window rebuilt or closed around it): leave as well.
    deleteInternally();
}

void MItem::leaveWindow()
{
    Window *w = window();
    if (!m_released && w && !w->isTearingDown())
        w->releaseMeasurement(this);
}

// --- geometry --------------------------------------------------------------------------------

int MItem::pointSize() const
{
    return std::max(1, int(m_fontSize));
}

QFont MItem::itemFont() const
{
    return fontOfSize(pointSize());
}

void MItem::measureText(qreal length)
{
    const bool metric = window() && window()->isMetric();
    TextSource source{0, metric, pointSize(), fontDpi()};
    std::memcpy(&source.lengthBits, &length, sizeof length); // -0 is written apart from 0
    if (m_textMade && source == m_textSource)
        return;
    m_text = metric ? formatFixed(length, 1) : mmToImperialText(length, 32);
    const TextExtent extent = textExtent(source.pointSize, m_text);
    m_textHeight = extent.height;
    m_textWidth = extent.width;
    m_textSource = source;
    m_textMade = true;
}

void MItem::calcPos()
{
    // Held while its items move as one: worked out once they all stand.
    if (!isLive() || window()->deferMeasurement(this))
        return;
    readSpan();
    const qreal lo = spanStart();
    const qreal length = spanEnd() - lo;
    measureText(length);
    qreal x0 = lo;
    QRectF shape(0, 0, length, 1.05 * m_textHeight);
    if (length < m_textWidth) { // narrow: the text centred on the span
        shape = QRectF(0, 0, m_textWidth, 2.1 * m_textHeight);
        x0 = lo + length / 2 - m_textWidth / 2;
    }
    if (!hasExactRect(shape)) // to the bit: Qt's compare takes a span a bit off for the same
        setRect(shape);
    m_spanPosition = x0;
    // Where it stands is its chain's: a slave takes its head's place, a head keeps its lane
    // until the window restacks.
    window()->arrangeMeasurements(this);
}

void MItem::setFontSize(qreal size)
{
    m_fontSize = size;
    calcPos();
}

void MItem::setTopBottom()
{
    m_altLocation = !m_altLocation;
    if (window())
        window()->setSlaveMeasureTB(this, m_altLocation);
    calcPos();
}

void MItem::setMirrorItem(MItem *item)
{
    QObject::disconnect(m_mirror);
    if (item)
        m_mirror = QObject::connect(item, &MItem::Moved, this, &MItem::setVis);
    hide();
}

// --- painting and interaction ----------------------------------------------------------------

void MItem::paint(QPainter *painter, const QStyleOptionGraphicsItem *, QWidget *)
{
    const QRectF r = rect();
    const qreal w = r.width();
    const qreal h = r.height();
    const qreal d = m_textWidth;
    const qreal length = spanEnd() - spanStart();
    painter->save();
    painter->setPen(pen());
    painter->setFont(itemFont());
    if (length >= d) {
        painter->drawLine(QPointF(0, 0), QPointF(0, h));
        painter->drawLine(QPointF(w, 0), QPointF(w, h));
        const qreal g = d / 2 + 2;
        painter->drawLine(QPointF(w / 2 - g, h / 2), QPointF(0, h / 2));
        painter->drawLine(QPointF(w / 2 + g, h / 2), QPointF(w, h / 2));
        painter->drawText(QPointF(w / 2 - g + 1, m_textHeight), m_text);
    } else {
        const qreal m = (d - length) / 2;
        painter->drawLine(QPointF(m, 0), QPointF(m, h / 2));
        painter->drawLine(QPointF(d - m, 0), QPointF(d - m, h / 2));
        painter->drawLine(QPointF(0, h / 4), QPointF(m, h / 4));
        painter->drawLine(QPointF(d - m, h / 4), QPointF(d, h / 4));
        painter->drawText(QPointF(0, std::trunc(h)), m_text);
    }
    painter->restore();
}

void MItem::fillContextMenu(QMenu *menu)
{
    // The measurements of its chain change side with it: one step for the window.
    const QString text = m_vertical ? QStringLiteral("Left/Right") : QStringLiteral("Top/Bottom");
    menu->addAction(text, this, [this, text] {
        WindowEdit_Command::record(window(), text, [this] { setTopBottom(); });
    });
    FrameItem::fillContextMenu(menu);
}

void MItem::hoverMoveEvent(QGraphicsSceneHoverEvent *event)
{
    const bool beyond = m_vertical ? event->pos().y() > rect().height() / 2
                                   : event->pos().x() > rect().width() / 2;
    setToolTip(beyond ? m_secondLocation : m_firstLocation);
    FrameItem::hoverMoveEvent(event);
}

void MItem::mousePressEvent(QGraphicsSceneMouseEvent *event)
{
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    // The members accept this text; the measurement itself does not move.
    auto *data = new QMimeData;
    data->setText(QStringLiteral("Horizontal Measurement"));
    QObject *source = event->widget() ? static_cast<QObject *>(event->widget()) : this;
    auto *drag = new QDrag(source);
    drag->setMimeData(data);
    Dialogs::execDrag(drag, Qt::CopyAction);
}

// --- XML -------------------------------------------------------------------------------------

void MItem::writeFields(const std::function<void(const QString &, const QString &)> &write) const
{
    if (m_first)
        write(QStringLiteral("first"), m_first->objectName());
    if (m_second)
        write(QStringLiteral("second"), m_second->objectName());
    if (m_first)
        write(QStringLiteral("firstLocation"), m_firstLocation);
    if (m_second)
        write(QStringLiteral("secondLocation"), m_secondLocation);
    write(QStringLiteral("altLocation"),
          m_altLocation ? QStringLiteral("1") : QStringLiteral("0"));
}

void MItem::dumpData(XmlWriter *writer)
{
    if (window())
        window()->restackMeasurements(); // positions are lanes only once restacked
    writeFields([writer](const QString &name, const QString &text) {
        writer->writeTextElement(name, xmlSafeText(text));
    });
    FrameItem::dumpData(writer);
}

void MItem::dumpDataDom(QDomElement &element)
{
    if (window())
        window()->restackMeasurements();
    QDomDocument document = element.ownerDocument();
    writeFields([&](const QString &name, const QString &text) {
        QDomElement e = document.createElement(name);
        e.appendChild(document.createTextNode(xmlSafeText(text)));
        element.appendChild(e);
    });
    FrameItem::dumpDataDom(element);
}

bool MItem::processXML(const QDomElement &element)
{
    const bool result = FrameItem::processXML(element);
    // The position read is a lane: a rebuild restacks in the order the file shows.
    m_stacked = true;
    return result;
}

bool MItem::postProcessXML()
{
    Window *w = window();
    if (!w)
        return true;
    QString firstName;
    QString secondName;
    QString firstLocation;
    QString secondLocation;
    int alternative = 0;
    for (QDomElement child = m_element.firstChildElement(); !child.isNull();
         child = child.nextSiblingElement()) {
        const QString tag = child.tagName();
        if (tag == QLatin1String("first"))
            firstName = child.text();
        else if (tag == QLatin1String("second"))
            secondName = child.text();
        else if (tag == QLatin1String("firstLocation"))
            firstLocation = child.text();
        else if (tag == QLatin1String("secondLocation"))
            secondLocation = child.text();
        else if (tag == QLatin1String("altLocation"))
            alternative = child.text().toInt();
    }
    FrameItem *first = w->findItem(firstName);
    FrameItem *second = w->findItem(secondName);
    Measurement *existing = nullptr;
    if (first && second) {
        existing = m_vertical ? w->findVMeasurement(first, firstLocation, second, secondLocation)
                              : w->findMeasurement(first, firstLocation, second, secondLocation);
    }
    // What cannot be bound, or is there already, goes without a trace on the undo stack.
    if (!first || !second || firstLocation.isEmpty() || secondLocation.isEmpty() ||
        (existing && existing != this)) {
        deleteInternally();
        return true;
    }
    m_altLocation = alternative != 0;
    m_stackedSide = side();
    if (!bind(first, firstLocation, second, secondLocation))
        deleteInternally();
    return true;
}
