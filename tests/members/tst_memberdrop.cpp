#include "tests/support/Catalogue.h"
#include "tests/support/SampleData.h"
#include "tests/support/SampleJob.h"
#include "tests/support/SeededRandom.h"
#include "tests/support/TestMain.h"
#include "tests/support/ViewDrag.h"
#include "tests/support/WindowProbe.h"

#include "members/HGridLine.h"
#include "members/HMullion.h"
#include "members/Mullion.h"
#include "members/VMullion.h"
#include "scene/ElevationView.h"
#include "scene/ItemFactory.h"
#include "scene/Window.h"

#include <QFontMetricsF>
#include <QGraphicsSimpleTextItem>
#include <QPointer>
#include <QSignalSpy>
#include <QUndoStack>

#include <memory>

using FramorTest::sendDrag;

namespace {

// A window of the sample job read into a view of its own, shown as the user sees it.
std::unique_ptr<ElevationView> sampleView(const QString &id)
{
    FramorTest::SampleJob job;
    Window *window = job.window(id);
    if (!window)
        return nullptr;
    std::unique_ptr<ElevationView> view = FramorTest::readAsJob(window);
    if (!view)
        return nullptr;
    view->resize(1000, 700);
    view->show();
    if (!QTest::qWaitForWindowExposed(view.get()))
        return nullptr;
    view->resetSize();
    return view;
}

// The members of the window that are not in `before`.
QList<Mullion *> membersBeyond(Window *window, const QList<QGraphicsItem *> &before)
{
    QList<Mullion *> members;
    for (QGraphicsItem *item : window->items()) {
        auto *member = dynamic_cast<Mullion *>(item);
        if (member && !before.contains(item) && !member->isScheduledForDeletion())
            members << member;
    }
    return members;
}

// The fault in what a drop made of the window, or "": it made nothing and changed nothing, or
// made one member, in one step, that holds the drop point (as far as a snap to the edge of the
// member it joins takes it), whose Undo gives the window back. `stepsBefore` is the undo
// stack's index before the drop.
QString dropFault(Window *window, const QString &textBefore, const QList<QGraphicsItem *> &before,
                  int stepsBefore, QPointF dropped)
{
    const QList<Mullion *> made = membersBeyond(window, before);
    if (made.isEmpty()) {
        if (window->toXml() != textBefore)
            return QStringLiteral("nothing made, but the window changed");
        if (window->undoStack()->index() != stepsBefore)
            return QStringLiteral("nothing made, but a step pushed");
        return QString();
    }
    if (made.size() != 1)
        return QStringLiteral("%1 members made").arg(made.size());
    const Mullion *member = made.first();
    const QRectF at = member->sceneBoundingRect().adjusted(-150, -150, 150, 150);
    if (!at.contains(dropped)) {
        const QRectF r = member->sceneBoundingRect();
        return QStringLiteral("%1 at %2,%3 %4 x %5")
            .arg(member->componentType())
            .arg(r.x())
            .arg(r.y())
            .arg(r.width())
            .arg(r.height());
    }
    if (window->undoStack()->index() != stepsBefore + 1)
        return QStringLiteral("the drop is not one step");
    window->undoStack()->undo();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    if (window->toXml() != textBefore)
        return QStringLiteral("its Undo does not give the window back");
    return QString();
}

} // namespace

class MemberDropTest : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<ElevationView> m_view;

    Window *window() const { return m_view->window(); }
    QPoint at(QPointF scenePos) const { return m_view->mapFromScene(scenePos); }

    // Drops the palette text at a scene point; the item of type T the drop made, or null.
    template<typename T>
    T *drop(const QString &text, QPointF scenePos)
    {
        if (!sendDrag(m_view.get(), text, at(scenePos), true))
            return nullptr;
        QList<T *> all;
        for (QGraphicsItem *item : window()->items()) {
            if (auto *t = dynamic_cast<T *>(item))
                all.append(t);
        }
        return newest(all);
    }

    template<typename T>
    T *newest(const QList<T *> &items)
    {
        for (T *item : items) {
            if (!m_seen.contains(item)) {
                m_seen.insert(item);
                return item;
            }
        }
        return nullptr;
    }

    QSet<QGraphicsItem *> m_seen;

    // Two jambs, a head and a sill dropped: a frame 2000 x 2500 from (0, 0).
    bool dropFrame()
    {
        return drop<VMullion>("Jamb,JAMB-1", QPointF(0, 0)) &&
               drop<VMullion>("Jamb,JAMB-1", QPointF(1950, 0)) &&
               drop<HMullion>("Head,HEAD-1", QPointF(500, 100)) &&
               drop<HMullion>("Sill,SILL-1", QPointF(500, 2400));
    }

private Q_SLOTS:
    void init()
    {
        QString error;
        QVERIFY2(FramorTest::loadFixtureCatalogue("members.sql", &error), qPrintable(error));
        m_seen.clear();
        m_view = std::make_unique<ElevationView>();
        m_view->resize(800, 600);
        window()->setSceneRect(-500, -500, 4000, 4000);
        window()->setSeriesName("S100");
        window()->setMetric(true);
        m_view->setScale(125);
        m_view->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_view.get()));
    }

    void cleanup() { m_view.reset(); }

    void dropsPlaceMembers()
    {
        auto *jambL = drop<VMullion>("Jamb,JAMB-1", QPointF(0, 0));
        QVERIFY(jambL);
        QCOMPARE(jambL->componentType(), QString("Jamb"));
        QCOMPARE(jambL->detail(), QString("JAMB-1"));
        QCOMPARE(jambL->length(), 2500.0); // joins nothing
        QCOMPARE(jambL->width(), 50.0);
        auto *jambR = drop<VMullion>("Jamb,JAMB-1", QPointF(1950, 0));
        QVERIFY(jambR);
        QCOMPARE(window()->undoStack()->count(), 2);
        QCOMPARE(window()->undoStack()->text(1), QString("Add Item"));

        auto *head = drop<HMullion>("Head,HEAD-1", QPointF(500, 100));
        QVERIFY(head);
        QCOMPARE(head->lowerEnd(), jambL);
        QCOMPARE(head->upperEnd(), jambR);
        QCOMPARE(head->pos(), QPointF(50, 0)); // within 150 mm of the jamb's top: flush
        QCOMPARE(head->length(), 1900.0);
        auto *sill = drop<HMullion>("Sill,SILL-1", QPointF(500, 2400));
        QVERIFY(sill);
        QCOMPARE(sill->bottom(), 2500.0);
        auto *transom = drop<HMullion>("HMullions,HM-1", QPointF(500, 1200));
        QVERIFY(transom);
        QCOMPARE(transom->componentType(), QString("HMullion"));
        QCOMPARE(transom->top(), 1200.0); // far from both edges: where it was dropped

        auto *line = drop<HGridLine>("Extras,Horizontal Grid Line", QPointF(300, 700));
        QVERIFY(line);
        QCOMPARE(line->pos(), QPointF(-200, 700));
    }

    // On the sample job, a member dropped on a member or a pane has no place there: the drag
    // is refused and the drop makes nothing. Elsewhere it lands where it was dropped.
    void droppedOnTheSample_data()
    {
        QTest::addColumn<QString>("palette");
        QTest::addColumn<QPointF>("where");
        QTest::addColumn<bool>("taken");
        QTest::newRow("sill on the left jamb's foot")
            << "Sill,NL-SILL" << QPointF(22, 2420) << true;
        QTest::newRow("sill on the left jamb's edge")
            << "Sill,NL-SILL" << QPointF(1, 2420) << true;
        QTest::newRow("transom on a pane") << "HMullions,NL-HMUL" << QPointF(600, 900) << true;
        QTest::newRow("transom on the sill") << "HMullions,NL-HMUL" << QPointF(600, 2410) << true;
        QTest::newRow("mullion on the head") << "VMullions,NL-VMUL" << QPointF(600, 20) << true;
        QTest::newRow("jamb on a pane") << "Jamb,NL-JAMB" << QPointF(3000, 1200) << true;
        QTest::newRow("sill below the left jamb") << "Sill,NL-SILL" << QPointF(22, 2600) << false;
        QTest::newRow("sill left of the left jamb")
            << "Sill,NL-SILL" << QPointF(-300, 2300) << false;
        QTest::newRow("jamb right of the window") << "Jamb,NL-JAMB" << QPointF(3900, 600) << false;
    }
    void droppedOnTheSample()
    {
        QFETCH(QString, palette);
        QFETCH(QPointF, where);
        QFETCH(bool, taken);
        QString error;
        QVERIFY2(FramorTest::loadSampleCatalogues(&error), qPrintable(error));
        const std::unique_ptr<ElevationView> view = sampleView(QStringLiteral("Entrance Bay"));
        QVERIFY(view);
        Window *w = view->window();
        const QPoint pixel = view->mapFromScene(where);
        const QPointF dropped = view->mapToScene(pixel);
        const QString text = w->toXml();
        const QList<QGraphicsItem *> before = w->items();
        const int steps = w->undoStack()->index();

        // The drop step itself, as the view runs it for a drop.
        const QStringList entry = palette.split(u',');
        FrameItem *added = view->addItem(entry.at(0), entry.at(1), dropped);
        QCOMPARE(dropFault(w, text, before, steps, dropped), QString());
        QCOMPARE(added != nullptr, !taken);
        // The drag says so before the drop.
        QCOMPARE(sendDrag(view.get(), palette, pixel, false), !taken);
        sendDrag(view.get(), palette, pixel, true);
        QCOMPARE(membersBeyond(w, before).size(), taken ? 0 : 1);
        QCOMPARE(dropFault(w, text, before, steps, dropped), QString());
    }

    // Wherever on or around a sample window a member is dropped, it makes nothing or lands
    // where it was dropped; its Undo gives the window back.
    void dropsLandWhereDropped()
    {
        QString error;
        QVERIFY2(FramorTest::loadSampleCatalogues(&error), qPrintable(error));
        const QList<QStringList> entries{{"Sill", "NL-SILL"},
                                         {"Head", "NL-HEAD"},
                                         {"HMullions", "NL-HMUL"},
                                         {"Jamb", "NL-JAMB"},
                                         {"VMullions", "NL-VMUL"}};
        const quint64 seed = qEnvironmentVariableIntValue("FRAMOR_DROP_SEED") + 1;
        FramorTest::SeededRandom random(seed);
        for (const char *id : {"Entrance Bay", "Ribbon North", "Clerestory", "Door Bay"}) {
            const std::unique_ptr<ElevationView> view = sampleView(QLatin1String(id));
            QVERIFY(view);
            Window *w = view->window();
            const QRectF around = w->frameRect().adjusted(-300, -300, 300, 300);
            const QString text = w->toXml();
            const QList<QGraphicsItem *> before = w->items();
            const int steps = w->undoStack()->index();
            for (int i = 0; i < 60; ++i) {
                const QStringList &entry = random.pick(entries);
                const QPointF p(around.left() + random.unit() * around.width(),
                                around.top() + random.unit() * around.height());
                view->addItem(entry.at(0), entry.at(1), p);
                const QString fault = dropFault(w, text, before, steps, p);
                QVERIFY2(fault.isEmpty(),
                         qPrintable(QStringLiteral("seed %1, %2: %3,%4 dropped at %5,%6: %7")
                                        .arg(seed)
                                        .arg(QLatin1String(id), entry.at(0), entry.at(1))
                                        .arg(p.x())
                                        .arg(p.y())
                                        .arg(fault)));
            }
        }
    }

    void viewAllFitsWhatIsLeft_data()
    {
        QTest::addColumn<QString>("palette");
        QTest::addColumn<QPointF>("where");
        QTest::addColumn<bool>("undo"); // else deleted
        QTest::newRow("undo: jamb right of the frame")
            << "Jamb,JAMB-1" << QPointF(3400, 0) << true;
        QTest::newRow("undo: jamb left of the frame")
            << "Jamb,JAMB-1" << QPointF(-1500, 0) << true;
        QTest::newRow("undo: head beyond the frame")
            << "Head,HEAD-1" << QPointF(3000, 100) << true;
        QTest::newRow("undo: sill below the frame") << "Sill,SILL-1" << QPointF(500, 3400) << true;
        QTest::newRow("undo: mullion right of it")
            << "VMullions,VM-1" << QPointF(3400, 900) << true;
        QTest::newRow("delete: jamb right of the frame")
            << "Jamb,JAMB-1" << QPointF(3400, 0) << false;
        QTest::newRow("delete: sill below the frame")
            << "Sill,SILL-1" << QPointF(500, 3400) << false;
    }
    // The frame shrinks back as soon as the item leaves, before the item itself is gone, and
    // View All then shows what is left as it did before the drop.
    void viewAllFitsWhatIsLeft()
    {
        QFETCH(QString, palette);
        QFETCH(QPointF, where);
        QFETCH(bool, undo);
        QVERIFY(dropFrame());
        const QRectF frame = window()->frameRect();
        QCOMPARE(frame, QRectF(0, 0, 2000, 2500));
        // The scene area View All shows.
        const auto viewAll = [this] {
            window()->restackMeasurements(); // as the event loop would before the click
            m_view->resetSize();
            return m_view->mapToScene(m_view->viewport()->rect()).boundingRect();
        };
        const auto same = [](const QRectF &a, const QRectF &b) {
            const QPointF d1 = a.topLeft() - b.topLeft();
            const QPointF d2 = a.bottomRight() - b.bottomRight();
            return d1.manhattanLength() + d2.manhattanLength() < 10; // a few pixels' rounding
        };
        const QRectF fitted = viewAll();
        QVERIFY(fitted.contains(window()->itemsBoundingRect()));

        const QPointer<Mullion> added = drop<Mullion>(palette, where);
        QVERIFY(added);
        QVERIFY(!frame.contains(window()->frameRect()));
        QTRY_VERIFY(!same(viewAll(), fitted)); // View All takes in the new extent
        if (undo)
            window()->undoStack()->undo();
        else
            added->deleteIt();
        QCOMPARE(window()->frameRect(), frame);
        QVERIFY(same(viewAll(), fitted));

        // Nothing changes once the item is gone: it is deleted, and the scene has redrawn where
        // it stood (what the scene reports comes after its index and extent are up to date).
        QSignalSpy redrawn(window(), &QGraphicsScene::changed);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!added);
        QTRY_VERIFY(!redrawn.isEmpty());
        QCOMPARE(window()->frameRect(), frame);
        const QRectF shown = viewAll();
        QVERIFY2(same(shown, fitted), qPrintable(QStringLiteral("%1,%2 %3x%4")
                                                     .arg(shown.x())
                                                     .arg(shown.y())
                                                     .arg(shown.width())
                                                     .arg(shown.height())));
    }

    // After View All the scroll area still takes in items that go beyond what it fitted.
    void viewAllFollowsTheItems_data()
    {
        QTest::addColumn<QPointF>("dropped");
        QTest::addColumn<QPointF>("draggedTo");
        QTest::addColumn<bool>("undoneFirst"); // dropped there once and undone before View All
        QTest::newRow("dropped right of the frame, running below it")
            << QPointF(2200, 900) << QPointF() << false;
        QTest::newRow("dragged beyond") << QPointF(2200, 0) << QPointF(4200, -900) << false;
        QTest::newRow("dropped where an undone one stood")
            << QPointF(3400, 900) << QPointF() << true;
    }
    void viewAllFollowsTheItems()
    {
        QFETCH(QPointF, dropped);
        QFETCH(QPointF, draggedTo);
        QFETCH(bool, undoneFirst);
        QVERIFY(dropFrame());
        if (undoneFirst) {
            FrameItem *first = m_view->addItem("VMullions", "VM-1", dropped);
            QVERIFY(first);
            const QRectF extent = first->sceneBoundingRect();
            QTRY_VERIFY(window()->sceneRect().contains(extent)); // the scene takes it in
            window()->undoStack()->undo();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
        window()->restackMeasurements();
        m_view->resetSize();
        const QRectF fitted = m_view->sceneRect();
        FrameItem *added = m_view->addItem("VMullions", "VM-1", dropped);
        QVERIFY(added);
        if (!draggedTo.isNull())
            added->setPos(draggedTo);
        const QRectF extent = added->sceneBoundingRect();
        QVERIFY(!fitted.contains(extent));
        QTRY_VERIFY(m_view->sceneRect().contains(extent));
        QVERIFY(m_view->sceneRect().contains(fitted));
        // and the scroll bars reach it
        m_view->ensureVisible(added, 0, 0);
        const QRectF shown = m_view->mapToScene(m_view->viewport()->rect()).boundingRect();
        QVERIFY(shown.intersects(extent));
        m_view->centerOn(extent.bottomRight());
        QVERIFY(m_view->mapToScene(m_view->viewport()->rect())
                    .boundingRect()
                    .contains(extent.bottomRight() - QPointF(1, 1)));
    }

    // A new horizontal grid line's caption stands just before the line's start, as every
    // later frame change or load puts it, from the drop on.
    void newGridLineCaptionInPlace()
    {
        QVERIFY(drop<VMullion>("Jamb,JAMB-1", QPointF(0, 0)));
        QVERIFY(drop<VMullion>("Jamb,JAMB-1", QPointF(1950, 0)));
        auto *line = drop<HGridLine>("Extras,Horizontal Grid Line", QPointF(300, 700));
        QVERIFY(line);
        QGraphicsSimpleTextItem *caption = nullptr;
        for (QGraphicsItem *child : line->childItems()) {
            if (auto *text = dynamic_cast<QGraphicsSimpleTextItem *>(child))
                caption = text;
        }
        QVERIFY(caption);
        QCOMPARE(caption->text(), QString("New Gridline"));
        const auto before = [caption] {
            return QPointF(-QFontMetricsF(caption->font()).horizontalAdvance(caption->text()), 0);
        };
        QCOMPARE(caption->pos(), before());
        QVERIFY(caption->pos().x() < -100);
        const QPointF dropped = caption->pos();
        line->update(); // as a frame change does
        QCOMPARE(caption->pos(), dropped);
        line->setLabelText("Level 2");
        QCOMPARE(caption->pos(), before());
    }

    void openings_data()
    {
        QTest::addColumn<bool>("withSill");
        QTest::addColumn<QString>("palette");
        QTest::addColumn<bool>("accepted");
        // Vents and doors are taken once their kinds exist.
        const bool vents = ItemFactory::hasKind("Vent");
        const bool doors = ItemFactory::hasKind("Door");
        QTest::newRow("glass in a closed opening") << true << "Glass,G" << true;
        QTest::newRow("vent in a closed opening") << true << "Vents,V" << vents;
        QTest::newRow("door in a closed opening") << true << "Doors,D" << false;
        QTest::newRow("door under a head") << false << "Doors,D" << doors;
        QTest::newRow("glass in an open one") << false << "Glass,G" << false;
    }
    void openings()
    {
        QFETCH(bool, withSill);
        QFETCH(QString, palette);
        QFETCH(bool, accepted);
        QVERIFY(drop<VMullion>("Jamb,JAMB-1", QPointF(0, 0)));
        QVERIFY(drop<VMullion>("Jamb,JAMB-1", QPointF(1950, 0)));
        QVERIFY(drop<HMullion>("Head,HEAD-1", QPointF(500, 100)));
        if (withSill)
            QVERIFY(drop<HMullion>("Sill,SILL-1", QPointF(500, 2400)));
        QCOMPARE(sendDrag(m_view.get(), palette, at(QPointF(1000, 1000)), false), accepted);
        // On a member there is no opening.
        QVERIFY(!sendDrag(m_view.get(), palette, at(QPointF(25, 1000)), false));
    }
};

FRAMOR_TEST_MAIN(MemberDropTest)
#include "tst_memberdrop.moc"
