#include "app/Framor.h"
#include "app/WindowSet.h"
#include "scene/ElevationView.h"
#include "scene/Window.h"
#include "tests/app/CommandAnswers.h"
#include "tests/support/Catalogue.h"
#include "tests/support/DialogAnswer.h"
#include "tests/support/TestMain.h"

#include <QAction>
#include <QLineEdit>
#include <QMenu>
#include <QSpinBox>
#include <QUndoStack>
#include <QWheelEvent>

#include <memory>

using FramorTest::DialogAnswer;

namespace {

enum Input { Typed, ArrowUp, ArrowDown, Wheel };

void wheel(QWidget *widget, int notches)
{
    const QPointF at(widget->width() / 2.0, widget->height() / 2.0);
    QWheelEvent event(at, widget->mapToGlobal(at), QPoint(), QPoint(0, 120 * notches),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(widget, &event);
}

} // namespace

// The changes made through the main window's tool bar and menus are undo steps of the current
// window; the views of it are none.
class ToolBarStepsTest : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<Framor> m_framor;

    Window *window() const { return m_framor->windowSet()->view(0)->window(); }
    QAction *act(const char *name) const { return FramorTest::mainAction(*m_framor, name); }
    QSpinBox *box() const { return m_framor->frameCountBox(); }

private Q_SLOTS:
    void init()
    {
        QString error;
        QVERIFY2(FramorTest::loadFixtureCatalogue(QStringLiteral("members.sql"), &error),
                 qPrintable(error));
        m_framor = std::make_unique<Framor>();
        m_framor->startup();
        m_framor->windowSet()->addNewWindow(QStringLiteral("A"), QStringLiteral("S100"));
        QCOMPARE(m_framor->currentWindow(), window());
        m_framor->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_framor.get()));
    }
    void cleanup() { m_framor.reset(); }

    // Typed digits are one step once the editing is finished; each arrow press and each wheel
    // notch is one step of its own. Undo gives the old count back, and the box shows it.
    void frameCount_data()
    {
        QTest::addColumn<int>("input");
        QTest::addColumn<QList<int>>("counts"); // after each step
        QTest::newRow("typed 12, then Enter") << int(Typed) << QList<int>{12};
        QTest::newRow("arrow up twice") << int(ArrowUp) << QList<int>{2, 3};
        QTest::newRow("arrow down twice from 5") << int(ArrowDown) << QList<int>{4, 3};
        QTest::newRow("wheel, two notches") << int(Wheel) << QList<int>{2, 3};
    }
    void frameCount()
    {
        QFETCH(int, input);
        QFETCH(QList<int>, counts);
        QUndoStack *stack = window()->undoStack();
        if (input == ArrowDown) {
            box()->setValue(5);
            QCOMPARE(window()->count(), 5);
        }
        const int start = window()->count();
        const int steps = stack->count();
        box()->setFocus();
        switch (Input(input)) {
        case Typed:
            box()->selectAll();
            QTest::keyClicks(box(), "12");
            // Nothing yet while the digits come.
            QCOMPARE(window()->count(), start);
            QCOMPARE(stack->count(), steps);
            QTest::keyClick(box(), Qt::Key_Return);
            break;
        case ArrowUp:
        case ArrowDown:
            for (int i = 0; i < 2; ++i) {
                QTest::keyClick(box(), input == ArrowUp ? Qt::Key_Up : Qt::Key_Down);
                QCOMPARE(stack->count(), steps + i + 1);
            }
            break;
        case Wheel:
            for (int i = 0; i < 2; ++i) {
                wheel(box(), 1);
                QCOMPARE(stack->count(), steps + i + 1);
            }
            break;
        }
        QCOMPARE(window()->count(), counts.last());
        QCOMPARE(stack->count(), steps + counts.size());
        // A focus change ends no edit that was already finished.
        m_framor->windowSet()->setFocus();
        QCOMPARE(stack->count(), steps + counts.size());

        for (qsizetype i = counts.size() - 1; i >= 0; --i) {
            act("actionUndoLastAction")->trigger();
            const int expected = i == 0 ? start : counts.at(i - 1);
            QCOMPARE(window()->count(), expected);
            QCOMPARE(box()->value(), expected);
        }
        // The box showing the old count set nothing again.
        QCOMPARE(stack->index(), steps);
        QCOMPARE(stack->count(), steps + counts.size());
    }

    // The tool bar's and the menus' changes of the window are one step each, and Undo takes
    // each back; the units and View All are views and no steps.
    void windowChanges_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("step");
        QTest::newRow("Increase Font") << "actionIncreaseFont" << true;
        QTest::newRow("Decrease Font") << "actionDecreaseFont" << true;
        QTest::newRow("Properties...") << "Properties..." << true;
        QTest::newRow("Metric") << "actionMetric" << false;
        QTest::newRow("View All") << "actionViewAll" << false;
    }
    void windowChanges()
    {
        QFETCH(QString, change);
        QFETCH(bool, step);
        Window *w = window();
        const QString before = w->toXml();
        QUndoStack *stack = w->undoStack();
        const int steps = stack->count();
        DialogAnswer answers;
        if (change == "Properties...") {
            answers.queue(
                FramorTest::nameWindow(QString(), QStringLiteral("check the sill"), true));
            const std::unique_ptr<QMenu> menu(w->buildCanvasMenu(0, nullptr));
            for (QAction *action : menu->actions()) {
                if (action->text() == change)
                    action->trigger();
            }
            QCOMPARE(answers.titles(), QStringList{"WindowName"});
            QCOMPARE(w->notes(), QStringLiteral("check the sill"));
            QVERIFY(w->vapour());
        } else {
            act(qPrintable(change))->trigger();
        }
        if (!step) {
            QCOMPARE(stack->count(), steps);
            return;
        }
        QVERIFY(w->toXml() != before);
        QCOMPARE(stack->count(), steps + 1);
        act("actionUndoLastAction")->trigger();
        QCOMPARE(w->toXml(), before);
        QCOMPARE(stack->index(), steps);
    }
};

FRAMOR_TEST_MAIN(ToolBarStepsTest)
#include "tst_toolbarsteps.moc"
