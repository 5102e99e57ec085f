#pragma once

#include "scene/FrameItem.h"

#include <QPointer>

#include <algorithm>
#include <functional>
#include <utility>

struct MeasurementChain;

// A dimension line: the distance along x (or, for a vertical one, along y) between one side
// (or the centre) of one item and one side (or the centre) of another. This is what the window
// keeps in its lists, chains and lanes; the kinds registered for the two axes draw it, follow
// its items and read and write it.
class Measurement : public FrameItem
{
    Q_OBJECT
public:
    // Where a measurement stacks outside the frame.
    enum Side { Below, Above, Right, Left };

    using Maker = std::function<Measurement *(Window *window, bool vertical)>;
    // Sets what makes the measurements of both axes (the program registers its kinds).
    static void setMaker(Maker maker);
    // A new measurement in the window, not yet bound; null when no maker is set.
    static Measurement *create(Window *window, bool vertical);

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
    QList<FrameItem *> followedItems() const override { return {m_first, m_second}; }
    void followAgain() override { calcPos(); }
    void takeStoredPlace() override { takeStoredRect(); }
    // The user deletes it: the items it measures are told, so that none makes it again.
    void dismiss();

    // Binds the measurement to its two items and sides, and enters it into the window's list.
    // False (and nothing bound) when an item is missing or cannot be measured on this axis.
    virtual bool bind(FrameItem *first, const QString &firstLocation, FrameItem *second,
                      const QString &secondLocation) = 0;
    // Moves to the alternative side (or back), and its chain with it.
    virtual void setTopBottom() = 0;
    virtual void setTopBottom(bool alternative) { m_altLocation = alternative; }

public Q_SLOTS:
    // Recalculates the span and the text from the items' positions, then takes its place in
    // the window's chains.
    virtual void calcPos() = 0;

protected:
    Measurement(QGraphicsItem *parent, Window *window, bool vertical);
    void deletedByUser() override { dismiss(); }

    void setSpanPosition(qreal position) { m_spanPosition = position; }
    // A measurement stands along its span in its lane: an Align or a spacing of it moves
    // nothing.
    void moveTo(qreal, qreal) override {}

    bool m_vertical;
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
    qreal m_spanPosition = 0;
    // Out of the window's lists and chains: nothing may call back into them.
    bool m_released = false;

    // Lane bookkeeping of the window's restack.
    bool m_stacked = false; // the position is a lane of m_stackedSide
    Side m_stackedSide = Below;
    quint64 m_restackRound = 0;
    qsizetype m_chainIndex = -1;         // where its chain lists it
    MeasurementChain *m_chain = nullptr; // the chain it is in, kept by the window's chains
    bool m_listed = false;               // in the window's lists, and by its items under m_pair
    std::pair<quintptr, quintptr> m_pair{};

private:
    friend class MeasurementChains;
};
