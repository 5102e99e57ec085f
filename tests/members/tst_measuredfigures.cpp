#include "tests/members/ArrangeFixture.h"
#include "tests/members/UserSteps.h"
#include "tests/support/Catalogue.h"
#include "tests/support/DialogAnswer.h"
#include "tests/support/Figures.h"
#include "tests/support/Rebuild.h"
#include "tests/support/SceneMouse.h"
#include "tests/support/TestMain.h"

#include "core/NumberFormat.h"
#include "scene/MeasureWidget.h"
#include "scene/Measurement.h"

#include <QAction>
#include <QDomDocument>
#include <QRadioButton>
#include <QUndoStack>

#include <functional>

using FramorTest::DialogAnswer;
using FramorTest::sendMouse;

// A measurement's figure is the distance between its items as they stand: on the canvas, in
// the window's XML (what the recovery file holds), after every kind of edit.
namespace {

// The Position element of every measurement in the window's XML, by object name.
QHash<QString, QDomElement> writtenPositions(Window *window)
{
    QDomDocument document;
    document.setContent(window->toXml());
    QHash<QString, QDomElement> found;
    const QDomNodeList items = document.elementsByTagName(QStringLiteral("ITEM"));
    for (int i = 0; i < items.size(); ++i) {
        const QDomElement kind = items.at(i).firstChildElement();
        if (kind.tagName() != QLatin1String("MItem") && kind.tagName() != QLatin1String("VMItem"))
            continue;
        found.insert(kind.firstChildElement(QStringLiteral("objectName")).text(),
                     kind.firstChildElement(QStringLiteral("Position")));
    }
    return found;
}

QList<Measurement *> allMeasurements(const Window *window)
{
    return window->measurements() + window->vMeasurements();
}

// Every measurement's figure against its items, on the canvas and in the XML; a failure names
// the measurement and the moment.
void checkFigures(Window *window, const char *moment)
{
    const QList<Measurement *> all = allMeasurements(window);
    QVERIFY2(!all.isEmpty(), moment);
    const QHash<QString, QDomElement> written = writtenPositions(window);
    for (const Measurement *m : all) {
        const QString fault = FramorTest::figureFault(m);
        QVERIFY2(fault.isEmpty(), qPrintable(fault + QLatin1Char(' ') + QLatin1String(moment)));
        const FramorTest::Span span = FramorTest::spanOf(m);
        const qreal length = span.hi - span.lo;
        const QString what =
            QStringLiteral("%1 (%2 %3 to %4 %5) %6")
                .arg(m->objectName(), m->firstItem()->objectName(), m->firstLocation(),
                     m->secondItem()->objectName(), m->secondLocation(), QLatin1String(moment));
        QVERIFY2(m->spanStart() == span.lo && m->spanEnd() == span.hi, qPrintable(what));
        // Written as a lane's rectangle along the span: as long as the span, or the text
        // centred on it where the text is the longer.
        const QDomElement position = written.value(m->objectName());
        QVERIFY2(!position.isNull(), qPrintable(what));
        const qreal from = position.attribute(m->isVertical() ? "Y" : "X").toDouble();
        const qreal size = position.attribute(m->isVertical() ? "H" : "W").toDouble();
        if (length >= m->textWidth()) {
            QVERIFY2(from == span.lo && size == length,
                     qPrintable(QStringLiteral("%1: written %2 long from %3")
                                    .arg(what, formatShortest(size), formatShortest(from))));
        } else {
            QVERIFY2(qAbs(from + size / 2 - (span.lo + span.hi) / 2) < 1e-9, qPrintable(what));
        }
    }
}

// A click on empty canvas, as the user makes one between edits.
void clickEmptyCanvas(Window *window)
{
    const QPointF empty = window->frameRect().topLeft() - QPointF(500, 500);
    QVERIFY(!window->itemAt(empty, QTransform()));
    sendMouse(window, QEvent::GraphicsSceneMousePress, empty);
    sendMouse(window, QEvent::GraphicsSceneMouseRelease, empty);
}

// "Adjust Size" from the member's menu, answered with a length.
void adjustSize(Mullion *member, qreal length)
{
    DialogAnswer answers({[length](QDialog *dialog) {
        dialog->findChild<MeasureWidget *>(QStringLiteral("measurement"))->setValue(length);
        return int(QDialog::Accepted);
    }});
    QAction *entry = menuEntry(member, QStringLiteral("Adjust Size"));
    QVERIFY(entry);
    entry->trigger();
    QCOMPARE(answers.titles(), QStringList{QStringLiteral("SizeIt")});
}

// A press on the member, the move its drag makes, the release.
void drag(FrameItem *item, QPointF by)
{
    const QPointF at = item->sceneBoundingRect().center();
    sendMouse(item->scene(), QEvent::GraphicsSceneMousePress, at);
    item->setPos(item->pos() + by);
    sendMouse(item->scene(), QEvent::GraphicsSceneMouseRelease, at + by);
}

// A new window as the user makes one: two jambs, a head, a sill.
struct NewWindow
{
    NewWindow()
        : view(std::make_unique<ElevationView>())
    {
        Window *w = view->window();
        w->setSeriesName(QStringLiteral("S100"));
        w->setMetric(false);
        w->setSceneRect(-1000, -1000, 5000, 5000);
        jambL = qobject_cast<VMullion *>(view->createNewItem("Jamb", "JAMB-1", QPointF(0, 0)));
        jambR = qobject_cast<VMullion *>(view->createNewItem("Jamb", "JAMB-1", QPointF(1900, 0)));
        head = qobject_cast<HMullion *>(view->createNewItem("Head", "HEAD-1", QPointF(500, 20)));
        sill = qobject_cast<HMullion *>(view->createNewItem("Sill", "SILL-1", QPointF(500, 2480)));
        w->clearSelection();
    }
    Window *window() const { return view->window(); }

    std::unique_ptr<ElevationView> view;
    VMullion *jambL = nullptr;
    VMullion *jambR = nullptr;
    HMullion *head = nullptr;
    HMullion *sill = nullptr;
};

using Edit = std::function<void(ArrangeFixture &)>;

} // namespace

Q_DECLARE_METATYPE(Edit)

class MeasuredFiguresTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        QString error;
        QVERIFY2(FramorTest::loadFixtureCatalogue("members.sql", &error), qPrintable(error));
    }

    // The daylight between head and sill stays what it is when a jamb is sized and the sill
    // stays where it was, and after the size is undone.
    void daylightThroughASizeAndItsUndo()
    {
        NewWindow n;
        Window *w = n.window();
        QVERIFY(n.jambL && n.jambR && n.head && n.sill);
        Measurement *daylight = w->findVMeasurement(n.head, "Bottom", n.sill, "Top");
        QVERIFY(daylight);
        const QString before = daylight->text();
        QCOMPARE(before, FramorTest::figureText(w, n.sill->top() - n.head->bottom()));
        checkFigures(w, "new");
        const qreal sillTop = n.sill->top();

        adjustSize(n.jambL, 96 * 25.4);
        QCOMPARE(n.jambL->length(), 96 * 25.4);
        QCOMPARE(n.sill->top(), sillTop);
        checkFigures(w, "sized");
        clickEmptyCanvas(w);
        QCOMPARE(daylight->text(), before);
        checkFigures(w, "sized, clicked");

        // The size is the window's step (what ends on the jamb follows it): its undo and redo
        // rebuild the window, so the items are found again by name.
        const QString jambName = n.jambL->objectName();
        const QString headName = n.head->objectName();
        const QString sillName = n.sill->objectName();
        const auto findDaylight = [&] {
            auto *head = w->findItem(headName);
            auto *sill = w->findItem(sillName);
            return head && sill ? w->findVMeasurement(head, "Bottom", sill, "Top") : nullptr;
        };
        w->undoStack()->undo();
        auto *jamb = qobject_cast<VMullion *>(w->findItem(jambName));
        QVERIFY(jamb);
        QCOMPARE(jamb->length(), 2500.0);
        checkFigures(w, "undone");
        clickEmptyCanvas(w);
        daylight = findDaylight();
        QVERIFY(daylight);
        QCOMPARE(daylight->text(), before);
        checkFigures(w, "undone, clicked");
        w->undoStack()->redo();
        clickEmptyCanvas(w);
        checkFigures(w, "redone, clicked");
        daylight = findDaylight();
        QVERIFY(daylight);
        QCOMPARE(daylight->text(), before);
    }

    // Each edit, then a click on empty canvas; the window read back from its XML too.
    void figuresFollowEveryEdit_data()
    {
        QTest::addColumn<Edit>("edit");
        QTest::addColumn<bool>("metric");
        const Edit shorterJamb = [](ArrangeFixture &f) { adjustSize(f.jambL, 1900); };
        const Edit longerJamb = [](ArrangeFixture &f) { adjustSize(f.jambR, 2150); };
        // Sized from its top to 27 27/32 in: the height's span is no longer the length typed, to
        // the bit.
        const Edit jambSizedFromItsTop = [](ArrangeFixture &f) {
            DialogAnswer answers({[](QDialog *dialog) {
                dialog->findChild<QRadioButton *>(QStringLiteral("Lower"))->setChecked(true);
                dialog->findChild<MeasureWidget *>(QStringLiteral("measurement"))
                    ->setValue(27.84375 * 25.4);
                return int(QDialog::Accepted);
            }});
            QAction *entry = menuEntry(f.jambL, QStringLiteral("Adjust Size"));
            QVERIFY(entry);
            entry->trigger();
            QCOMPARE(f.jambL->top(), 2000 - 27.84375 * 25.4);
        };
        const Edit moveMullion = [](ArrangeFixture &f) { drag(f.vm1, QPointF(120, 0)); };
        const Edit moveTransom = [](ArrangeFixture &f) { drag(f.transom, QPointF(0, -230)); };
        const Edit undo = [](ArrangeFixture &f) { f.window()->undoStack()->undo(); };
        const Edit lockTransom = [](ArrangeFixture &f) {
            QAction *entry = menuEntry(f.transom, QStringLiteral("Locked"));
            QVERIFY(entry);
            entry->trigger();
        };
        // A mullion between the transom and a second one below it, measured from its centre
        // to the head's: a drag of the lower transom makes it shorter where it stands.
        const Edit mullionBetweenTransoms = [](ArrangeFixture &f) {
            Window *w = f.window();
            FrameItem *lower = f.view->addItem("HMullions", "HM-1", QPointF(900, 1500));
            FrameItem *between = f.view->addItem("VMullions", "VM-1", QPointF(900, 1200));
            QVERIFY(lower && between);
            QCOMPARE(between->lowerEnd(), f.transom);
            QCOMPARE(between->upperEnd(), lower);
            w->clearSelection();
            DialogAnswer answers({answerVerticalCentres});
            selectInOrder({between, f.head});
            w->addMeasurement();
            w->clearSelection();
            QVERIFY(w->findVMeasurement(between, "Center", f.head, "Center"));
            dragBy(lower, QPointF(0, 60));
        };
        const auto then = [](const QList<Edit> &edits) {
            return Edit([edits](ArrangeFixture &f) {
                for (const Edit &edit : edits)
                    edit(f);
            });
        };
        for (bool metric : {false, true}) {
            const auto row = [metric](const char *name) -> QTestData & {
                return QTest::addRow("%s, %s", name, metric ? "metric" : "inches");
            };
            row("a shorter jamb") << shorterJamb << metric;
            row("a longer jamb") << longerJamb << metric;
            row("a jamb sized from its top") << jambSizedFromItsTop << metric;
            row("a jamb sized, undone") << then({shorterJamb, undo}) << metric;
            row("a mullion moved") << moveMullion << metric;
            row("a mullion moved, undone") << then({moveMullion, undo}) << metric;
            row("a transom moved") << moveTransom << metric;
            row("a transom moved, undone") << then({moveTransom, undo}) << metric;
            row("a transom locked, then dragged") << then({lockTransom, moveTransom}) << metric;
            row("a transom dragged below a measured mullion") << mullionBetweenTransoms << metric;
            row("a mullion moved, then a jamb sized, both undone")
                << then({moveMullion, shorterJamb, undo, undo}) << metric;
        }
    }
    void figuresFollowEveryEdit()
    {
        QFETCH(Edit, edit);
        QFETCH(bool, metric);
        ArrangeFixture f(metric);
        Window *w = f.window();
        checkFigures(w, "made");
        edit(f);
        if (QTest::currentTestFailed())
            return;
        checkFigures(w, "edited");
        clickEmptyCanvas(w);
        checkFigures(w, "edited, clicked");
        settle();

        std::unique_ptr<Window> loaded = FramorTest::rebuildWindow(w->toXml());
        settle();
        QCOMPARE(allMeasurements(loaded.get()).size(), allMeasurements(w).size());
        checkFigures(loaded.get(), "loaded");
    }
};

FRAMOR_TEST_MAIN(MeasuredFiguresTest)
#include "tst_measuredfigures.moc"
