#include "scene/Window.h"

#include "app/WindowName.h"
#include "core/CheckedFile.h"
#include "core/Dialogs.h"
#include "core/Failures.h"
#include "core/Logging.h"
#include "core/Messages.h"
#include "core/NumberFormat.h"
#include "core/PrivateFiles.h"
#include "core/XmlText.h"
#include "core/XmlWriter.h"
#include "dxf/MvDxf.h"
#include "infills/VMItem.h"
#include "scene/ElevationView.h"
#include "scene/FrameIndex.h"
#include "scene/FrameItem.h"
#include "scene/ItemFactory.h"
#include "scene/Material.h"
#include "scene/MeasurementChains.h"
#include "scene/PartsView.h"
#include "scene/WindowEditor.h"

#include <QApplication>
#include <QBuffer>
#include <QDateTime>
#include <QDir>
#include <QDomDocument>
#include <QFileInfo>
#include <QGraphicsSceneContextMenuEvent>
#include <QGraphicsSceneMouseEvent>
#include <QGraphicsView>
#include <QMenu>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <QScreen>
#include <QSet>
#include <QSqlQuery>
#include <QTimer>

#include <algorithm>

namespace {

const QString tagNotAvailable = QStringLiteral("NOT AVAILABLE");

QString tagOf(const QGraphicsItem *item)
{
    return item->data(0).toString();
}

QString yesNo(bool on)
{
    return on ? QStringLiteral("Yes") : QStringLiteral("No");
}

// A FrameItem that lookups may return.
FrameItem *liveFrameItem(QGraphicsItem *item)
{
    auto *frameItem = dynamic_cast<FrameItem *>(item);
    if (!frameItem || frameItem->isScheduledForDeletion())
        return nullptr;
    return frameItem;
}

} // namespace

Window::Window(QObject *parent)
    : QGraphicsScene(parent)
    , m_snapshotTimer(new QTimer(this))
    , m_chains(std::make_unique<MeasurementChains>(this))
    , m_frameIndex(std::make_unique<FrameIndex>())
{
    setMetric(false);
    m_snapshotTimer->setSingleShot(true);
    QObject::connect(m_snapshotTimer, &QTimer::timeout, this, [this] { pushUndo(); });
}

Window::~Window()
{
    m_tearingDown = true;
    m_snapshotTimer->stop();
    m_redItem = nullptr;
    m_chains->clear(); // the measurements go first and must find no tables to call into
    deleteAllItems();
    delete m_partsView;
}

PartsView *Window::partsView() const
{
    return m_partsView;
}

void Window::setPartsView(PartsView *view)
{
    if (m_partsView != view)
        delete m_partsView;
    m_partsView = view;
}

QList<FrameItem *> Window::frameMembers() const
{
    QList<FrameItem *> members;
    for (const QPointer<FrameItem> &m : m_frameMembers) {
        if (m)
            members.append(m);
    }
    return members;
}

void Window::forgetItem(FrameItem *item)
{
    if (m_redItem == item)
        m_redItem = nullptr;
    removeFrameMember(item);
    renameItem(item, item->objectName(), QString());
    m_frameIndex->remove(item);
}

ElevationView *Window::elevation() const
{
    return m_elevation;
}

void Window::setElevation(ElevationView *view)
{
    m_elevation = view;
}

void Window::removeFrameMember(FrameItem *member)
{
    if (!m_frameMemberSet.remove(member))
        return;
    m_frameMembers.removeIf([member](const QPointer<FrameItem> &m) { return !m || m == member; });
    // One that held none of the frame's sides leaves it as it is: no pass over the others.
    const auto it = m_extents.constFind(member);
    if (it == m_extents.cend() || holdsASide(*it))
        m_frameRectStale = true;
    m_extents.remove(member);
    if (m_frameRectStale && !m_reloading && !m_tearingDown)
        updateFrameRect(nullptr);
}

void Window::renameItem(FrameItem *item, const QString &oldName, const QString &newName)
{
    if (!oldName.isEmpty()) {
        auto it = m_names.find(oldName);
        if (it != m_names.end()) {
            it->removeIf([item](const QPointer<FrameItem> &i) { return !i || i == item; });
            if (it->isEmpty())
                m_names.erase(it);
        }
    }
    if (!newName.isEmpty() && !item->isScheduledForDeletion())
        m_names[newName].append(item);
}

FrameItem *Window::findItem(const QString &name) const
{
    const auto it = m_names.constFind(name);
    if (it == m_names.constEnd())
        return nullptr;
    for (const QPointer<FrameItem> &item : *it) {
        if (item && !item->isScheduledForDeletion() && item->objectName() == name)
            return item;
    }
    return nullptr;
}

FrameItem *Window::topItemNamed(const QString &name) const
{
    const auto it = m_names.constFind(name);
    if (it == m_names.constEnd())
        return nullptr;
    FrameItem *top = nullptr;
    for (const QPointer<FrameItem> &item : *it) {
        if (!item || item->isScheduledForDeletion() || item->objectName() != name ||
            item->scene() != this)
            continue;
        if (!top || m_frameIndex->stacksAbove(item, top))
            top = item;
    }
    return top;
}

void Window::setReloading(bool reloading)
{
    m_reloading = reloading;
    if (!reloading && m_frameRectStale)
        updateFrameRect(nullptr);
}

// --- attributes ------------------------------------------------------------------------------

void Window::setSeriesName(const QString &series)
{
    m_series = series;
    setSupplier();
}

void Window::setSupplier()
{
    QSqlQuery q(materialDatabase());
    q.prepare(
        QStringLiteral("select distinct supplier from assemblyconnections where series = ?"));
    q.addBindValue(sqlText(m_series));
    if (q.exec() && q.next())
        m_supplier = q.value(0).toString();
}

void Window::MainSelect(QGraphicsItem *item)
{
    qCDebug(lcScene) << "set main select  " << item;
    if (item)
        setFocusItem(item, Qt::OtherFocusReason);
    else
        clearItemFocus();
    m_redItem = item;
}

void Window::setMetric(bool metric)
{
    m_metric = metric;
    m_step = metric ? 0.1 : 0.79375;
    for (bool vertical : {false, true}) {
        for (MItem *measurement : m_chains->measurements(vertical)) {
            measurement->calcPos();
            measurement->update();
        }
    }
}

void Window::increaseFontSize()
{
    m_fontSize += 10;
    qCDebug(lcScene) << m_fontSize;
    Q_EMIT setFontSize(m_fontSize);
    pushUndo(false);
}

void Window::decreaseFontSize()
{
    // A size of 0 or less is refused by the fonts: the last readable size stays.
    if (m_fontSize - 10 <= 0)
        return;
    m_fontSize -= 10;
    Q_EMIT setFontSize(m_fontSize);
    pushUndo(false);
}

void Window::checkItems()
{
    for (QGraphicsItem *item : items()) {
        const QString tag = tagOf(item);
        if (tag.isEmpty() || tag == tagNotAvailable)
            continue;
        if (FrameItem *frameItem = liveFrameItem(item))
            frameItem->forceItemChange();
    }
}

void Window::clearItemFocus()
{
    // An inactive scene keeps a passive focus item that setFocusItem(nullptr) leaves alone.
    if (QGraphicsItem *item = focusItem())
        item->clearFocus();
    setFocusItem(nullptr);
}

// --- frame rectangle -------------------------------------------------------------------------

void Window::setFrameRect(FrameItem *member)
{
    if (member && member->isScheduledForDeletion())
        return; // it has left the frame already
    if (member && !m_frameMemberSet.contains(member)) {
        m_frameMemberSet.insert(member);
        m_frameMembers.append(member);
    }
    // A rebuild or a bulk move would widen the extent over every member at every step.
    if (m_reloading) {
        m_frameRectStale = true;
        return;
    }
    if (member && !m_frameRectStale && moveWithinFrame(member))
        return;
    updateFrameRect(member);
}

Window::Extent Window::extentOf(const FrameItem *member)
{
    return {member->left(), member->top(), member->right(), member->bottom()};
}

bool Window::moveWithinFrame(FrameItem *member)
{
    // The frame is the extent of the members as last seen. One that held none of its sides
    // can only widen it: no pass over every member for it (every member moves through here).
    const auto it = m_extents.find(member);
    if (it == m_extents.end())
        return false;
    if (holdsASide(*it))
        return false;
    const Extent &frame = m_frameEdges;
    const Extent now = extentOf(member);
    *it = now;
    applyFrameEdges({std::min(frame.left, now.left), std::min(frame.top, now.top),
                     std::max(frame.right, now.right), std::max(frame.bottom, now.bottom)});
    return true;
}

bool Window::holdsASide(const Extent &extent) const
{
    const Extent &frame = m_frameEdges;
    return extent.left == frame.left || extent.right == frame.right || extent.top == frame.top ||
           extent.bottom == frame.bottom;
}

void Window::updateFrameRect(FrameItem *start)
{
    m_frameRectStale = false;
    const QList<FrameItem *> members = frameMembers();
    if (!start) {
        if (members.isEmpty())
            return; // no member left: the rectangle stays as it was
        start = members.first();
    }
    m_extents.clear();
    Extent edges = extentOf(start);
    for (FrameItem *m : members) {
        const Extent e = extentOf(m);
        m_extents.insert(m, e);
        edges.left = std::min(edges.left, e.left);
        edges.right = std::max(edges.right, e.right);
        edges.top = std::min(edges.top, e.top);
        edges.bottom = std::max(edges.bottom, e.bottom);
    }
    applyFrameEdges(edges);
}

void Window::applyFrameEdges(const Extent &edges)
{
    const QRectF old = m_frameRect;
    m_frameEdges = edges;
    m_frameRect =
        QRectF(edges.left, edges.top, edges.right - edges.left, edges.bottom - edges.top);

    if (m_frameRect.x() != old.x())
        Q_EMIT FrameLeftSideMoved();
    if (m_frameRect.x() + m_frameRect.width() != old.x() + old.width())
        Q_EMIT FrameRightSideMoved();
    if (m_frameRect.y() != old.y())
        Q_EMIT FrameTopSideMoved();
    if (m_frameRect.y() + m_frameRect.height() != old.y() + old.height())
        Q_EMIT FrameBottomSideMoved();
}

// --- XML and snapshots -----------------------------------------------------------------------

QList<FrameItem *> Window::itemsInXmlOrder() const
{
    QList<FrameItem *> list;
    for (QGraphicsItem *item : items()) {
        if (FrameItem *frameItem = liveFrameItem(item))
            list.append(frameItem);
    }
    // A fixed order: the same window always gives the same text.
    std::stable_sort(list.begin(), list.end(), [](const FrameItem *a, const FrameItem *b) {
        return a->objectName() < b->objectName();
    });
    return list;
}

void Window::dumpXml(XmlWriter *writer)
{
    restackMeasurements();
    writer->writeStartElement(QStringLiteral("Window"));
    writer->writeAttribute(QStringLiteral("SeriesName"), xmlSafeText(m_series));
    writer->writeAttribute(QStringLiteral("WindowID"), xmlSafeText(m_windowID));
    writer->writeAttribute(QStringLiteral("JobID"), QString::number(m_jobId));
    writer->writeAttribute(QStringLiteral("Metric"), yesNo(m_metric));
    writer->writeAttribute(QStringLiteral("StepSize"), formatGeneral(m_step));
    writer->writeAttribute(QStringLiteral("RainCaulking"), yesNo(m_rain));
    writer->writeAttribute(QStringLiteral("VapourSeal"), yesNo(m_vapour));
    writer->writeAttribute(QStringLiteral("PVCFiller"), yesNo(m_pvcFiller));
    writer->writeAttribute(QStringLiteral("InnerCaulking"), yesNo(m_inner));
    writer->writeAttribute(QStringLiteral("fontSize"), formatGeneral(m_fontSize));
    writer->writeAttribute(QStringLiteral("count"), QString::number(m_count));
    writer->writeAttribute(QStringLiteral("description"), xmlSafeText(m_notes));
    for (FrameItem *item : itemsInXmlOrder())
        item->dumpXml(writer);
    writer->writeEndElement();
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
    const auto yes = [&e](const char *name) {
        return e.attribute(QString::fromLatin1(name)) == QLatin1String("Yes");
    };
    setWindowID(e.attribute(QStringLiteral("WindowID")));
    setSeriesName(e.attribute(QStringLiteral("SeriesName")));
    m_vapour = yes("VapourSeal");
    m_rain = yes("RainCaulking");
    m_pvcFiller = yes("PVCFiller");
    m_inner = yes("InnerCaulking");
    // Every part row is inserted once per frame: a missing or absurd count from a file must not
    // mean no parts, nor billions of inserts.
    bool ok = false;
    const int count = e.attribute(QStringLiteral("count")).toInt(&ok);
    m_count = ok && count >= 1 ? std::min(count, 9999) : 1;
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
         child = child.nextSiblingElement())
        ItemFactory::createItem(this, child);
}

void Window::deleteAllItems()
{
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
    m_restoring = true;
    rebuild(document);
    m_restoring = false;
    return true;
}

void Window::rebuild(const QDomDocument &document)
{
    setReloading(true);
    m_reloadAnswers.clear();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    MainSelect(nullptr);
    deleteAllItems();

    const QDomElement root = document.documentElement();
    qCDebug(lcScene) << "NODE NAME: " << root.tagName()
                     << " ATT COUNT: " << root.attributes().count();
    if (root.hasAttribute(QStringLiteral("fontSize"))) {
        const QString size = root.attribute(QStringLiteral("fontSize"));
        if (!size.isEmpty())
            m_fontSize = size.toDouble();
    }
    m_series = root.attribute(QStringLiteral("SeriesName"));
    setSupplier();
    // The arrow keys' step follows the units read (the element's StepSize is not read back).
    setMetric(root.attribute(QStringLiteral("Metric")) == QLatin1String("Yes"));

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

    qCDebug(lcScene) << "FINISHED";
    m_reloadAnswers.clear();
    setReloading(false);
    update();
    invalidate(sceneRect(), QGraphicsScene::AllLayers);
    for (QGraphicsView *view : views())
        view->resetCachedContent();
    QApplication::restoreOverrideCursor();
}

// --- measurements ----------------------------------------------------------------------------

QList<MItem *> Window::measurements() const
{
    return m_chains->measurements(false);
}

QList<VMItem *> Window::vMeasurements() const
{
    QList<VMItem *> list;
    for (MItem *measurement : m_chains->measurements(true))
        list.append(static_cast<VMItem *>(measurement));
    return list;
}

QList<MItem *> Window::measurementsOf(const FrameItem *item) const
{
    return m_chains->measurementsOf(item);
}

MItem *Window::findMeasurement(FrameItem *a, const QString &sideA, FrameItem *b,
                               const QString &sideB) const
{
    return m_chains->find(false, a, sideA, b, sideB);
}

VMItem *Window::findVMeasurement(FrameItem *a, const QString &sideA, FrameItem *b,
                                 const QString &sideB) const
{
    return static_cast<VMItem *>(m_chains->find(true, a, sideA, b, sideB));
}

void Window::registerMeasurement(MItem *measurement)
{
    m_chains->add(measurement);
}

void Window::arrangeMeasurements(MItem *measurement)
{
    m_chains->arrange(measurement);
}

void Window::releaseMeasurement(MItem *measurement)
{
    m_chains->release(measurement);
}

MItem *Window::measurementHead(const MItem *measurement) const
{
    return m_chains->headOf(measurement);
}

QList<MItem *> Window::measurementSlaves(const MItem *head) const
{
    return m_chains->slavesOf(head);
}

void Window::restackMeasurements()
{
    m_chains->restack();
}

void Window::setSlaveMeasureTB(MItem *head, bool alternative)
{
    m_chains->setSlaveSides(head, alternative);
}

void Window::alignMeasurements()
{
    Q_EMIT FrameLeftSideMoved();
    Q_EMIT FrameRightSideMoved();
    Q_EMIT FrameTopSideMoved();
    Q_EMIT FrameBottomSideMoved();
}

// --- operations on the selection (WindowEditor) ----------------------------------------------

void Window::alignTops()
{
    WindowEditor(this).align(WindowEditor::Top);
}

void Window::alignBottoms()
{
    WindowEditor(this).align(WindowEditor::Bottom);
}

void Window::alignLefts()
{
    WindowEditor(this).align(WindowEditor::Left);
}

void Window::alignRights()
{
    WindowEditor(this).align(WindowEditor::Right);
}

void Window::equalizeSize()
{
    WindowEditor(this).equalizeSize();
}

void Window::equalizeSpace()
{
    WindowEditor(this).equalizeSpace();
}

void Window::addMeasurement()
{
    WindowEditor(this).addMeasurement();
}

void Window::forceDistance()
{
    WindowEditor(this).forceDistance();
}

void Window::vertMullions()
{
    WindowEditor(this).selectClass(QStringLiteral("VMullion"));
}

void Window::allGlass()
{
    WindowEditor(this).selectClass(QStringLiteral("Glass"));
}

void Window::deleteSelected()
{
    WindowEditor(this).deleteSelected();
}

void Window::connect2Items()
{
    WindowEditor(this).connect2Items();
}

void Window::disconnect2Items()
{
    WindowEditor(this).disconnect2Items();
}

void Window::changeRunThru()
{
    WindowEditor(this).changeRunThru();
}

void Window::centerHorizontally()
{
    WindowEditor(this).centerHorizontally();
}

// --- parts -----------------------------------------------------------------------------------

QStringList Window::partsList()
{
    // Members first, then the panes, doors last: a pane shortens rows its members wrote, so
    // those rows must be in `parts` before it runs.
    QStringList lines;
    Failures failures;
    QList<QPointer<FrameItem>> others;
    QList<QPointer<FrameItem>> infills;
    QList<QPointer<FrameItem>> doors;
    for (QGraphicsItem *item : items()) {
        const QString tag = tagOf(item);
        if (tag == tagNotAvailable || tag == QLatin1String("Measurement"))
            continue;
        FrameItem *frameItem = liveFrameItem(item);
        if (!frameItem)
            continue;
        if (frameItem->inherits("Door"))
            doors.append(frameItem);
        else if (frameItem->inherits("Glass"))
            infills.append(frameItem);
        else
            others.append(frameItem);
    }
    for (const auto *group : {&others, &infills, &doors}) {
        for (const QPointer<FrameItem> &item : *group) {
            if (item)
                lines += item->partsList(failures);
        }
    }
    failures.showWarnings();
    return lines;
}

// --- lookups ---------------------------------------------------------------------------------

FrameItem *findItemByName(const QString &name, const QList<QGraphicsItem *> &items)
{
    for (QGraphicsItem *item : items) {
        FrameItem *frameItem = liveFrameItem(item);
        if (frameItem && frameItem->objectName() == name)
            return frameItem;
    }
    return nullptr;
}

bool Window::nameExists(const QString &name) const
{
    if (!findItem(name))
        return false;
    qCDebug(lcScene).noquote() << "\"" + name + "\" already in window";
    return true;
}

FrameItem *Window::closestInDirection(QChar direction,
                                      const QList<QGraphicsItem *> &candidates) const
{
    QList<FrameItem *> items;
    for (QGraphicsItem *item : candidates) {
        if (FrameItem *frameItem = liveFrameItem(item))
            items.append(frameItem);
    }
    if (items.isEmpty())
        return nullptr;
    FrameItem *choice = items.first();
    const char d = char(direction.toLower().unicode());
    for (int i = 1; i < items.size(); ++i) {
        FrameItem *candidate = items.at(i);
        bool replace = false;
        switch (d) {
        case 'd':
            replace = choice->top() >= candidate->top();
            break;
        case 'u':
            replace = choice->bottom() <= candidate->bottom();
            break;
        case 'l':
            replace = choice->right() <= candidate->right();
            break;
        case 'r':
            replace = choice->left() >= candidate->left();
            break;
        default:
            return items.first();
        }
        if (replace)
            choice = candidate;
    }
    return choice;
}

namespace {

bool isDirection(QChar direction)
{
    return QStringLiteral("dulrDULR").contains(direction);
}

} // namespace

FrameItem *Window::itemInDirection(QChar direction, QPointF point,
                                   const QStringList &classes) const
{
    if (!isDirection(direction))
        return nullptr;
    const QRectF frame = m_frameRect;
    QRectF strip;
    switch (char(direction.toLower().unicode())) {
    case 'd':
        if (point.y() >= frame.bottom())
            return nullptr;
        strip = QRectF(QPointF(point.x() - 1, point.y()), QPointF(point.x() + 1, frame.bottom()));
        break;
    case 'u':
        if (frame.top() >= point.y())
            return nullptr;
        strip = QRectF(QPointF(point.x() - 1, frame.top()), QPointF(point.x() + 1, point.y()));
        break;
    case 'r':
        if (point.x() >= frame.right())
            return nullptr;
        strip = QRectF(QPointF(point.x(), point.y() - 1), QPointF(frame.right(), point.y() + 1));
        break;
    default:
        if (frame.left() >= point.x())
            return nullptr;
        strip = QRectF(QPointF(frame.left(), point.y() - 1), QPointF(point.x(), point.y() + 1));
        break;
    }
    return closestInScene(direction, strip, nullptr, classes);
}

FrameItem *Window::itemOfClassInDirection(QChar direction, const QRectF &rect,
                                          QGraphicsItem *asker, const QStringList &classes) const
{
    if (!isDirection(direction) || classes.isEmpty())
        return nullptr;
    const QRectF frame = m_frameRect;
    QRectF band;
    switch (char(direction.toLower().unicode())) {
    case 'd':
        band = QRectF(rect.x(), rect.bottom(), rect.width(), frame.bottom() - rect.bottom());
        break;
    case 'u':
        band = QRectF(rect.x(), frame.top(), rect.width(), rect.top() - frame.top());
        break;
    case 'r':
        band = QRectF(rect.right(), rect.y(), frame.right() - rect.right(), rect.height());
        break;
    default:
        band = QRectF(frame.left(), rect.y(), rect.left() - frame.left(), rect.height());
        break;
    }
    return closestInScene(direction, band.normalized(), asker, classes);
}

FrameItem *Window::closestInScene(QChar direction, const QRectF &band, QGraphicsItem *asker,
                                  const QStringList &classes) const
{
    // The index answers for the frame items of given classes; any item at all (no classes) and
    // what the index cannot hold are looked for in the band itself.
    FrameItem *found = nullptr;
    if (!classes.isEmpty() && !m_tearingDown &&
        m_frameIndex->closest(direction, band, asker, classes, &found))
        return found;
    QList<QGraphicsItem *> candidates;
    for (QGraphicsItem *item : items(band, Qt::IntersectsItemBoundingRect, Qt::DescendingOrder)) {
        if (item == asker)
            continue;
        FrameItem *frameItem = liveFrameItem(item);
        if (!frameItem)
            continue;
        if (!classes.isEmpty() && (tagOf(item) != QLatin1String("MVObject") ||
                                   !classes.contains(frameItem->className())))
            continue;
        candidates.append(item);
    }
    return closestInDirection(direction, candidates);
}

QList<FrameItem *> Window::collidingFrameItems(const FrameItem *item) const
{
    QList<FrameItem *> colliding;
    // A shape reaches past the bounding rectangle by the hairline it is stroked with: far less
    // than a thousandth of a millimetre.
    QList<FrameItem *> beside;
    if (item->scene() == this && !m_tearingDown &&
        m_frameIndex->near(item->sceneBoundingRect(), 0.001, item, &beside)) {
        for (FrameItem *other : std::as_const(beside)) {
            // The scene leaves hidden items out before it asks for shapes.
            if (other->isVisible() && item->collidesWithItem(other, Qt::IntersectsItemShape))
                colliding.append(other);
        }
        // In the scene's order: the top one first.
        std::sort(colliding.begin(), colliding.end(),
                  [this](FrameItem *a, FrameItem *b) { return m_frameIndex->stacksAbove(a, b); });
        return colliding;
    }
    for (QGraphicsItem *other : item->collidingItems(Qt::IntersectsItemShape)) {
        if (auto *frameItem = dynamic_cast<FrameItem *>(other))
            colliding.append(frameItem);
    }
    return colliding;
}

// --- DXF -------------------------------------------------------------------------------------

bool Window::exportDxf(const QString &fileName)
{
    MvDxf document;
    DXF_Section *entities = document.buildStandardDocument();
    if (!entities)
        return false;
    for (FrameItem *item : itemsInXmlOrder())
        item->writeDxf(entities);
    return document.write(fileName);
}

void Window::createDXF()
{
    const QString fileName = Dialogs::getSaveFileName(nullptr, QStringLiteral("Filename for DXF"),
                                                      safeFileName(m_windowID) + ".dxf",
                                                      QStringLiteral("AutoCAD DXF (*.dxf)"));
    if (fileName.isEmpty())
        return;
    // The user would take a drawing that was never written for done.
    if (!exportDxf(fileName))
        Messages::warning(nullptr, QStringLiteral("DXF Export"),
                          QStringLiteral("Cannot write the DXF file\n") + fileName);
}

// --- canvas menu and properties --------------------------------------------------------------

QMenu *Window::buildCanvasMenu(int selected, QGraphicsItem *red, QWidget *parent)
{
    auto *menu = new QMenu(parent);
    // The selection operations are the window's slots of these names.
    const auto add = [this](QMenu *to, const QString &text, const char *slot) {
        QAction *action = to->addAction(text);
        const QByteArray name(slot);
        QObject::connect(action, &QAction::triggered, this,
                         [this, name] { QMetaObject::invokeMethod(this, name.constData()); });
    };
    add(menu, QStringLiteral("Select Vertical Mullions"), "vertMullions");
    add(menu, QStringLiteral("select All Glass"), "allGlass");
    if (selected >= 1)
        add(menu, QStringLiteral("Delete Selected"), "deleteSelected");
    if (selected >= 2) {
        add(menu, QStringLiteral("Center Group Horizontally"), "centerHorizontally");
        QMenu *alignment = menu->addMenu(QStringLiteral("Alignment"));
        add(alignment, QStringLiteral("Equalize Size"), "equalizeSize");
        add(alignment, QStringLiteral("Equalize Spaces"), "equalizeSpace");
        add(alignment, QStringLiteral("Top"), "alignTops");
        add(alignment, QStringLiteral("Bottom"), "alignBottoms");
        add(alignment, QStringLiteral("Left"), "alignLefts");
        add(alignment, QStringLiteral("Right"), "alignRights");
    }
    if (selected == 2) {
        add(menu, QStringLiteral("Add Measurement"), "addMeasurement");
        add(menu, QStringLiteral("Force Distance"), "forceDistance");
    } else if (selected == 1 && red && red->isSelected()) {
        const auto *member = dynamic_cast<const FrameItem *>(red);
        if (member && member->className() == QLatin1String("VMullion"))
            add(menu, QStringLiteral("Change RunThru"), "changeRunThru");
    }
    QAction *properties = menu->addAction(QStringLiteral("Properties..."));
    QObject::connect(properties, &QAction::triggered, this, &Window::showProps);
    return menu;
}

void Window::contextMenuEvent(QGraphicsSceneContextMenuEvent *event)
{
    const int selected = int(selectedItems().size());
    QTransform transform;
    if (event->widget()) {
        if (auto *view = qobject_cast<QGraphicsView *>(event->widget()->parentWidget()))
            transform = view->transform();
    }
    if (itemAt(event->scenePos(), transform)) {
        QGraphicsScene::contextMenuEvent(event); // the item's own menu
        return;
    }
    const std::unique_ptr<QMenu> menu(buildCanvasMenu(selected, m_redItem));
    menu->exec(event->screenPos());
}

void Window::showProps()
{
    WindowName dialog(nullptr);
    dialog.loadWindow(this);
    if (Dialogs::exec(&dialog) == QDialog::Accepted)
        dialog.updateWindow();
}

// --- printing --------------------------------------------------------------------------------

namespace {

// The wait cursor for as long as it lives.
struct WaitCursor
{
    WaitCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QGuiApplication::restoreOverrideCursor(); }
    WaitCursor(const WaitCursor &) = delete;
    WaitCursor &operator=(const WaitCursor &) = delete;
};

const QFileDevice::Permissions ownerOnly =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;

// The folder of window drawings in the private directory, made for the owner alone; empty
// when there is none and none can be made.
QString drawingsFolder()
{
    const QString base = privateDirectory();
    if (base.isEmpty())
        return QString();
    const QString folder = base + QStringLiteral("/drawings");
    const QFileInfo info(folder);
    if (!info.isDir() && !QDir(base).mkdir(QStringLiteral("drawings"), ownerOnly))
        return QString();
    if (!QFile::setPermissions(folder, ownerOnly))
        return QString();
    return folder;
}

} // namespace

void Window::printWindow()
{
    QPrinter printer(QPrinter::ScreenResolution);
    printer.setPageOrientation(QPageLayout::Landscape);
    if (Dialogs::execPrint(&printer, QApplication::activeWindow()))
        printTo(&printer);
}

bool Window::printTo(QPrinter *printer)
{
    if (paintPage(printer))
        return true;
    Messages::warning(nullptr, QString(), QStringLiteral("Printing Cancelled"));
    return false;
}

std::unique_ptr<QFile> Window::printToPdf(const QPageSize &pageSize,
                                          QPageLayout::Orientation orientation)
{
    const WaitCursor waiting;
    // Only the folder's own files: a window id is the user's text, and a window named like a
    // report must not replace that report.
    const QString folder = drawingsFolder();
    if (folder.isEmpty())
        return nullptr;
    const QString path = folder + QLatin1Char('/') + safeFileName(m_windowID) + ".pdf";
    // Made in memory and written whole: the PDF writer does not say when the disk fails it.
    QByteArray pdf;
    bool painted = false;
    {
        QBuffer buffer(&pdf);
        buffer.open(QIODevice::WriteOnly);
        QPdfWriter writer(&buffer);
        // As a printer at screen resolution: the writer's own 1200 dpi would make the picture
        // an image of hundreds of megabytes.
        const QScreen *screen = QGuiApplication::primaryScreen();
        writer.setResolution(screen ? qRound(screen->logicalDotsPerInch()) : 96);
        writer.setPageSize(pageSize);
        writer.setPageOrientation(orientation);
        painted = paintPage(&writer);
    }
    QString error;
    if (!painted || pdf.isEmpty() || !writeFileChecked(path, pdf, &error, FileAccess::OwnerOnly)) {
        qCDebug(lcScene).noquote() << "no drawing of" << m_windowID << error;
        return nullptr;
    }
    return std::make_unique<QFile>(path);
}

bool Window::paintPage(QPagedPaintDevice *device)
{
    const QPageLayout layout = device->pageLayout();
    const int resolution = device->logicalDpiX();
    QRect page = layout.paintRectPixels(resolution);
    if (layout.pageSize().id() == QPageSize::Custom) {
        int width = page.width();
        int height = page.height();
        if (layout.orientation() == QPageLayout::Landscape)
            std::swap(width, height);
        const QMargins margins = layout.marginsPixels(resolution);
        page = QRect(0, 0, width - 2 * margins.left() - margins.right() - 2,
                     height - 2 * margins.top() - margins.bottom() - 2);
    }

    QPainter painter;
    if (!painter.begin(device))
        return false;
    const int pw = page.width();
    const int ph = page.height();
    const QFontMetrics metrics = painter.fontMetrics();
    const int fh = metrics.height();
    const int hy = int(ph - 3 * fh - 2);

    const QRect target(page.x(), page.y(), int(0.97 * pw), int(0.97 * (ph - 3 * fh)));
    QImage picture(target.size(), QImage::Format_RGB16);
    picture.fill(Qt::white);
    QRectF source = itemsBoundingRect();
    if (!source.isEmpty() && !picture.isNull()) {
        source.setWidth(source.width() * 1.05);
        source.setHeight(source.height() * 1.05);
        QPainter picturePainter(&picture);
        picturePainter.setRenderHint(QPainter::Antialiasing);
        render(&picturePainter, QRectF(picture.rect()), source, Qt::KeepAspectRatio);
    }

    QPen pen = painter.pen();
    pen.setWidth(3);
    painter.setPen(pen);
    painter.drawLine(0, ph - 1, pw, ph - 1);
    painter.drawLine(0, hy, pw, hy);
    painter.drawLine(1, hy, 1, ph - 1);

    const QString job = QStringLiteral("Job: ") + m_jobName;
    painter.drawText(5, ph - 5, job);
    const int w1 = metrics.horizontalAdvance(job) + 20;
    painter.drawLine(w1 + 4, hy, w1 + 4, ph - 1);

    const QString id = QStringLiteral("Window ID:   ") + m_windowID;
    painter.drawText(w1 + 10, ph - 5, id);
    const int x2 = w1 + metrics.horizontalAdvance(id) + 20;
    painter.drawLine(x2, hy, x2, ph - 1);

    const QString frames = QStringLiteral("# frames required: ") + QString::number(m_count);
    painter.drawText(x2 + 20, ph - 5, frames);
    painter.drawText(x2 + 20, ph - 8 - fh, m_series);
    const int seriesWidth = metrics.horizontalAdvance(m_series);
    const int framesWidth = metrics.horizontalAdvance(frames);
    const int x3 = x2 + (seriesWidth > framesWidth ? seriesWidth + 10 : framesWidth) + 20;
    painter.drawLine(x3, hy, x3, ph - 1);
    painter.drawLine(pw - 1, hy, pw - 1, ph - 1);

    const QString date = QDateTime::currentDateTime().toString(QStringLiteral("MM/dd/yy hh:mm"));
    const int wd = metrics.horizontalAdvance(date) + 20;
    painter.drawLine(pw - wd, hy, pw - wd, ph);
    painter.drawText(pw - wd + 10, ph - 5, date);

    painter.drawImage(target, picture);
    return painter.end();
}

// --- mouse -----------------------------------------------------------------------------------

void Window::mousePressEvent(QGraphicsSceneMouseEvent *event)
{
    QTransform transform;
    if (event->widget()) {
        if (auto *view = qobject_cast<QGraphicsView *>(event->widget()->parentWidget()))
            transform = view->transform();
    }
    if (itemAt(event->scenePos(), transform)) {
        QGraphicsScene::mousePressEvent(event);
        return;
    }
    if (event->button() != Qt::RightButton) {
        QGraphicsScene::mousePressEvent(event);
        clearItemFocus();
    }
    Q_EMIT FrameLeftSideMoved();
    Q_EMIT FrameRightSideMoved();
    Q_EMIT FrameTopSideMoved();
    Q_EMIT FrameBottomSideMoved();
}

void Window::mouseReleaseEvent(QGraphicsSceneMouseEvent *event)
{
    m_snapshotTimer->start(2000);
    QGraphicsScene::mouseReleaseEvent(event);
}
