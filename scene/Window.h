#pragma once

#include "scene/SelectionOrder.h"

#include <QByteArray>
#include <QDomElement>
#include <QGraphicsScene>
#include <QHash>
#include <QList>
#include <QPageLayout>
#include <QPointer>
#include <QRectF>
#include <QSet>
#include <QStringList>
#include <QUndoStack>
#include <QVarLengthArray>
#include <QVariant>

#include <functional>
#include <memory>
#include <utility>

class ElevationView;
class Failures;
class FrameIndex;
class FrameItem;
class Measurement;
class MeasurementChains;
class PartsView;
class QFile;
class QMenu;
class QPageSize;
class QPagedPaintDevice;
class QPrinter;
class QDomDocument;
class QTimer;
class QWidget;
class XmlWriter;

// The document model of one window elevation: a scene of FrameItems with the window's
// attributes, its frame rectangle, its undo stack and a stack of compressed XML snapshots from
// which the scene can be rebuilt.
class Window : public QGraphicsScene
{
    Q_OBJECT
    Q_PROPERTY(QString WindowID READ windowID WRITE setWindowID)
    Q_PROPERTY(QString notes READ notes WRITE setNotes)
    Q_PROPERTY(double step READ step WRITE setStepSize)
    Q_PROPERTY(QString series READ series WRITE setSeriesName)
    Q_PROPERTY(bool metric READ isMetric WRITE setMetric)
    Q_PROPERTY(bool vapour READ vapour WRITE setVapour)
    Q_PROPERTY(bool inner READ inner WRITE setInner)
    Q_PROPERTY(bool rain READ rain WRITE setRain)
    Q_PROPERTY(bool pvcFiller READ pvcFiller WRITE setPvcFiller)

public:
    explicit Window(QObject *parent = nullptr);
    ~Window() override;

    QString windowID() const { return m_windowID; }
    QString series() const { return m_series; }
    QString supplier() const { return m_supplier; }
    QString notes() const { return m_notes; }
    QString jobName() const { return m_jobName; }
    int jobId() const { return m_jobId; }
    void setJobID(int id) { m_jobId = id; }
    int count() const { return m_count; }
    qreal fontSize() const { return m_fontSize; }
    bool isMetric() const { return m_metric; }
    qreal step() const { return m_step; }
    QRectF frameRect() const { return m_frameRect; }
    QList<FrameItem *> frameMembers() const;
    QGraphicsItem *redItem() const { return m_redItem; }
    // The selected items in the order the user selected them (the red one first).
    QList<QGraphicsItem *> selectedInOrder() const { return m_selection.ordered(selectedItems()); }
    void noteSelected(const QGraphicsItem *item, bool selected)
    {
        m_selection.noteSelected(item, selected);
    }
    // A drag's move: every selected movable item (and `pressed`) by the mouse's offset since
    // the press, in the order they were selected.
    void dragSelected(QGraphicsItem *pressed, QGraphicsSceneMouseEvent *event);
    QUndoStack *undoStack() { return &m_undoStack; }
    // The view that shows the window, or null.
    ElevationView *elevation() const;
    bool vapour() const { return m_vapour; }
    bool inner() const { return m_inner; }
    bool rain() const { return m_rain; }
    bool pvcFiller() const { return m_pvcFiller; }
    bool reloading() const { return m_reloading; }
    // One parts viewer for all items, made by the first that shows its parts; the window owns
    // it (it has no parent, being a top-level window of its own).
    PartsView *partsView() const;
    void setPartsView(PartsView *view);

    // The Window element with one ITEM element per item, in ascending object-name order.
    virtual void dumpXml(XmlWriter *writer);
    virtual QString toXml(bool all = true);
    // The Window element's attributes, names and values in the order dumpXml() writes them.
    QList<std::pair<QString, QString>> xmlAttributes() const;
    // Items in the order XML lists them: FrameItems by ascending object name.
    QList<FrameItem *> itemsInXmlOrder() const;
    // Each item's ITEM element, in that order, as toXml() writes it (the measurements' lanes
    // laid out first), one after the other in `text`: the item and where its element stands.
    struct ItemText
    {
        FrameItem *item;
        qsizetype start;
        qsizetype size;
    };
    QList<ItemText> itemTexts(QString *text);

    // Takes the window attributes that the job file keeps on its Window element (id, series,
    // options, frame count, notes); pullState() reads the rest.
    void readJobAttributes(const QDomElement &windowElement);
    // Of those, the ones the user edits: the options, the frame count and the notes.
    void readOptions(const QDomElement &windowElement);

    // The parts report of every item: the members and other items first, then the panes, the
    // doors last; each item also writes its rows into `parts`. What the items could not do is
    // shown after, a warning box each, in the order met. One run of statements: a statement
    // stopped at the time limit stops the rest and is one box.
    QStringList partsList();
    // The same, with what the items could not do added to `failures`, in a run of the caller's.
    QStringList partsList(Failures &failures);

    // Lookups by name and direction; items scheduled for deletion are never found.
    bool nameExists(const QString &name) const;
    // The item of that name (the first made, when a file holds two); null when there is none.
    FrameItem *findItem(const QString &name) const;
    // The item of that name the scene lists first, as findItemByName(name, items()) finds it:
    // of two, the one on top (the higher z, else the one added later); null when none is in
    // the scene.
    FrameItem *topItemNamed(const QString &name) const;
    // Keeps the name index: called when an item's name changes (an empty name: unindexed).
    void renameItem(FrameItem *item, const QString &oldName, const QString &newName);
    FrameItem *closestInDirection(QChar direction, const QList<QGraphicsItem *> &candidates) const;
    // The nearest item in the direction of one of `types` (type() numbers; none: any item).
    FrameItem *itemInDirection(QChar direction, QPointF point, const QList<int> &types) const;
    // The nearest member of one of `types` beyond `rect` (no types: none).
    FrameItem *itemOfClassInDirection(QChar direction, const QRectF &rect, QGraphicsItem *asker,
                                      const QList<int> &types) const;
    // The frame items whose shapes meet `item`'s, as item->collidingItems(Qt::IntersectsItemShape)
    // lists them (the other items left out), asking shapes only of the items beside it.
    QList<FrameItem *> collidingFrameItems(const FrameItem *item) const;
    // Where the frame items stand, for the lookups above; the items keep it.
    FrameIndex &frameIndex() { return *m_frameIndex; }
    // The area View All shows: the scene's rectangle, fixed to it so that the view centres on
    // what it fits, then growing to take in every item that goes beyond it (as the scene's own
    // does); a null area gives the scene its own rectangle again.
    void setShownArea(const QRectF &area);
    // Called by an item whose place or shape changed.
    void takeIn(const QGraphicsItem *item);

    // Sets the dialog that the canvas menu's window properties entry opens (the program gives
    // its window-name dialog); without one the entry does nothing.
    static void setPropertiesDialog(std::function<void(Window *window)> show);

    // The compressed snapshots, oldest first.
    QList<QByteArray> snapshots() const { return m_snapshots; }
    static QByteArray compressSnapshot(const QString &xml);
    static QString decompressSnapshot(const QByteArray &snapshot);

    // Writes the window as a DXF drawing; false, with the writer's reason when `reason` is
    // given, when the file cannot be written.
    bool exportDxf(const QString &fileName, QString *reason = nullptr);

    // The menu of the empty canvas for `selected` selected items of which `red` is the red
    // one, new on each call (the caller owns it).
    QMenu *buildCanvasMenu(int selected, QGraphicsItem *red, QWidget *parent = nullptr);

    // The elevation with its title block on one page of the printer; false when the printer
    // cannot be painted on (printWindow() then shows "Printing Cancelled").
    bool printTo(QPrinter *printer);
    // The elevation with its title block as the file drawings/<id>.pdf in the private
    // directory, replacing an older one; null, and no box, when it was not written (`reason`
    // then says why). The caller owns the file object.
    std::unique_ptr<QFile> printToPdf(const QPageSize &pageSize,
                                      QPageLayout::Orientation orientation,
                                      QString *reason = nullptr);

    // Set while the destructor deletes the items: they must not call back into the window.
    bool isTearingDown() const { return m_tearingDown; }
    // Every item is going (the window closes or is read anew): what an item would undo of its
    // links to others as it goes, the others' going undoes too.
    bool isDeletingAllItems() const { return m_deletingAll; }
    // Called by an item's destructor: drops every pointer the window holds to it.
    void forgetItem(FrameItem *item);
    // Called as a member leaves the window (deleted, undone or destroyed): the frame is worked
    // out again without it when it held one of the frame's sides.
    void removeFrameMember(FrameItem *member);

    // Rebuilds the items from window XML as pullState() does, without touching the snapshots;
    // measurements already in the text are all there is (members add none of their own).
    // False, and nothing changed, when the text does not parse.
    bool rebuildFrom(const QString &xml);
    void rebuildFrom(const QDomDocument &document);
    // One item of a restore: the item as it stands (null: there is none) and the class element
    // of the state it is to take (null: the item goes).
    struct ItemRestore
    {
        FrameItem *item = nullptr;
        QDomElement element;
    };
    // Puts the items into the states given, the items not given staying as they are; an item
    // that stays keeps its address. `exact`: the states are ones a step stored, and the items
    // take them to the bit, no placement rule deriving their places again; else the items
    // follow their links from them.
    void restoreItems(const QList<ItemRestore> &restores, bool exact);
    // Takes what a step may change of the Window element's attributes: the text size, the units,
    // the series, the options, the frame count and the notes.
    void restoreAttributes(const QDomElement &windowElement);
    // True while rebuildFrom() or restoreItems() runs.
    bool isRestoring() const { return m_restoring; }
    // The items the last rebuild left out because a figure of theirs no window holds, a line
    // each naming the item and the figure; taking them empties the list.
    QStringList takeLeftOutItems() { return std::exchange(m_leftOut, {}); }

    // Measurements: the horizontal and the vertical ones (those on their way out skipped), those
    // of one item, and the one between two items and sides (either pair first).
    QList<Measurement *> measurements() const;
    QList<Measurement *> vMeasurements() const;
    QList<Measurement *> measurementsOf(const FrameItem *item) const;
    Measurement *findMeasurement(FrameItem *a, const QString &sideA, FrameItem *b,
                                 const QString &sideB) const;
    Measurement *findVMeasurement(FrameItem *a, const QString &sideA, FrameItem *b,
                                  const QString &sideB) const;
    // Called by a measurement once it is bound to its items.
    void registerMeasurement(Measurement *measurement);
    // Places a measurement that recalculated in its chain and marks its side for restacking.
    void arrangeMeasurements(Measurement *measurement);
    void releaseMeasurement(Measurement *measurement);
    // The shown measurement of the chain a measurement is in (itself when it heads one), and
    // the ones a head hides.
    Measurement *measurementHead(const Measurement *measurement) const;
    QList<Measurement *> measurementSlaves(const Measurement *head) const;
    // Lays out the lanes of the measurements now instead of on return to the event loop.
    void restackMeasurements();
    // Lays out every side's lanes again, around all that stands there now, as a read of the
    // window lays them out.
    void relayMeasurements();
    // The side's lanes (Measurement::Side) are laid out again before the text is written.
    void markMeasurementSide(int side);
    // While measurements are held (HeldMeasurements), one that would recalculate is noted
    // instead (true) and recalculates once when the hold ends.
    void holdMeasurements();
    void letGoOfMeasurements();
    bool deferMeasurement(Measurement *measurement);
    bool measurementsHeld() const;
    // Called by an item shown elsewhere than before (`before`, `after` in scene coordinates,
    // null where it is not shown): the lanes it meets are laid out again.
    void laneObstacleMoved(const FrameItem *item, const QRectF &before, const QRectF &after);

    // Answers items may keep while the window rebuilds itself (catalogue lookups that every
    // item of one detail would otherwise repeat); empty outside a rebuild.
    QHash<QString, QVariant> &reloadAnswers() { return m_reloadAnswers; }

public Q_SLOTS:
    void setWindowID(const QString &id) { m_windowID = id; }
    void setJobName(const QString &name) { m_jobName = name; }
    void setElevation(ElevationView *view);
    void setReloading(bool reloading);
    void setStepSize(qreal step) { m_step = step; }
    void setSeriesName(const QString &series);
    void setNotes(const QString &notes) { m_notes = notes; }
    void clearAlarms() {}
    void MainSelect(QGraphicsItem *item);
    void setMetric(bool metric);
    void setFrameRect(FrameItem *member);
    void pushUndo(const QString &xml);
    void setCount(int count);
    // The frame count as the user sets it: one step on the undo stack.
    void changeCount(int count);
    void pushUndo(bool all);
    void pushUndo() { pushUndo(true); }
    void pullState();
    void processElement(const QDomElement &element);
    void checkItems();
    void setSupplier();
    bool dragging() const { return m_dragging; }
    void setDragging(bool dragging) { m_dragging = dragging; }
    void setVapour(bool on) { m_vapour = on; }
    void setInner(bool on) { m_inner = on; }
    void setRain(bool on) { m_rain = on; }
    void setPvcFiller(bool on) { m_pvcFiller = on; }
    void saveAll() {}
    // The text size of the items' texts, told to the items; no step of its own.
    void setTextSize(qreal size);
    // Each one step on the undo stack.
    void increaseFontSize();
    void decreaseFontSize();
    // The print dialog, then the page on the printer chosen.
    void printWindow();
    // Asks for a file name and writes the window there as a DXF drawing.
    void createDXF();

    // Operations on the selection: the red item and the blue ones. Each that changes the window
    // is one step on the undo stack.
    void alignTops();
    void alignBottoms();
    void alignLefts();
    void alignRights();
    void equalizeSize();
    void equalizeSpace();
    void addMeasurement();
    void forceDistance();
    void vertMullions();
    void allGlass();
    void setSlaveMeasureTB(Measurement *head, bool alternative);
    void deleteSelected();
    void connect2Items();
    void alignMeasurements();
    void disconnect2Items();
    void changeRunThru();
    void centerHorizontally();

Q_SIGNALS:
    void FrameTopSideMoved();
    void FrameBottomSideMoved();
    void FrameLeftSideMoved();
    void FrameRightSideMoved();
    void setFontSize(qreal size);
    void countChanged(int count);

protected:
    void mousePressEvent(QGraphicsSceneMouseEvent *event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent *event) override;
    void contextMenuEvent(QGraphicsSceneContextMenuEvent *event) override;

private Q_SLOTS:
    // The window-name dialog for this window's options and notes.
    void showProps();

private:
    // Draws the page; false when the device cannot be painted on.
    bool paintPage(QPagedPaintDevice *device);
    void deleteAllItems();
    void clearItemFocus();
    struct Extent
    {
        qreal left = 0;
        qreal top = 0;
        qreal right = 0;
        qreal bottom = 0;
    };
    static Extent extentOf(const FrameItem *member);
    void updateFrameRect(FrameItem *start);
    bool moveWithinFrame(FrameItem *member);
    bool holdsASide(const Extent &extent) const;
    void applyFrameEdges(const Extent &edges);
    void rebuild(const QDomDocument &document);
    FrameItem *closestInScene(QChar direction, const QRectF &band, QGraphicsItem *asker,
                              const QList<int> &types) const;

    QRectF m_frameRect;
    QList<QPointer<FrameItem>> m_frameMembers;
    QSet<FrameItem *> m_frameMemberSet;
    bool m_frameRectStale = false;
    // Each member's extent when the frame was last worked out, and the frame's edges.
    QHash<const FrameItem *, Extent> m_extents;
    Extent m_frameEdges;
    // The items by name, each name's in the order they took it. An item leaves as it goes
    // (forgetItem()), so the pointers stand; the whole index goes when the window does.
    QHash<QString, QVarLengthArray<FrameItem *, 1>> m_names;
    QHash<QString, QVariant> m_reloadAnswers;
    QUndoStack m_undoStack;
    bool m_reloading = false;
    bool m_dragging = false;
    bool m_tearingDown = false;
    bool m_deletingAll = false;
    QString m_supplier;
    QString m_jobName;
    QPointer<ElevationView> m_elevation;
    QString m_windowID;
    qreal m_step = 0.79375;
    QTimer *m_snapshotTimer = nullptr;
    QString m_series;
    QGraphicsItem *m_redItem = nullptr;
    SelectionOrder m_selection;
    // Where the items a drag moves stood at its press.
    QHash<QGraphicsItem *, QPointF> m_dragStarts;
    bool m_metric = false;
    int m_jobId = 0;
    qreal m_fontSize = 75.0;
    int m_count = 1;
    QList<QByteArray> m_snapshots;
    bool m_vapour = false;
    bool m_inner = false;
    bool m_rain = false;
    bool m_pvcFiller = false;
    QString m_notes;
    QPointer<PartsView> m_partsView;
    std::unique_ptr<MeasurementChains> m_chains;
    std::unique_ptr<FrameIndex> m_frameIndex;
    bool m_restoring = false;
    bool m_showsArea = false;
    QStringList m_leftOut;
};

// The first FrameItem of `items` named `name` (items scheduled for deletion are passed over).
FrameItem *findItemByName(const QString &name, const QList<QGraphicsItem *> &items);
