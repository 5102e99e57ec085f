// Window: its XML, the snapshots of the undo stack and the rebuild from them.
#include "scene/Window.h"

#include "core/Logging.h"
#include "core/Messages.h"
#include "core/NumberFormat.h"
#include "core/XmlText.h"
#include "core/XmlWriter.h"
#include "scene/FigureCheck.h"
#include "scene/FrameItem.h"
#include "scene/ItemFactory.h"
#include "scene/MeasurementChains.h"
#include "scene/StatementRun.h"
#include "scene/WindowItems.h"

#include <QApplication>
#include <QDomDocument>
#include <QGraphicsView>
#include <QPointer>
#include <QScopedValueRollback>
#include <QSet>

#include <algorithm>

using WindowItems::liveFrameItem;
using WindowItems::tagNotAvailable;
using WindowItems::tagOf;

namespace {

QString yesNo(bool on)
{
    return on ? QStringLiteral("Yes") : QStringLiteral("No");
}

} // namespace

QList<FrameItem *> Window::itemsInXmlOrder() const
{
    QList<FrameItem *> list;
    for (QGraphicsItem *item : items()) {
        if (FrameItem *frameItem = liveFrameItem(item))
            list.append(frameItem);
    }
    // A fixed order: the same window always gives the same text.
    FrameItem::sortByName(&list);
    return list;
}

QList<std::pair<QString, QString>> Window::xmlAttributes() const
{
    return {
        {QStringLiteral("SeriesName"), xmlSafeText(m_series)},
        {QStringLiteral("WindowID"), xmlSafeText(m_windowID)},
        {QStringLiteral("JobID"), QString::number(m_jobId)},
        {QStringLiteral("Metric"), yesNo(m_metric)},
        {QStringLiteral("StepSize"), formatGeneral(m_step)},
        {QStringLiteral("RainCaulking"), yesNo(m_rain)},
        {QStringLiteral("VapourSeal"), yesNo(m_vapour)},
        {QStringLiteral("PVCFiller"), yesNo(m_pvcFiller)},
        {QStringLiteral("InnerCaulking"), yesNo(m_inner)},
        {QStringLiteral("fontSize"), formatGeneral(m_fontSize)},
        {QStringLiteral("count"), QString::number(m_count)},
        {QStringLiteral("description"), xmlSafeText(m_notes)},
    };
}

void Window::dumpXml(XmlWriter *writer)
{
    restackMeasurements();
    writer->writeStartElement(QStringLiteral("Window"));
    for (const auto &[name, value] : xmlAttributes())
        writer->writeAttribute(name, value);
    for (FrameItem *item : itemsInXmlOrder())
        item->dumpXml(writer);
    writer->writeEndElement();
}

QList<Window::ItemText> Window::itemTexts(QString *text)
{
    QList<ItemText> texts;
    const QList<FrameItem *> items = itemsInXmlOrder();
    texts.reserve(items.size());
    restackMeasurements();
    text->clear();
    XmlWriter writer(text);
    for (FrameItem *item : items) {
        const qsizetype end = text->size();
        item->dumpXml(&writer);
        // The writer puts each element after the first on a line of its own.
        const qsizetype start = text->indexOf(u'<', end);
        texts.append({item, start, text->size() - start});
    }
    return texts;
}

QString Window::toXml(bool)
{
    QString text;
    XmlWriter writer(&text);
    writer.setAutoFormatting(true);
    dumpXml(&writer);
    return text;
}

QByteArray Window::compressSnapshot(const QString &xml)
{
    return qCompress(toLatin1WithCharRefs(xml));
}

QString Window::decompressSnapshot(const QByteArray &snapshot)
{
    QByteArray bytes = qUncompress(snapshot);
    const int zero = bytes.indexOf('\0');
    if (zero >= 0)
        bytes.truncate(zero);
    return QString::fromLatin1(bytes);
}

void Window::readJobAttributes(const QDomElement &e)
{
    setWindowID(e.attribute(QStringLiteral("WindowID")));
    setSeriesName(e.attribute(QStringLiteral("SeriesName")));
    readOptions(e);
}

void Window::readOptions(const QDomElement &e)
{
    const auto yes = [&e](const char *name) {
        return e.attribute(QString::fromLatin1(name)) == QLatin1String("Yes");
    };
    m_vapour = yes("VapourSeal");
    m_rain = yes("RainCaulking");
    m_pvcFiller = yes("PVCFiller");
    m_inner = yes("InnerCaulking");
    // Every part row is inserted once per frame: a missing or absurd count from a file must not
    // mean no parts, nor billions of inserts.
    bool ok = false;
    const int count = e.attribute(QStringLiteral("count")).toInt(&ok);
    setCount(ok && count >= 1 ? std::min(count, 9999) : 1);
    m_notes = e.attribute(QStringLiteral("description"));
}

void Window::pushUndo(const QString &xml)
{
    m_snapshots.append(compressSnapshot(xml));
}

void Window::pushUndo(bool all)
{
    const QByteArray snapshot = compressSnapshot(toXml(all));
    if (m_snapshots.contains(snapshot))
        return;
    if (m_snapshots.size() > 20)
        m_snapshots.erase(m_snapshots.begin() + 20, m_snapshots.end());
    m_snapshots.append(snapshot);
}

void Window::processElement(const QDomElement &element)
{
    for (QDomElement child = element.firstChildElement(); !child.isNull();
         child = child.nextSiblingElement()) {
        QString fault;
        if (ItemFactory::createItem(this, child, &fault) || fault.isEmpty())
            continue;
        const QString name = elementText(child.firstChildElement(QStringLiteral("objectName")));
        m_leftOut << QStringLiteral("item %1 (%2): %3")
                         .arg(name.isEmpty() ? QStringLiteral("without a name")
                                             : Messages::excerpt(name),
                              Messages::excerpt(child.tagName()), fault);
    }
}

void Window::deleteAllItems()
{
    const QScopedValueRollback<bool> deletingAll(m_deletingAll, true);
    m_chains->clear(); // one by one, each measurement going would restack the rest
    // Text children of grid lines first, then what refers to other items (measurements, lines),
    // then every item nothing refers to any more, pass by pass, so that no item goes before one
    // that points at it. A cycle of ends never frees up: the rest goes after a pass that deleted
    // nothing.
    QSet<QGraphicsItem *> alive;
    for (QGraphicsItem *item : items())
        alive.insert(item);
    const auto forget = [&alive](QGraphicsItem *item) {
        QList<QGraphicsItem *> stack{item};
        while (!stack.isEmpty()) {
            QGraphicsItem *i = stack.takeLast();
            alive.remove(i);
            stack += i->childItems();
        }
    };
    for (QGraphicsItem *item : items()) {
        if (tagOf(item) == tagNotAvailable && alive.contains(item)) {
            forget(item);
            delete item;
        }
    }

    QList<QPointer<FrameItem>> pending;
    for (QGraphicsItem *item : items()) {
        if (auto *frameItem = dynamic_cast<FrameItem *>(item))
            pending.append(frameItem);
    }
    for (QPointer<FrameItem> &item : pending) {
        if (!item)
            continue;
        const QString tag = tagOf(item);
        if (tag == QLatin1String("Measurement") || tag == QLatin1String("Line")) {
            forget(item);
            delete item.data();
        }
    }
    for (;;) {
        pending.removeIf([](const QPointer<FrameItem> &item) { return item.isNull(); });
        if (pending.isEmpty())
            break;
        bool deletedAny = false;
        for (QPointer<FrameItem> &item : pending) {
            if (item && item->connectedItems().isEmpty()) {
                forget(item);
                delete item.data();
                deletedAny = true;
            }
        }
        if (!deletedAny) {
            for (QPointer<FrameItem> &item : pending) {
                if (item) {
                    forget(item);
                    delete item.data();
                }
            }
        }
    }
    clear(); // anything that is not an item of ours
}

void Window::pullState()
{
    if (m_snapshots.isEmpty())
        return;
    // Parse before anything is deleted: text that does not parse leaves the window as it was.
    QDomDocument document;
    if (!document.setContent(decompressSnapshot(m_snapshots.last()))) {
        qCDebug(lcScene) << "XML Parse Fail";
        return;
    }
    if (m_snapshots.size() >= 2)
        m_snapshots.removeLast();
    rebuild(document);
}

bool Window::rebuildFrom(const QString &xml)
{
    QDomDocument document;
    if (!document.setContent(xml)) {
        qCDebug(lcScene) << "XML Parse Fail";
        return false;
    }
    rebuildFrom(document);
    return true;
}

void Window::rebuildFrom(const QDomDocument &document)
{
    m_restoring = true;
    rebuild(document);
    m_restoring = false;
}

void Window::rebuild(const QDomDocument &document)
{
    // Its items ask the catalogue much alike: one statement stopped at the time limit stops the
    // rest, rather than each member waiting for its own.
    const StatementRun run;
    setReloading(true);
    m_reloadAnswers.clear();
    m_leftOut.clear();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    MainSelect(nullptr);
    deleteAllItems();

    const QDomElement root = document.documentElement();
    qCDebug(lcScene) << "NODE NAME: " << root.tagName()
                     << " ATT COUNT: " << root.attributes().count();
    // One the program would refuse is not taken (the job reader names it): the window keeps
    // its own.
    double points = 0;
    if (FigureCheck::readTextSize(root.attribute(QStringLiteral("fontSize")), &points))
        m_fontSize = points;
    m_series = root.attribute(QStringLiteral("SeriesName"));
    setSupplier();
    // The arrow keys' step follows the units read (the element's StepSize is not read back).
    setMetric(root.attribute(QStringLiteral("Metric")) == QLatin1String("Yes"));

    // Every item enters the name index as it is made and again under the name it reads, and
    // members add measurements: room for them all at once, not rehash after rehash.
    qsizetype elements = 0;
    for (QDomElement child = root.firstChildElement(); !child.isNull();
         child = child.nextSiblingElement())
        ++elements;
    m_names.reserve(m_names.size() + 2 * elements);

    for (QDomElement child = root.firstChildElement(); !child.isNull();
         child = child.nextSiblingElement())
        processElement(child);
    // Relinking looks neighbours up within the frame: it must be the rebuilt one.
    updateFrameRect(nullptr);

    static const QStringList relinked{QStringLiteral("MVObject"), QStringLiteral("Measurement"),
                                      QStringLiteral("GridLine"), QStringLiteral("Line")};
    const QList<QGraphicsItem *> rebuilt = items();
    // Measurements first: a vertical member looks its own up when it relinks, and would make
    // them again under new names.
    QList<QPointer<FrameItem>> toRelink;
    QList<QPointer<FrameItem>> others;
    for (QGraphicsItem *item : rebuilt) {
        if (auto *frameItem = dynamic_cast<FrameItem *>(item)) {
            const QString tag = tagOf(item);
            if (tag == QLatin1String("Measurement"))
                toRelink.append(frameItem);
            else if (relinked.contains(tag))
                others.append(frameItem);
        }
    }
    // By name, so that of two alike the same one stays whatever the scene's order.
    std::stable_sort(toRelink.begin(), toRelink.end(),
                     [](const QPointer<FrameItem> &a, const QPointer<FrameItem> &b) {
                         return a->objectName() < b->objectName();
                     });
    toRelink += others;
    for (const QPointer<FrameItem> &item : std::as_const(toRelink)) {
        if (item)
            item->postProcessXML();
    }
    for (QGraphicsItem *item : items()) {
        if (auto *frameItem = dynamic_cast<FrameItem *>(item))
            frameItem->forgetReadElements();
    }

    qCDebug(lcScene) << "FINISHED";
    m_reloadAnswers.clear();
    setReloading(false);
    update();
    invalidate(sceneRect(), QGraphicsScene::AllLayers);
    for (QGraphicsView *view : views())
        view->resetCachedContent();
    QApplication::restoreOverrideCursor();
}
