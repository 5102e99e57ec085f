#pragma once

#include "members/Axis.h"
#include "scene/FrameItem.h"

#include <QBrush>
#include <QList>
#include <QPair>
#include <QPointer>
#include <QStringList>

#include <vector>

class Failures;
class GridLine;

// A reference point placed on a member.
struct GridPoint
{
    QString type; // one of the nine reference points, "Top Left" ... "Bottom Right"
    qreal xOffset = 0;
    qreal yOffset = 0;
};

// Base of the two framing members (HMullion, VMullion): the ends a member spans between, its
// catalogue detail, the grid lines linked to it, its grid points, the lock flag, its part
// calculation and its DXF outline. The lower end is the item at the smaller coordinate along
// the member (left of an HMullion, above a VMullion), the upper end the one at the larger.
// Geometry is written once against the member's axis: its length runs `along()`, its width
// (thickness) `across()`; the two kinds add only what is really their own.
class Mullion : public FrameItem
{
    Q_OBJECT
    Q_PROPERTY(QString detail READ detail WRITE setDetail)
    Q_PROPERTY(bool lock READ isLocked WRITE setLock)

public:
    enum { Type = MullionType };
    int type() const override { return Type; }

    Mullion(QGraphicsItem *parent, Window *window);
    ~Mullion() override;

    QString detail() const override { return m_detail; }
    bool isLocked() const { return m_lock; }
    QBrush brush() const { return m_brush; }

    // The grid lines linked to this member, in the order they were linked.
    QList<GridLine *> gridLines() const;
    bool isLinkedTo(const GridLine *line) const;
    // Drops a grid line that is going away, without calling back into it.
    void forgetGridLine(GridLine *line);
    const QList<GridPoint> &gridPoints() const { return m_gridPoints; }
    void appendGridPoint(const GridPoint &point) { m_gridPoints.append(point); }
    // The member's own dimension lines the user deleted, by name: none is made again.
    const QStringList &deletedMeasurements() const { return m_deletedMeasurements; }
    // Remembers the measurement where it is this member's own or that of one ending on it.
    void measurementDeleted(const Measurement *measurement) override;
    // The (start, end) pieces the member is cut into, refilled by findCutSizes().
    const QList<QPair<qreal, qreal>> &cutPieces() const { return m_cutPieces; }
    qreal maxStockLength() const { return m_maxStockLength; }
    QString upperConnectionSet() const { return m_upperConnectionSet; }
    QString lowerConnectionSet() const { return m_lowerConnectionSet; }
    GridLine *menuGridLine() const { return m_menuGridLine; }

    // Part calculation steps, shared with the members' parts displays; each adds what it could
    // not do to `failures`.
    void insertLengthParts(const QString &direction, FrameItem *other, Failures &failures);
    void insertSetLengthParts(const QString &direction, FrameItem *other,
                              const QString &assemblySet, Failures &failures);
    void insertCountParts(const QString &direction, FrameItem *other, Failures &failures);
    void insertJointPrep();
    void insertAnchorPrep();
    QString nameExtension(FrameItem *other) const;
    double mainPartLength(const QString &refid, const QString &partnum) const;
    double connectedLengthOffset(FrameItem *item, const QString &partnum) const;
    double maxStockSize();
    static double assemblyWidth(Window *window, const QString &partType, const QString &detail);
    // The fill style the catalogue's `brushes` table gives a detail.
    static QBrush brushForDetail(const QString &detail);

    // The axis the member's length runs along: Qt::Horizontal for x, Qt::Vertical for y.
    virtual Qt::Orientation orientation() const = 0;
    bool isHorizontal() const { return orientation() == Qt::Horizontal; }
    Axis along() const { return Axis(orientation()); }
    Axis across() const { return along().other(); }
    qreal length() const override { return along().of(rect().size()); }
    qreal width() const override { return across().of(rect().size()); }
    // The direction words of the two ends ("Right"/"Left" along x, "Down"/"Up" along y).
    QString upperDirection() const;
    QString lowerDirection() const;
    // The member's own edges along its length axis.
    qreal lengthStart() const { return along().start(this); }
    qreal lengthEnd() const { return along().end(this); }
    // Daylight span: between the crossing members connected to this one, else the member's
    // own extent.
    virtual qreal dloStart() const;
    virtual qreal dloEnd() const;
    // Limits of a move across the length axis that the connected crossing members allow.
    virtual qreal moveLimitMax(bool *found) const;
    virtual qreal moveLimitMin(bool *found) const;
    FrameItem *lowerEnd() const override { return m_lowerEnd; }
    FrameItem *upperEnd() const override { return m_upperEnd; }
    bool isMember() const override { return true; }
    Edit partFrom(FrameItem *blue) override;

    // Ends on the crossing item beside it along its length (a member, or a grid line under a
    // vertical member): its upper end when the item is after it, its lower end when before
    // (touching counts, overlapping does not); Refused when that end is taken or the item does
    // not reach across the whole member.
    Edit endOn(FrameItem *crossing);
    // Recalculates the member whenever `sender` emits `moved` (xmoved or ymoved), connected once
    // however often it is asked. Every such connection is made here.
    void followMoves(FrameItem *sender, void (FrameItem::*moved)());

    void dumpData(XmlWriter *writer) override;
    void dumpDataDom(QDomElement &element) override;
    bool processXML(const QDomElement &element) override;
    bool postProcessXML() override;
    void forgetReadElements() override;
    void writeDxf(DXF_Section *section) override;
    QStringList calcParts(Failures &failures) override;
    void loadDefaultParameters() override;
    // The place and length stored, also where both ends would span the member otherwise.
    void takeStoredPlace() override;
    void checkCollisions() override;

public Q_SLOTS:
    virtual void setLowerEnd(FrameItem *item);
    virtual void setLock(bool lock) { m_lock = lock; }
    virtual void setLock() { m_lock = !m_lock; }
    virtual void setUpperEnd(FrameItem *item);
    virtual void setWidth(qreal width);
    // A new length, kept from the lower end (or up to the upper end); none while both hold it.
    void setLength(qreal length) override;
    virtual void releaseLower() {}
    virtual void releaseUpper() {}
    virtual void setDetail(const QString &detail);
    virtual void setBrush(const QBrush &brush) { m_brush = brush; }
    // The member's automatic dimension lines (to its ends and its neighbours across).
    void createMeasurement() override;
    // Asks for a new length in the size dialog; undoable.
    virtual void setSize();
    void connect(FrameItem *item) override;
    // Joins the nearest crossing members before and after it along its length as its ends.
    bool connect() override;
    void disconnectItem(FrameItem *item) override;
    // Spans the member between its ends again (or puts it against the one it has).
    virtual void calcPos();
    virtual void addGridLine(GridLine *line);
    virtual void removeGridLine(GridLine *line);
    void gridConnect();
    void gridDisconnect();
    virtual void findCutSizes();
    // The "Change Part Type" entries: the entry's text becomes the detail.
    virtual void changePart(const QString &detail);
    void setReferencePoint();
    // Shows the member's parts in the window's parts viewer: its main part, then each end.
    void showParts() override;

protected:
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option,
               QWidget *widget) override;
    void fillContextMenu(QMenu *menu) override;
    void contextMenuEvent(QGraphicsSceneContextMenuEvent *event) override;
    void dragMoveEvent(QGraphicsSceneDragDropEvent *event) override;
    void dropEvent(QGraphicsSceneDragDropEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    void mouseMoveEvent(QGraphicsSceneMouseEvent *event) override;
    QVariant itemChange(GraphicsItemChange change, const QVariant &value) override;
    // True for a change the member places itself in: a move in a window that is not rebuilding.
    bool isPlacement(GraphicsItemChange change) const;
    // Moves the member's start, end or centre along its length to `at` (setL, setR and setXC
    // of a horizontal member, setT, setB and setYC of a vertical one).
    void placeStart(qreal at);
    void placeEnd(qreal at);
    void placeCentre(qreal at);
    // The size dialog's "lower end moves": the new length with the upper edge kept.
    virtual void sizeFromLowerEnd(qreal length) = 0;
    // Finds the menu grid line: the last GridLine whose shape meets the 100 mm square centred on
    // the scene point.
    void findMenuGridLine(QPointF scenePoint);
    // Unmarks the items last marked, then marks the frame items the rectangle would overlap
    // (ends, connected items and the member itself aside); true when there are any.
    bool markCollisions(const QRectF &proposed);
    // The end of both members' placement: marks what the proposed rectangle overlaps, announces
    // the new edges, and gives the base handling the position that stands.
    QVariant finishPlacement(GraphicsItemChange change, QPointF proposed);
    // Announces the member's geometry when its size is no longer `before` while it stands
    // where it stood (`at`): no move announced it.
    void announceResize(const QRectF &before, QPointF at);
    // An end as the XML names it: none once it is on its way out.
    static FrameItem *liveEnd(FrameItem *end);
    // The connected items not on their way out, by name (what the XML lists).
    QList<FrameItem *> liveConnected() const;
    // Connects an end's move signal to followEndMove() once.
    void followEnd(FrameItem *end);
    QList<Mullion *> crossingConnected() const;
    // The slope of an end as the member meets it: only a vertical member stands on the line of
    // a sloped end (a horizontal grid line); a horizontal member meets every end upright.
    qreal slopeOf(const FrameItem *end) const;
    // Where the start of a member standing on a sloped end lies: on the end's line.
    qreal startOnSlope(const FrameItem *end) const;
    // Reads a "GridPoints" element, or the older "GridPoint" of "type+x+y".
    void readGridPoints(const QDomElement &element);
    // Sets the ends the stored element names ("LowerEnd", "UpperEnd"); an end whose name finds
    // no item, or names the member itself, is left unset.
    void relinkEnds();
    // Called by processXML() before it reads the element's children, and then with each child:
    // keeps the end names for relinkEnds(), which then need not walk the element again (by
    // then a rebuild has read every other item). True for an end's child.
    void startReadingEnds(const QDomElement &element);
    bool readEnd(const QString &tag, const QDomElement &child);

    QList<QPointer<FrameItem>> m_collisionSet;
    bool m_inCalcPos = false;
    // A move announced by the placement; xmoved()/ymoved() follow once the position stands, so
    // followers that read this member's edges see the new ones.
    bool m_movedX = false;
    bool m_movedY = false;

    QPointer<FrameItem> m_upperEnd;
    QPointer<FrameItem> m_lowerEnd;
    QString m_upperConnectionSet;
    QString m_lowerConnectionSet;
    QList<QPointer<GridLine>> m_gridLines;
    QList<QPair<qreal, qreal>> m_cutPieces;
    qreal m_maxStockLength = 0;
    QPointer<GridLine> m_menuGridLine;
    QList<GridPoint> m_gridPoints;
    QStringList m_deletedMeasurements;
    QString m_detail;
    // The end names the last element read holds (m_endsElement), the last of each kind.
    QDomElement m_endsElement;
    QString m_lowerEndName;
    QString m_upperEndName;
    bool m_lock = false;
    QBrush m_brush;
    bool m_destroying = false;

private:
    struct Follow
    {
        const FrameItem *sender;
        bool vertical;
        QMetaObject::Connection connection;
    };
    std::vector<Follow> m_follows;
    bool m_followingEnd = false;

    // The placement of a move: within the limits of its ends, its connected and crossing
    // members and its lock.
    QVariant placement(GraphicsItemChange change, const QVariant &value);
    QVariant settleChange(GraphicsItemChange change, const QVariant &value);
    // An end moved: the member goes where its ends put it, as a read of the window puts it;
    // what it then overlaps is marked, no reason to stay behind.
    void followEndMove();
    void paintOverlongPieces(QPainter *painter);
    void paintEndMarks(QPainter *painter);

    void insertEndParts(const QString &direction, FrameItem *end, const QString &set,
                        Failures &failures);
    void insertCutLengthRows(const QString &select, const QList<QVariant> &bindings,
                             FrameItem *other, bool logLengths, Failures &failures);
};

// The arrow-key nudge shared by members and grid lines: moves the item by the window's step
// through its own position handling, then emits ymoved() and xmoved().
void nudgeItem(FrameItem *item, QKeyEvent *event);
