#pragma once

#include "scene/FrameItem.h"

#include <QColor>
#include <QPointer>

// A connector line from a label to another item: it runs between the two items' centres and
// follows both; it goes when either of them goes.
class LineItem : public FrameItem
{
    Q_OBJECT
    Q_PROPERTY(QColor Color READ color WRITE setColor)
    Q_PROPERTY(int LineWidth READ lineWidth WRITE setLineWidth)
    Q_PROPERTY(bool ArrowTip READ arrowTip WRITE setArrow)
    Q_PROPERTY(Position linePos READ linePosition WRITE setLinePosition)

public:
    enum { Type = LineItemType };
    int type() const override { return Type; }

    // Where the line attaches; nothing reads it yet.
    enum Position { Centre, Edge };
    Q_ENUM(Position)

    LineItem(QGraphicsItem *parent, Window *window);
    ~LineItem() override;

    FrameItem *startItem() const { return m_start; }
    FrameItem *endItem() const { return m_end; }
    QColor color() const { return m_color; }
    int lineWidth() const { return m_lineWidth; }
    bool arrowTip() const { return m_arrowTip; }
    Position linePosition() const { return m_linePos; }
    bool linksTo(const FrameItem *item) const override { return m_start == item || m_end == item; }
    QList<FrameItem *> followedItems() const override { return {m_start, m_end}; }
    void followAgain() override { setPosition(); }
    bool lacksLinkEnd() const override { return !m_start || !m_end; }

    void dumpDataDom(QDomElement &element) override;
    void dumpData(XmlWriter *writer) override;
    bool postProcessXML() override;
    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option,
               QWidget *widget) override;

public Q_SLOTS:
    void setColor(const QColor &color) { m_color = color; }
    void setLineWidth(int width) { m_lineWidth = width; }
    void setArrow(bool arrow) { m_arrowTip = arrow; }
    void setArrow() { m_arrowTip = true; }
    // Between the two items' centres, in scene coordinates; nothing while one is missing.
    void setPosition();
    void setStartItem(FrameItem *item);
    void setEndItem(FrameItem *item);
    void setLinePosition(LineItem::Position position) { m_linePos = position; }

protected:
    // A line is drawn between its items: an Align or a spacing of it moves nothing.
    void moveTo(qreal x, qreal y) override;

private:
    void follow(FrameItem *item);

    QPointer<FrameItem> m_start;
    QPointer<FrameItem> m_end;
    QColor m_color = Qt::black;
    int m_lineWidth = 1;
    bool m_arrowTip = false;
    Position m_linePos = Centre;
};
