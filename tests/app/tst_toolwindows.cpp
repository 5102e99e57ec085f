/*
 * Opens secondary windows from a shown main window and checks what is left of them after it closes
 * or the application exits. Both tests hold the opened windows in QPointers, which turn null when
 * the object is destroyed. One test closes the main window directly; the other runs a real event
 * loop, so the exit code tells what ended it.
 */
#include "app/Brushes.h"
#include "app/Framor.h"
#include "app/WindowSet.h"
#include "scene/ElevationView.h"
#include "scene/FrameItem.h"
#include "scene/PartsView.h"
#include "scene/Window.h"
#include "tests/app/MainWindowCase.h"
#include "tests/support/TestMain.h"

#include <QAction>
#include <QPointer>
#include <QTimer>

#include <memory>

// The windows the main window opens beside it (brush styles, parts viewers) go with it.
class ToolWindowsTest : public QObject, protected FramorTest::MainWindowCase
{
    Q_OBJECT

private Q_SLOTS:
    void init() { beginCase(); }
    void cleanup() { endCase(); }

    void brushStylesWindows()
    {
        startWithTabs();
        framor().show();
        act("actionBrushStyles")->trigger();
        act("actionBrushStyles")->trigger();
        // findChildren goes by parent, so a window counts here while the main window owns it. Two
        // triggers must give two windows, not one reused.
        QList<QPointer<Brushes>> windows;
        for (Brushes *brushes : framor().findChildren<Brushes *>())
            windows << brushes;
        QCOMPARE(windows.size(), 2);
        for (const QPointer<Brushes> &brushes : std::as_const(windows)) {
            QVERIFY(brushes->isWindow());
            QVERIFY(brushes->isVisible());
        }
        framor().close();
        // Deferred deletions wait for an event loop, and none runs here; without this call the
        // pointers could still be set below.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        for (const QPointer<Brushes> &brushes : std::as_const(windows))
            QVERIFY(brushes.isNull());
    }

    void exitWithPartsViewersOpen()
    {
        startWithTabs();
        framor().show();
        QList<QPointer<PartsView>> viewers;
        for (int tab : {0, 1}) {
            ElevationView *view = framor().windowSet()->view(tab);
            FrameItem *mullion = view->createNewItem("VMullion", "VM-1", QPointF(300, 500));
            QVERIFY(mullion);
            mullion->showParts();
            viewers << view->window()->partsView();
            QVERIFY(viewers.last() && viewers.last()->isWindow() && viewers.last()->isVisible());
        }
        // Exit ends the event loop; with a viewer left the watchdog would.
        QTimer watchdog;
        watchdog.setSingleShot(true);
        connect(&watchdog, &QTimer::timeout, [] { QCoreApplication::exit(7); });
        watchdog.start(20000);
        // Queued, since a quit asked for before exec() runs would have no effect.
        QTimer::singleShot(0, act("actionExit"), &QAction::trigger);
        QCOMPARE(QApplication::exec(), 0);
        QVERIFY(!framor().isVisible());
        // A viewer may be destroyed or just hidden; one still on screen fails.
        for (const QPointer<PartsView> &viewer : std::as_const(viewers))
            QVERIFY(!viewer || !viewer->isVisible());
    }
};

// The whole form shows on a desktop screen; the platform's own 800 x 800 one would cut its tool
// bars down.
FRAMOR_TEST_MAIN_ON_SCREEN(ToolWindowsTest, "screen-1920x1080.json")
#include "tst_toolwindows.moc"
