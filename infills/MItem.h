#pragma once

#include "scene/Measurement.h"

#include <functional>

class QFont;

// A horizontal dimension line, shown in lanes below the frame or, on its alternative side,
// above it. It follows both items. VMItem is its vertical twin (lanes right and left of the
// frame). The window keeps every measurement in its lists and chains measurements that span
// the same extent, so that only one of them shows.
class MItem : public Measurement
{
    Q_OBJECT
public:
    enum { Type = MItemType };
    int type() const override { return Type; }

    MItem(QGraphicsItem *parent, Window *window);
    ~MItem() override;

    // False for a side the item never announces: a vertical grid line gives no top or bottom,
    // a horizontal one no left or right.
    static bool canMeasure(const FrameItem *item, bool vertical);
    // Binds the measurement to its two items and sides: their position signals feed it, their
    // moves and the frame sides it stacks against recalculate it, their removal takes it along.
    // Then it joins the window's list and takes its span from where the items stand (they
    // announce nothing: nothing moved). False (and nothing bound) when an item is missing or
    // cannot be measured on this axis.
    bool bind(FrameItem *first, const QString &firstLocation, FrameItem *second,
              const QString &secondLocation) override;

    void dumpData(XmlWriter *writer) override;
    void dumpDataDom(QDomElement &element) override;
    bool processXML(const QDomElement &element) override;
    bool postProcessXML() override;

Q_SIGNALS:
    void Moved();

public Q_SLOTS:
    // The measured items announce their sides; once they are known the items themselves say
    // where they stand (a member announces a place it then does not take).
    void setPos1(qreal position);
    void setPos2(qreal position);
    void calcPos() override;
    void setFontSize(qreal size);
    void set1Signal(const QString &location) { m_firstLocation = location; }
    void set2Signal(const QString &location) { m_secondLocation = location; }
    void setTopBottom() override;
    void setTopBottom(bool alternative) override { Measurement::setTopBottom(alternative); }
    virtual void setMirrorItem(MItem *item);
    virtual void setVis() { show(); }

protected:
    MItem(QGraphicsItem *parent, Window *window, bool vertical);

    // True while the measurement may recalculate: bound into a window it has not left.
    bool isLive() const;
    // Both positions as the measured items stand now.
    void readSpan();
    QFont itemFont() const;
    int pointSize() const;
    // Text, text width and text height for a measured length.
    void measureText(qreal length);

    void paint(QPainter *painter, const QStyleOptionGraphicsItem *option,
               QWidget *widget) override;
    void fillContextMenu(QMenu *menu) override;
    void hoverMoveEvent(QGraphicsSceneHoverEvent *event) override;
    void mousePressEvent(QGraphicsSceneMouseEvent *event) override;

private Q_SLOTS:
    // A measured item is removed (so the measurement goes with it), or destroyed without
    // announcing it (its window rebuilt or closed around it).
    void measuredItemRemoved();
    void measuredItemDestroyed();
    void leaveWindow();

private:
    void writeFields(const std::function<void(const QString &, const QString &)> &write) const;

    // What the text was last made from: a measurement recalculates at every move of either
    // item, mostly to the same length.
    struct TextSource
    {
        quint64 lengthBits = 0;
        bool metric = false;
        int pointSize = 0;
        int dpi = 0;
        bool operator==(const TextSource &o) const
        {
            return lengthBits == o.lengthBits && metric == o.metric && pointSize == o.pointSize &&
                   dpi == o.dpi;
        }
    };
    TextSource m_textSource;
    bool m_textMade = false;
    bool m_bound = false; // bound once: items may have connections to it
    qreal m_fontSize = 75;
    QMetaObject::Connection m_mirror;
    QMetaObject::Connection m_frameSides[2]; // calcPos() on moves of the frame's sides
};
