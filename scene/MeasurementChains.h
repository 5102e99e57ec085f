#pragma once

#include <QHash>
#include <QList>
#include <QMap>
#include <QPair>
#include <QPointer>
#include <QRectF>
#include <QSet>
#include <QString>
#include <QTimer>

class FrameItem;
class Measurement;
class Window;

// Measurements that span the same extent: the first by name heads them and is the one shown.
// Each member points at its chain (Measurement::m_chain), so that no table is looked up for it.
struct MeasurementChain
{
    bool vertical = false;
    // In no order, each at its m_chainIndex; the first by name heads, and is kept apart so
    // that one who joins a long chain compares one name.
    QList<Measurement *> members;
    Measurement *first = nullptr;
    qreal start = 0; // the head's span when it took the lead
    qreal end = 0;
    QPair<qint64, qint64> bucket;
    bool bucketed = false; // listed in the window's buckets under `bucket`
    Measurement *head() const { return first; }
};

// A window's bookkeeping of its measurements: the list of each kind, a lookup of the
// measurement between two items and sides, the chains of measurements that span the same
// extent (the first by name heads its chain and is the one shown), and the lanes the shown
// ones stack in outside the frame.
//
// Lanes are laid out per side of the frame. A measurement that recalculates only marks its
// side; each marked side is restacked once, before XML is written and otherwise when control
// returns to the event loop, so that no measurement is blocked by another's stale position.
class MeasurementChains
{
public:
    explicit MeasurementChains(Window *window);
    ~MeasurementChains();
    MeasurementChains(const MeasurementChains &) = delete;
    MeasurementChains &operator=(const MeasurementChains &) = delete;

    // Enters a bound measurement into the list of its kind (once).
    void add(Measurement *measurement);
    // Takes a measurement out of its list and chain (its first slave by name heads the rest);
    // it calls back into nothing afterwards.
    void release(Measurement *measurement);
    // Forgets every measurement (the window is being emptied): none calls back.
    void clear();

    // Measurements of one kind in the order they were added; those on their way out skipped.
    QList<Measurement *> measurements(bool vertical) const;
    QList<Measurement *> measurementsOf(const FrameItem *item) const;
    // The first measurement of the kind between a on side sa and b on side sb, the two pairs
    // taken in either order.
    Measurement *find(bool vertical, const FrameItem *a, const QString &sa, const FrameItem *b,
                      const QString &sb) const;

    // Places a measurement that recalculated in its chain: out of the one it was in, then into
    // the chain whose head, first by name, spans within 0.0001 mm of it, heading it when its
    // own name comes first; alone when none does.
    void arrange(Measurement *measurement);
    // The head of the measurement's chain (itself when it heads one), or null.
    Measurement *headOf(const Measurement *measurement) const;
    // The measurements a head hides, by name.
    QList<Measurement *> slavesOf(const Measurement *head) const;
    // Gives every slave of a head the head's side flag.
    void setSlaveSides(Measurement *head, bool alternative);

    // Tests compare the lanes with those found by asking the scene for every lane tried.
    static void setAskSceneForEveryLane(bool ask);

    // The side (Measurement::Side) needs its lanes laid out again.
    void markSide(int side);
    // Something the lanes are laid out around moved, changed its size, came or went (where it
    // stood `before` and stands `after`, each null when it was or is not shown; `ownSide` the
    // side of a measurement, -1 for another item): the sides whose lanes it meets are laid out
    // again, so that the live lanes are those a read of the window lays out.
    void obstacleMoved(const QRectF &before, const QRectF &after, int ownSide);
    // Lays out every marked side now.
    void restack();

    // While held (held more often than let go), a measurement that would recalculate is only
    // noted (defer() answers true); the last letting go recalculates each noted one once.
    void hold();
    void letGo();
    bool defer(Measurement *measurement);
    bool held() const { return m_holds > 0; }

private:
    using Key = QPair<QString, quintptr>;
    using Bucket = QPair<qint64, qint64>;
    using Pair = QPair<quintptr, quintptr>;
    using Chain = MeasurementChain;

    static Key keyOf(const Measurement *measurement);
    static Bucket bucketOf(qreal start, qreal end);
    void takeOut(Measurement *measurement);
    // The chain a measurement joins: of those within the tolerance (but `except`), the one
    // whose head comes first by name; null when none is.
    Chain *bestChainFor(const Measurement *measurement, const Chain *except) const;
    void join(Measurement *measurement);
    void lead(Chain *chain);
    void unbucket(Chain *chain);
    // The heads of the chains shown on a side, in the order their lanes are laid out; every
    // chain of the side in `chains`.
    QList<Measurement *> headsOnSide(int side, QList<Chain *> *chains) const;
    void restackSide(int side);
    static void placeSlaves(const QList<Chain *> &chains);
    bool laneIsFree(const Measurement *measurement, int side, const QRectF &rect) const;

    Window *m_window;
    QList<Measurement *> m_lists[2];
    QHash<Pair, QList<Measurement *>> m_byPair;
    QHash<Bucket, QList<Chain *>> m_buckets;
    QSet<Chain *> m_chains;
    int m_marked = 0;
    // Where each side's lanes reached when it was last laid out (null: no lanes).
    QRectF m_bands[4];
    quint64 m_round = 0;
    bool m_restacking = false;
    int m_holds = 0;
    QList<QPointer<Measurement>> m_deferred; // in the order they were noted
    QSet<const Measurement *> m_deferredSet;
    QTimer m_timer;
};
