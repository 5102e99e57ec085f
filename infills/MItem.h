#pragma once

#include "scene/FrameItem.h"

#include <QPointer>

#include <algorithm>
#include <functional>

class QFont;

// A horizontal dimension line: the distance between one side (or the centre) of one item and
// one side (or the centre) of another, shown in lanes below the frame or, on its alternative
// side, above it. It follows both items. VMItem is its vertical twin (lanes right and left of
// the frame). The window keeps every measurement in its lists and chains measurements that
// span the same extent, so that only one of them shows.
class MItem : public FrameItem
{
    Q_OBJECT
public:
    enum { Type = MItemType };
    int type() const override { return Type; }

    // Where a measurement stacks outside the frame.
    enum Side { Below, Above, Right, Left };

    MItem(QGraphicsItem *parent, Window *window);
    ~MItem() override;

    bool isVertical() const { return m_vertical; }
    FrameItem *firstItem() const { return m_first; }
    FrameItem *secondItem() const { return m_second; }
    QString firstLocation() const { return m_firstLocation; }
    QString secondLocation() const { return m_secondLocation; }
    bool altLocation() const { return m_altLocation; }
    Side side() const;
    qreal pos1() const { return m_pos1; }
    qreal pos2() const { return m_pos2; }
    // The measured span, smaller coordinate first.
    qreal spanStart() const { return std::min(m_pos1, m_pos2); }
    qreal spanEnd() const { return std::max(m_pos1, m_pos2); }
    QString text() const { return m_text; }
    qreal textWidth() const { return m_textWidth; }
    qreal textHeight() const { return m_textHeight; }
    // Where the item starts along its axis (x, or y for a vertical one), from its span.
    qreal spanPosition() const { return m_spanPosition; }
    bool measures(const FrameItem *item) const;
    // Moves the item to its span along its axis, keeping its lane.
    void moveAlongSpan();

    // False for a side the item never announces: a vertical grid line gives no top or bottom,
    // a horizontal one no left or right.
    static bool canMeasure(const FrameItem *item, bool vertical);
    // Binds the measurement to its two items and sides: their position signals feed it, their
    // moves and the frame sides it stacks against recalculate it, their removal takes it along.
    // Then it joins the window's list and both items announce their positions. False (and
    // nothing bound) when an item is missing or cannot be measured on this axis.
    bool bind(FrameItem *first, const QString &firstLocation, FrameItem *second,
              const QString &secondLocation);

    void dumpData(XmlWriter *writer) override;
    void dumpDataDom(QDomElement &element) override;
    bool processXML(const QDomElement &element) override;
    bool postProcessXML() override;

Q_SIGNALS:
    void Moved();

public Q_SLOTS:
    void setPos1(qreal position) { m_pos1 = position; }
    void setPos2(qreal position) { m_pos2 = position; }
    virtual void calcPos();
    void setFontSize(qreal size);
    void set1Signal(const QString &location) { m_firstLocation = location; }
    void set2Signal(const QString &location) { m_secondLocation = location; }
    virtual void setTopBottom();
    virtual void setTopBottom(bool alternative) { m_altLocation = alternative; }
    virtual void setMirrorItem(MItem *item);
    virtual void setVis() { show(); }

protected:
    MItem(QGraphicsItem *parent, Window *window, bool vertical);

    // True while the measurement may recalculate: bound into a window it has not left.
    bool isLive() const;
    QFont itemFont() const;
    int pointSize() const;
    // Text, text width and text height for a measured length.
    void measureText(qreal length);
    void setSpanPosition(qreal position) { m_spanPosition = position; }

    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option,
               QWidget *widget) override;
    void fillContextMenu(QMenu *menu) override;
    void hoverMoveEvent(QGraphicsSceneHoverEvent *event) override;
    void mousePressEvent(QGraphicsSceneMouseEvent *event) override;

private:
    friend class MeasurementChains;

    void measuredItemDestroyed();
    void leaveWindow();
    void writeFields(const std::function<void(const QString &, const QString &)> &write) const;

    bool m_vertical = false;
    qreal m_pos1 = 0;
    qreal m_pos2 = 0;
    QPointer<FrameItem> m_first;
    QPointer<FrameItem> m_second;
    QString m_firstLocation;
    QString m_secondLocation;
    bool m_altLocation = false;
    QString m_text;
    qreal m_textWidth = 0;
    qreal m_textHeight = 0;
    qreal m_fontSize = 75;
    qreal m_spanPosition = 0;
    QMetaObject::Connection m_mirror;
    QMetaObject::Connection m_frameSides[2]; // calcPos() on moves of the frame's sides
    // Out of the window's lists and chains: nothing may call back into them.
    bool m_released = false;

    // Lane bookkeeping of the window's restack.
    bool m_stacked = false; // the position is a lane of m_stackedSide
    Side m_stackedSide = Below;
    quint64 m_restackRound = 0;
};
