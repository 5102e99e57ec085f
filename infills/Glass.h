#pragma once

#include "scene/FrameItem.h"

#include <QFont>
#include <QList>
#include <QPointer>

#include <functional>

class Failures;
class PreparedQuery;

// A glass or panel pane filling the daylight opening between two horizontal members (above and
// below) and two vertical ones (left and right). It follows its four neighbours, shows the job's
// label for its detail (or the detail), marks what it overlaps, and computes its glass sizes
// and infill parts from the catalogue. Vents and doors are kinds of pane.
class Glass : public FrameItem
{
    Q_OBJECT
public:
    enum { Type = GlassType };
    int type() const override { return Type; }

    Glass(QGraphicsItem *parent, Window *window);
    ~Glass() override;

    bool isInfill() const override { return true; }

    FrameItem *topItem() const { return m_topItem; }
    FrameItem *bottomItem() const { return m_bottomItem; }
    FrameItem *leftItem() const { return m_leftItem; }
    FrameItem *rightItem() const { return m_rightItem; }
    QString label() const { return m_label; }
    qreal fontSize() const { return m_fontSize; }
    QFont labelFont() const { return m_labelFont; }
    qreal labelHeight() const { return m_labelHeight; }
    // The text the pane shows: its label, else its detail.
    QString caption() const;
    // The items the last position change found overlapping the pane (and marked).
    QList<FrameItem *> collisionItems() const;

    void dumpData(XmlWriter *writer) override;
    void dumpDataDom(QDomElement &element) override;
    bool processXML(const QDomElement &element) override;
    bool postProcessXML() override;
    // The place and size stored, also where the neighbours would make the pane fill its opening.
    void takeStoredPlace() override;
    void checkCollisions() override { markCollisions(); }
    QString detail() const override { return m_detail; }
    qreal length() const override { return rect().height(); }
    qreal width() const override { return rect().width(); }
    void writeDxf(DXF_Section *section) override;
    QStringList calcParts(Failures &failures) override;

    // The part calculation's steps add what they could not do to `failures`.
    // Sized rows of the infill's own 'Length' assembly parts. The part calculation does not
    // use them.
    virtual void calcGlassParts(const QString &unused, Failures &failures);
    // One sized row per member of the infill's main assembly set.
    virtual void calcAssemblyParts(const QString &unused, Failures &failures);
    // The detail that the catalogue's exceptions give the infill in its surroundings, or "".
    virtual QString partsDetail();
    // How far the part reaches beyond the pane toward the neighbour, in millimetres.
    virtual double getOffset(FrameItem *neighbour, const QString &direction,
                             const QString &partnum);

    // The catalogue part inserters of infills: the parts toward one neighbour.
    // The 'Length' assembly rows; true when there is one, the query then before its first row.
    bool offsetPartsQuery(PreparedQuery &query, const QString &series, const QString &component,
                          const QString &joiningComponent, const QString &direction,
                          const QString &detail, const QString &joiningDetail);
    QString nameExtension(FrameItem *neighbour) const;
    // The exception's new name, "" without one, "Error" when the lookup fails.
    QString exceptionName(const QString &detail, const QString &joiningComponent,
                          const QString &joiningDetail, const QString &direction,
                          const QString &adjacentComponent, const QString &adjacentDetail) const;
    void insertCountParts(const QString &direction, FrameItem *neighbour, Failures &failures);
    void insertOffsetParts(const QString &direction, FrameItem *neighbour, Failures &failures);
    // Part number, length text and supplier of each 'Connected/Length' member of the set.
    QStringList connectedLengthParts(FrameItem *neighbour, const QString &assemblySet,
                                     Failures &failures);
    void insertDloOffsetParts(const QString &direction, FrameItem *neighbour,
                              const QString &assemblySet, Failures &failures);

    // What the elevation view's item creation does for a glass or vent type ("Glass", "Vent",
    // a palette name or a class name): a new pane of that kind at the point, connected, given
    // the detail and, for glass, selected. Null (nothing left behind) when the kind is unknown
    // or the pane did not find all four neighbours. A positive "InitialVSize" parameter of the
    // detail moves the lower neighbour to make the opening that high.
    // `movedMember`, when given, tells whether "InitialVSize" moved the lower neighbour.
    static Glass *createInOpening(Window *window, const QString &type, const QString &detail,
                                  QPointF scenePos, bool *movedMember = nullptr);
    // createInOpening as a drop does it: the new pane then gets a snapshot and its own
    // "Add Item" command; one that moved a member is one window-XML step instead, so that
    // Undo puts the member back too.
    static Glass *addToOpening(Window *window, const QString &type, const QString &detail,
                               QPointF scenePos);
    // The drop test of the glass and vent palettes ("Glass", "Vents"): accepted when that kind
    // exists, nothing lies at the point, and the point is in an opening closed by two vertical
    // and two horizontal members joined at all four corners.
    static bool acceptsDropAt(Window *window, const QString &palette, QPointF scenePos);

    // Where panes find the job's glass types ("<detail>::<label>" each) that give a detail its
    // label; the job sets it, so that panes need not know the job.
    using GlassTypesSource = std::function<QStringList()>;
    static void setGlassTypesSource(GlassTypesSource source);

    using FrameItem::connect;

public Q_SLOTS:
    void setLength(qreal length) override;
    virtual void setWidth(qreal width);
    bool connect() override;
    virtual void setDetail(const QString &detail);
    // Takes its detail's label from the job's glass types again, as setDetail does: a palette
    // gave the detail a new one.
    virtual void relabel();
    virtual void calcPos();
    void setFontSize(qreal size);
    void showParts() override;
    virtual void fitLabelFont();
    // The largest caption font, two points at a time down to 10, in which the widest of the
    // lines fits the pane's width.
    void fitLabelFontTo(const QStringList &lines);

protected Q_SLOTS:
    // Fills the empty openings of the pane's row, rightwards, then leftwards.
    virtual void addRow();

protected:
    // Add Row, as one step: each pane made is given to `made` (when set) as it is made.
    void fillRow(const std::function<void(Glass *)> &made);
    // A pane fills an opening closed below by a member; a door stands on the floor instead.
    virtual bool takesBottomNeighbour() const { return true; }
    // True when the pane's members set its place and size (calcPos follows them).
    virtual bool placedByNeighbours() const;
    // Follows the neighbours' moves and fills the opening, on a drop and on a read alike; true
    // when all four are set.
    virtual bool followNeighbours();
    // A pane its members place stays where they put it: an Align or a spacing of it moves
    // nothing. A pane without them moves as any item.
    void moveTo(qreal x, qreal y) override;
    // Announces the pane's place and size when they are not those of `before` (its scene
    // rectangle).
    void announceChange(const QRectF &before);
    // The horizontal member nearest below the pane, as it stands; null when there is none.
    FrameItem *memberBelow() const;

    // What a sized row adds to the pane's size toward each of its four neighbours.
    struct SizingOffsets
    {
        double top = 0;
        double bottom = 0;
        double left = 0;
        double right = 0;
    };
    SizingOffsets sizingOffsets(const QString &partnum);
    // The sized rows' name extension: top, bottom, right, then left.
    QString sizedNameExtension() const;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option,
               QWidget *widget) override;
    void fillContextMenu(QMenu *menu) override;
    QVariant itemChange(GraphicsItemChange change, const QVariant &value) override;

    // The joining component toward a neighbour: "Main Part" toward the item itself.
    QString joiningComponent(const FrameItem *neighbour) const;
    // partsDetail, else the detail.
    QString effectivePartsDetail();
    // The connection parts toward one neighbour (its connection set's, else the defaults).
    void insertConnectionParts(const QString &direction, FrameItem *neighbour, Failures &failures);
    // The main set's counted and per-foot parts.
    void insertMainSetParts(Failures &failures);

    QPointer<FrameItem> m_topItem;
    QPointer<FrameItem> m_bottomItem;
    QPointer<FrameItem> m_leftItem;
    QPointer<FrameItem> m_rightItem;
    QFont m_labelFont;
    qreal m_labelHeight = 0;
    QString m_detail;
    QString m_label;
    qreal m_fontSize = 75;

private:
    // One side of the opening: the direction it lies in, the kind of member that closes it,
    // the neighbour that holds it and the element naming it in the window XML.
    struct Side
    {
        char direction;
        int type;
        QPointer<FrameItem> Glass::*slot;
        const char *tag;
    };
    // Bottom, top, left, right.
    static const Side *sides();
    // True when `member` closes the pane's opening on that side: a member of the side's kind
    // whose facing edge stands at the pane's edge.
    bool bounds(const Side &side, const FrameItem *member) const;
    // The nearest member of the side's kind beyond the pane, as the pane stands.
    FrameItem *neighbourByPlace(const Side &side) const;
    void setNeighbour(const Side &side, FrameItem *member);
    // The neighbours a file names (bottom, top, left, right; null where none is named) where
    // they bound the pane, the others found by place: the rule of a read. The pane's neighbours
    // live are ones that bound it (it stands in their opening), so a pane read back has the
    // neighbours it was written with.
    void relink(FrameItem *const named[4]);

    // The label of `detail` in the job's glass types, when it has one there.
    void readLabel(const QString &detail);
    void markCollisions();
    // Leaves the neighbours' lists and stops following them; the links stay for the XML that
    // the removal records.
    void releaseNeighbours();
    void walkRow(bool rightwards, const std::function<void(Glass *)> &made);
    void writeSizedRows(PreparedQuery &members, const QString &extension, Failures &failures);
    // One row per offset part of the result (columns as PartRow::fromResult, offset in 1), the
    // pane's size along the direction plus the offset; false when an insert failed.
    bool insertOffsetRows(PreparedQuery &offsets, const QString &direction, Failures &failures);
    QString exceptionLookup(const QString &detail, const QString &joiningComponent,
                            const QString &joiningDetail, const QString &direction,
                            const QString &adjacentComponent, const QString &adjacentDetail,
                            bool *failed) const;

    QList<QPointer<FrameItem>> m_collisionSet;
};
