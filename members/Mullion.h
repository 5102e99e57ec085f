#pragma once

#include "scene/FrameItem.h"

#include <QBrush>
#include <QList>
#include <QPair>
#include <QPointer>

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

    // The direction words of the two ends ("Right"/"Left" along x, "Down"/"Up" along y).
    virtual QString upperDirection() const = 0;
    virtual QString lowerDirection() const = 0;
    // True for a member whose length runs along x.
    virtual bool isHorizontal() const = 0;
    // The member's own edges along its length axis, and across it.
    qreal lengthStart() const { return isHorizontal() ? left() : top(); }
    qreal lengthEnd() const { return isHorizontal() ? right() : bottom(); }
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

    // Recalculates the member whenever `sender` emits `moved` (xmoved or ymoved), connected once
    // however often it is asked. Every such connection is made here.
    void followMoves(FrameItem *sender, void (FrameItem::*moved)());

    void dumpData(XmlWriter *writer) override;
    void dumpDataDom(QDomElement &element) override;
    bool postProcessXML() override;
    void writeDxf(DXF_Section *section) override;
    QStringList calcParts(Failures &failures) override;
    void loadDefaultParameters() override;

public Q_SLOTS:
    virtual void setLowerEnd(FrameItem *item);
    virtual void setLock(bool lock) { m_lock = lock; }
    virtual void setLock() { m_lock = !m_lock; }
    virtual void setUpperEnd(FrameItem *item);
    virtual void setWidth(qreal width) = 0;
    void setLength(qreal length) override = 0;
    virtual void releaseLower() {}
    virtual void releaseUpper() {}
    virtual void setDetail(const QString &detail);
    virtual void setBrush(const QBrush &brush) { m_brush = brush; }
    // The member's automatic dimension lines (to its ends and its neighbours across).
    void createMeasurement() override;
    virtual void setSize() = 0;
    void connect(FrameItem *item) override;
    bool connect() override { return FrameItem::connect(); }
    void disconnectItem(FrameItem *item) override;
    virtual void calcPos() {}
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
    // Finds the menu grid line: the last GridLine whose shape meets the 100 mm square centred on
    // the scene point.
    void findMenuGridLine(QPointF scenePoint);
    // Unmarks the items last marked, then marks the frame items the rectangle would overlap
    // (ends, connected items and the member itself aside); true when there are any.
    bool markCollisions(const QRectF &proposed);
    // The end of both members' placement: marks what the proposed rectangle overlaps, announces
    // the new edges, and gives the base handling the position that stands.
    QVariant finishPlacement(GraphicsItemChange change, QPointF proposed);
    // An end as the XML names it: none once it is on its way out.
    static FrameItem *liveEnd(FrameItem *end);
    // The connected items not on their way out, by name (what the XML lists).
    QList<FrameItem *> liveConnected() const;
    // Connects an end's move signal to calcPos() once.
    void followEnd(FrameItem *end);
    QList<Mullion *> crossingConnected() const;
    // Reads a "GridPoints" element, or the older "GridPoint" of "type+x+y".
    void readGridPoints(const QDomElement &element);
    // Sets the ends the stored element names ("LowerEnd", "UpperEnd"); an end whose name finds
    // no item, or names the member itself, is left unset.
    void relinkEnds();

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
    QString m_detail;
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

    void insertEndParts(const QString &direction, FrameItem *end, const QString &set,
                        Failures &failures);
    void insertCutLengthRows(const QString &select, const QList<QVariant> &bindings,
                             FrameItem *other, bool logLengths, Failures &failures);
};

// The arrow-key nudge shared by members and grid lines: moves the item by the window's step
// through its own position handling, then emits ymoved() and xmoved().
void nudgeItem(FrameItem *item, QKeyEvent *event);
