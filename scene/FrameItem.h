#pragma once

#include "scene/FrameIndex.h"
#include "scene/ItemPosition.h"
#include "scene/ItemTypes.h"

#include <QDomElement>
#include <QGraphicsPolygonItem>
#include <QMap>
#include <QObject>
#include <QPen>
#include <QPointer>
#include <QSet>
#include <QVariant>

#include <functional>
#include <utility>

class AlterItem_Command;
class DXF_Section;
class Failures;
class Measurement;
class QDomDocument;
class QGraphicsView;
class QMenu;
class XmlWriter;
class Window;

// Base of every item drawn on a window elevation: an object with signals and slots and a
// polygon item in its window's scene. Geometry is in scene millimetres; the item's rectangle
// has its origin at (0, 0), so the scene position is its top-left corner.
class FrameItem : public QObject, public QGraphicsPolygonItem
{
    Q_OBJECT
    Q_PROPERTY(bool alarm READ alarm WRITE setAlarm RESET resetAlarm)
    Q_PROPERTY(QString componenttype READ componentType WRITE setComponentType)

public:
    enum { Type = FrameItemType };
    int type() const override { return Type; }

    FrameItem(QGraphicsItem *parent, Window *window);
    ~FrameItem() override;

    // The item's window (hides QGraphicsItem::window(), which no item here uses).
    Window *window() const { return m_window; }
    // The window's first view, or null while it has none.
    QGraphicsView *view() const;

    // The XML element's name (and the stem of generated names); kinds are told apart by type().
    QString className() const { return m_className; }
    QString componentType() const { return m_componentType; }
    bool alarm() const { return m_alarm; }
    void setAlarm(bool alarm) { m_alarm = alarm; }
    void resetAlarm() { m_alarm = false; }
    bool collisions() const { return m_collisions; }
    qreal angle() const { return m_angle; }
    qreal lineOffset() const { return m_lineOffset; }
    void setLineOffset(qreal offset) { m_lineOffset = offset; }
    // The rectangle last set with setRect (items set their geometry through it).
    QRectF rect() const { return m_rect; }
    QDomElement element() const { return m_element; }
    // The last "Position" child of the element processXML() last read (all 0 without one),
    // with the sizes of `sizes` (ItemPosition::W, H); the others are 0.
    ItemPosition readPosition(int sizes) const;
    // Why the last processXML() read nothing: the first figure at fault, as its field and its
    // text in quotes; empty when every figure was sound.
    QString readFault() const { return m_readFault; }

    const QMap<QString, QVariant> &parameters() const { return m_parameters; }
    QString parameterValue(const QString &name) const;
    void setParameterValue(const QString &name, const QVariant &value);

    // Set once deleteIt (or an undo) has scheduled the item's deletion: lookups, XML and parts
    // pass over it from then on.
    bool isScheduledForDeletion() const { return m_scheduledForDeletion; }
    // Removes the item as deleteIt does, without recording a "Delete Item" command (undo and
    // redo use it: pushing from an undo would destroy the redo side).
    void deleteInternally();
    // Runs a change of this item that the user made and, when it changed the item's XML,
    // records it as one step on the window's undo stack; true when it did.
    bool recordEdit(const std::function<void()> &edit);

    // "Up", "Down", "Left", "Right" or empty: where `other`, a horizontal or vertical member,
    // lies from this item.
    QString directionTo(const FrameItem *other) const;
    FrameItem *findConnected(const QString &direction, const FrameItem *reference) const;
    QString connectionSet(FrameItem *other, const QString &direction, int *attreference);
    QStringList detailList() const;
    // The item's part lines; what the calculation could not do is added to `failures`.
    QStringList partsList(Failures &failures);
    void insertSetCountParts(const QString &direction, FrameItem *other,
                             const QString &assemblySet, Failures &failures);

    // The context menu as a right click shows it, rebuilt on every call.
    QMenu *buildContextMenu();

    // Replaces the random numbers that generated names are made from (tests force collisions
    // with it); an empty function restores the real generator. Values are taken modulo 32768.
    static void setRandomSource(std::function<quint32()> source);
    // In the order of their names; of equal names, in the order given.
    static void sortByName(QList<FrameItem *> *items);

    virtual QString getParameter(const QString &parameter);
    virtual void dumpDom(QDomDocument &document);
    virtual void dumpXml(XmlWriter *writer);
    virtual void dumpDataDom(QDomElement &element);
    virtual void dumpData(XmlWriter *writer);
    virtual qreal right() const;
    virtual QList<FrameItem *> connectedItems() const;
    virtual qreal left() const;
    virtual qreal top() const;
    virtual qreal bottom() const;
    virtual qreal xCenter() const;
    virtual qreal yCenter() const;
    virtual qreal rectWidth() const;
    // False, with readFault() set, when a figure of the item's geometry is not sound: the
    // item then takes none of them and is to be deleted unused.
    virtual bool processXML(const QDomElement &element);
    virtual bool postProcessXML();
    // Once the item is read and linked: the elements it was read from go (they would keep the
    // document of the whole window alive as long as the item lives).
    virtual void forgetReadElements() { m_element = QDomElement(); }
    virtual QString detail() const;
    virtual qreal length() const;
    // A pane in an opening (glass, vent, door): parts and edits take panes after the members.
    virtual bool isInfill() const { return false; }
    virtual qreal width() const;
    virtual bool checkAttributeRules(int attreference, const QString &role);
    virtual void writeDxf(DXF_Section *section);
    // Replaces the neighbour held in `end` by `item`, telling both sides.
    virtual void setEnd(QPointer<FrameItem> *end, FrameItem *item);
    // Writes the item's rows into `parts`; failures are added to `failures`, not shown.
    virtual QStringList calcParts(Failures &failures);
    virtual void loadDefaultParameters();
    // A framing member's neighbours at its two ends (the lower one at the smaller coordinate
    // along it); other items have none.
    virtual FrameItem *lowerEnd() const { return nullptr; }
    virtual FrameItem *upperEnd() const { return nullptr; }
    // A connector line (from a label to an item): whether it runs to `item`, and whether one of
    // its two items is missing. Other items connect nothing.
    virtual bool linksTo(const FrameItem *) const { return false; }
    virtual bool lacksLinkEnd() const { return false; }

    // After an undo or a redo put the item back (Window::restoreItems): the place and size its
    // element gave it, as they were stored, whatever its links would make of them.
    virtual void takeStoredPlace();
    // The items whose places this one draws from (a dimension line's, a connector line's), and
    // the drawing made again from where they stand now.
    virtual QList<FrameItem *> followedItems() const { return {}; }
    virtual void followAgain() {}
    // The overlaps marked again where the item stands, without moving it.
    virtual void checkCollisions() {}
    // The user deleted a measurement of this item (members do not make one of their own again).
    virtual void measurementDeleted(const Measurement *) {}

    // The window editor's steps, asked of the red item (with the blue one where there is one).
    enum class Edit { Done, Refused, Unsupported };
    // A framing member (whose length the editor may set).
    virtual bool isMember() const { return false; }
    // "Connect Items": the blue member ends on this one, or joins this grid line.
    virtual Edit joinWith(FrameItem *) { return Edit::Unsupported; }
    // "Disconnect Items": the first end link found between the two members goes.
    virtual Edit partFrom(FrameItem *) { return Edit::Unsupported; }
    // "Change Run Through": a vertical member runs through the horizontal members it ends on;
    // the panes beside them that must find their members again are added to `infills`. False
    // when the item does not run through.
    virtual bool runThrough(QList<FrameItem *> *) { return false; }

public Q_SLOTS:
    virtual void setParameter(const QString &parameter, const QString &value);
    virtual void setRect(const QRectF &rect);
    virtual void removeParameter(const QString &parameter);
    virtual void removeAllParameters();
    virtual void removeFromDb();
    virtual void setNAME(const QString &name);
    void setNAME() { setNAME(QString()); }
    virtual bool connect();
    virtual void connect(FrameItem *item);
    virtual void disconnectItem(FrameItem *item);
    virtual void emitAll();
    virtual void setComponentType(const QString &type);
    // Members and panes take a new length along their axis; other items ignore it.
    virtual void setLength(qreal) {}
    virtual void setL(qreal x);
    virtual void setR(qreal x);
    virtual void setXC(qreal x);
    virtual void setT(qreal y);
    virtual void setB(qreal y);
    virtual void setYC(qreal y);
    virtual void setAngle(qreal radians);
    virtual void setCollisions(bool collisions);
    virtual void dumpInfo();
    virtual void forceItemChange();
    virtual void deleteIt();
    virtual void showParts();
    // The item's own dimension lines, made when it is placed or comes back (members have some).
    virtual void createMeasurement() {}
    // Those of them that a read of the window makes, where they are missing: a step ends with
    // them, so that the window read back is the window written.
    // True when one was made.
    virtual bool completeReadMeasurements() { return false; }

Q_SIGNALS:
    void newLeftPos(qreal x);
    void newRightPos(qreal x);
    void newTopPos(qreal y);
    void newBottomPos(qreal y);
    void newCenter(QPointF center);
    void newXCenter(qreal x);
    void newYCenter(qreal y);
    void xmoved();
    void ymoved();
    void removed();

protected:
    void setClassName(const QString &name) { m_className = name; }
    // True when setRect(r) would leave everything as it is: the rectangle is r to the bit and
    // the polygon is r's.
    bool hasExactRect(const QRectF &r) const;
    // The rectangle and the place the element read last gave the item, to the bit.
    void takeStoredRect();
    // setPos(p), to the bit: Qt keeps the present position when p is within its fuzzy compare
    // of it, and a place derived anew must be the one a read of the window derives.
    void setExactPos(const QPointF &p);
    QPen savedPen() const { return m_savedPen; }
    // Subclasses add their entries, then call this, which adds "Delete" and "Show Parts".
    virtual void fillContextMenu(QMenu *menu);
    // The user's Delete of the item, within its step, before anything goes.
    virtual void deletedByUser() {}
    // True when `value`, read from `text`, is a sound figure; else the fault is kept for
    // readFault() (the first one only) and the figure is not to be taken.
    bool takeFigure(const QString &field, const QString &text, double value);
    // The live items of the connected list.
    void addConnected(FrameItem *item);
    void removeConnected(FrameItem *item);

    void contextMenuEvent(QGraphicsSceneContextMenuEvent *event) override;
    void dragEnterEvent(QGraphicsSceneDragDropEvent *event) override;
    void dragLeaveEvent(QGraphicsSceneDragDropEvent *event) override;
    void dropEvent(QGraphicsSceneDragDropEvent *event) override;
    void hoverEnterEvent(QGraphicsSceneHoverEvent *event) override;
    void hoverLeaveEvent(QGraphicsSceneHoverEvent *event) override;
    void mousePressEvent(QGraphicsSceneMouseEvent *event) override;
    // The selected items move in the order they were selected (Window::dragSelected).
    void mouseMoveEvent(QGraphicsSceneMouseEvent *event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent *event) override;
    QVariant itemChange(GraphicsItemChange change, const QVariant &value) override;

    QDomElement m_element;
    QMap<QString, QVariant> m_parameters;
    qreal m_angle = 0;
    qreal m_lineOffset = 0;

    // Every move of the item by an edge or a centre (setL .. setYC) ends here.
    virtual void moveTo(qreal x, qreal y);

private Q_SLOTS:
    // Keeps the window's name index right whoever renames the item.
    void indexName(const QString &name);

private:
    // True when the polygon is exactly the one QPolygonF(r) makes.
    bool isPolygonOf(const QRectF &r) const;
    // Tells the window's index where the item now stands (or that it left the scene).
    void reindex();
    // Tells the window's measurement lanes where the item is now shown (or that it is not).
    void tellLanes();
    void retire(bool recordCommand);

    Window *m_window = nullptr;
    QList<QPointer<FrameItem>> m_connected;
    // Every address in m_connected (and some of items gone since): one not in it is not listed.
    QSet<const FrameItem *> m_everConnected;
    QMenu *m_menu = nullptr;
    bool m_collisions = false;
    QString m_componentType;
    QString m_className = QStringLiteral("FrameItem");
    // From a press to its release: the window's change, this item's and the other selected
    // items' that a drag moves with it and everything that follows them.
    AlterItem_Command *m_pendingAlter = nullptr;
    bool m_alarm = false;
    bool m_scheduledForDeletion = false;
    QPen m_savedPen;
    QRectF m_rect;
    ItemPosition m_readPosition;
    QString m_readFault;
    QString m_indexedName; // the name the window's name index holds for the item
    QRectF m_laneExtent;   // where the measurement lanes last learnt the item is shown
    FrameIndex::Entry *m_indexEntry = nullptr; // the window's index's own, set and cleared by it
    friend class FrameIndex;
};

// Pens that show an item's selection state.
QPen redPen();
QPen bluePen();
QPen greenPen();
QPen blackPen();
