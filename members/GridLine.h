#pragma once

#include "members/Axis.h"
#include "scene/FrameItem.h"

#include <QFont>
#include <QPoint>

#include <functional>

class Mullion;
class QGraphicsSimpleTextItem;
struct ItemPosition;

// A labelled guide line across the whole frame, 200 mm beyond it on both sides. It is linked to
// the members it crosses: a cut line splits them into separate cut pieces, an anchor line counts
// as an anchor of each. Its gap gives it two edges that other items can follow. The line runs
// `along()` the frame; it moves, and has its gap and edges, `across()`.
class GridLine : public FrameItem
{
    Q_OBJECT
    Q_PROPERTY(qreal Angle READ angle WRITE setAngle)

public:
    enum { Type = GridLineType };
    int type() const override { return Type; }

    // Lines have one thickness whatever happened last (creation, a move, a frame change), so
    // their centre and edges never shift under the members they cut.
    static constexpr qreal thickness = 30.0;

    // Asks for a caption, starting from `text`, in a dialog at the screen point; false when
    // the user cancels.
    using CaptionAsker = std::function<bool(QPoint screenPos, QString *text)>;
    // Sets what "set Label" asks with (the program gives its text dialog); without one the
    // entry does nothing.
    static void setCaptionAsker(CaptionAsker asker);

    GridLine(QGraphicsItem *parent, Window *window);
    ~GridLine() override;

    // The way the line runs: Qt::Horizontal along x, Qt::Vertical along y.
    virtual Qt::Orientation orientation() const = 0;
    bool isHorizontal() const { return orientation() == Qt::Horizontal; }
    Axis along() const { return Axis(orientation()); }
    Axis across() const { return along().other(); }
    // The edges of the gap, either side of the line's centre across it.
    qreal gapStart() const { return across().centre(this) - m_gap / 2; }
    qreal gapEnd() const { return across().centre(this) + m_gap / 2; }
    // True for a linked member that moves with the line.
    virtual bool isJoined(const Mullion *) const { return false; }

    QString label() const { return m_label; }
    qreal gap() const { return m_gap; }
    void setGapValue(qreal gap) { m_gap = gap; }
    bool isLocked() const { return m_lock; }
    bool isCut() const { return m_cut; }
    bool isAnchor() const { return m_anchor; }
    qreal fontSize() const { return m_fontSize; }
    QGraphicsSimpleTextItem *labelItem() const { return m_labelItem; }
    QList<Mullion *> linkedMullions() const;
    bool isLinked(const Mullion *mullion) const;
    // Drops a member that is going away, without calling back into it.
    void forgetMullion(Mullion *mullion);

    virtual void setLabelText(const QString &text);

    void dumpData(XmlWriter *writer) override;
    void dumpDataDom(QDomElement &element) override;
    bool processXML(const QDomElement &element) override;
    bool postProcessXML() override;

public Q_SLOTS:
    // Moves the line to `p` across; along, it starts 200 mm before the frame.
    void placeAt(const QPointF &p);
    // Puts the gap's start or end edge at `at`.
    void setGapStart(qreal at);
    void setGapEnd(qreal at);
    void emitAll() override;
    virtual void update() {}
    virtual void setGap();
    virtual void setLabel();
    void setFontSize(qreal size);
    void setLock() { m_lock = !m_lock; }
    void setCut();
    void setAngle(qreal radians) override { m_angle = radians; }
    void setAngle() { setAngle(0); }
    void setAnchor() { m_anchor = !m_anchor; }
    void addFrameItem(Mullion *mullion);
    void removeFrameItem(Mullion *mullion);
    void connectAll();
    void deleteIt() override;
    void setupAngle();

Q_SIGNALS:
    void Moved();

protected:
    void fillContextMenu(QMenu *menu) override;
    void contextMenuEvent(QGraphicsSceneContextMenuEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;
    // Called once a member is linked, and once it is unlinked or going away.
    virtual void linked(Mullion *) {}
    virtual void unlinked(Mullion *) {}
    QVariant itemChange(GraphicsItemChange change, const QVariant &value) override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option,
               QWidget *widget) override;
    // Lays the line across the whole frame, 200 mm beyond it at both ends, and keeps it so.
    void spanFrame();
    // Called with the position a move settles on, before it is announced.
    virtual void aboutToPlace(QPointF) {}

    QPoint m_menuScreenPos;
    QString m_label = QStringLiteral("New Gridline");
    qreal m_textHeight = 0;
    QFont m_font;
    qreal m_gap = 0;
    qreal m_fontSize = 75;
    qreal m_textWidth = 0;
    QGraphicsSimpleTextItem *m_labelItem = nullptr;
    bool m_lock = false;
    bool m_cut = false;
    bool m_anchor = false;
    QList<QPointer<Mullion>> m_mullions;

private:
    // The line's edges, across, as its move or its gap announce them.
    void emitEdges(qreal start, qreal end, qreal centre);
    void paintLinks(QPainter *painter);
};
