/*
 * Drives the Framor main window through its own widgets and checks that the controls around the
 * tabs stay in step with the current window. The fixture catalogue is loaded once for the whole
 * run, while each test function builds its main window itself and has it and the current job
 * cleared afterwards. Most tests call startFramor(), add tabs by name and series through
 * WindowSet, and then read the palettes, slider, count box or units button that the new current
 * tab has refilled. Glass labels take a second path: they come from the current job's glassTypes,
 * change through a palette's context menu and editor, and go back into that list. The helpers in
 * the unnamed namespace act as the user would, since menus, editors and dialogs are reached by
 * events and not by direct calls.
 */
#include "app/Framor.h"
#include "app/ListWidget.h"
#include "app/WindowCopyUI.h"
#include "app/WindowSet.h"
#include "core/Dialogs.h"
#include "scene/ElevationView.h"
#include "scene/Window.h"
#include "service/Job.h"
#include "service/JobReader.h"
#include "tests/support/Catalogue.h"
#include "tests/support/MessageRecorder.h"
#include "tests/support/TestItem.h"
#include "tests/support/TestMain.h"

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPushButton>
#include <QSignalSpy>
#include <QSlider>
#include <QSpinBox>
#include <QSplitter>
#include <QTimer>
#include <QToolBar>
#include <QToolBox>

#include <memory>

namespace {

// Keeps the row order, so a comparison with an expected list checks the sorting as well as the
// contents.
QStringList entryTexts(const QListWidget *palette)
{
    QStringList texts;
    for (int i = 0; i < palette->count(); ++i)
        texts << palette->item(i)->text();
    return texts;
}

// Asks the model for the data a drag of this row would carry. mimeData() hands over a new object
// that the caller has to delete, hence the unique_ptr. A model that offers nothing gives an empty
// text and no crash.
QString dragText(ListWidget *palette, int row)
{
    const std::unique_ptr<QMimeData> data(
        palette->model()->mimeData({palette->model()->index(row, 0)}));
    return data ? data->text() : QString();
}

// Opens the palette's context menu on its current entry and picks "Change Label" when a menu
// shows; true when one showed.
bool pickChangeLabel(ListWidget *palette)
{
    bool shown = false;
    // The timer is set before the event goes out because a menu may block inside its own loop
    // until it closes, and the timer then fires within that loop. The lambda holds a reference to
    // a local variable, so it has to run before this function returns.
    QTimer::singleShot(0, palette, [&shown] {
        if (auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget())) {
            // Counts as shown only if "Change Label" is the sole entry, so an additional or
            // renamed action makes the callers' checks fail.
            shown = menu->actions().size() == 1 &&
                    menu->actions().first()->text() == QLatin1String("Change Label");
            menu->actions().first()->trigger();
            // Triggering an action from code leaves the popup open. Closing it is what lets a
            // menu's loop end and sendEvent() below return.
            menu->close();
        }
    });
    // Needs a current entry: the position is the middle of its rectangle in viewport coordinates.
    // The event goes to the viewport because a scroll area receives its mouse and context menu
    // events there.
    const QPoint pos = palette->visualItemRect(palette->currentItem()).center();
    QContextMenuEvent event(QContextMenuEvent::Mouse, pos, palette->viewport()->mapToGlobal(pos));
    QCoreApplication::sendEvent(palette->viewport(), &event);
    QCoreApplication::processEvents(); // the timer, when no menu ran its own loop
    return shown;
}

// Relabels the palette's entry of `detail` through its context menu and editor.
bool relabel(ListWidget *palette, const QString &detail, const QString &label)
{
    const QListWidgetItem *entry = nullptr;
    // Searches by the detail in the user role and not by the shown text, because the text changes
    // with each relabelling: after G1 becomes "Low-E" the entry is still found as G1. The loop
    // ends at the first match.
    for (int row = 0; row < palette->count() && !entry; ++row) {
        if (palette->item(row)->data(Qt::UserRole).toString() == detail)
            entry = palette->item(row);
    }
    if (!entry)
        return false;
    palette->setCurrentItem(const_cast<QListWidgetItem *>(entry));
    if (!pickChangeLabel(palette) || !palette->labelEditor())
        return false;
    palette->labelEditor()->setText(label);
    QTest::keyClick(palette->labelEditor(), Qt::Key_Return);
    // Succeeds only if Return has also made the palette let go of its editor.
    return !palette->labelEditor();
}

} // namespace

class MainWindowTest : public QObject
{
    Q_OBJECT

private:
    // Null until startFramor() runs and again after cleanup(), so tabs(), showFramor() and
    // placeholder() may be called only after startFramor(). Tests of the bare form use a local
    // Framor and leave this one null.
    std::unique_ptr<Framor> m_framor;

    // A main window past the catalogue chain's end, as the program has it before a job loads.
    void startFramor()
    {
        m_framor = std::make_unique<Framor>();
        m_framor->startup();
    }
    WindowSet *tabs() const { return m_framor->windowSet(); }
    // Shown and active, as the user has it.
    bool showFramor()
    {
        // Tests that click a button or ask for the focus need a window that is visible and active.
        // The result is false when the window system does not activate it in time.
        m_framor->show();
        m_framor->activateWindow();
        return QTest::qWaitForWindowActive(m_framor.get());
    }
    // Finds the view by object name anywhere below the main window, so it still works when the
    // view's page is not a tab.
    ElevationView *placeholder() const
    {
        return m_framor->findChild<ElevationView *>(QStringLiteral("graphicsView"));
    }

private Q_SLOTS:
    void initTestCase()
    {
        QString error;
        QVERIFY2(FramorTest::loadFixtureCatalogue(QStringLiteral("catalogue.sql"), &error),
                 qPrintable(error));
        // Done once, before copyWindowMakesACurrentCopy() puts a TestItem in a window and expects
        // to find it again in the copy.
        TestItem::registerKind();
        // A series of its own for the glass labels.
        for (const char *detail : {"G1", "G2", "G3"}) {
            // Series SL gets three glass details whose names are easy to pair with labels such as
            // "G1::Clear".
            QVERIFY2(FramorTest::execMaterial(
                         QStringLiteral("insert into assemblyconnections values ('SL', 'Glass', "
                                        "'%1', 'Main Part', 'Any Direction', 'SET-L', 'PSUP')")
                             .arg(QLatin1String(detail)),
                         &error),
                     qPrintable(error));
        }
        // The same detail name G1, this time as a vertical mullion. The row "glass palette only"
        // uses it to show that a glass label for G1 leaves the mullion palette alone.
        QVERIFY(FramorTest::execMaterial(
            "insert into assemblyconnections values ('SL', 'VMullion', 'G1', 'Main Part', "
            "'Any Direction', 'SET-L', 'PSUP')",
            &error));
    }

    // Runs after each data row too, and also after a failed check, which returns early from its
    // test. The main window goes first, so it is no longer alive when the job is cleared. Tests
    // that expect no current job depend on the clearing.
    void cleanup()
    {
        m_framor.reset();
        clearCurrentJob();
    }

    void palettesOfTheForm_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<QString>("page");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("palette");
        // Each row holds the page's object name, its title and the palette's object name. The
        // order is that of the tool box, since the index is counted from it below: "Head" is the
        // fourth row and so has to be page 3.
        const QStringList rows[] = {
            {"vert_Page", "Vertical Mullions", "VMullions"},
            {"hor_page", "Horizontal Mullions", "HMullions"},
            {"page", "Jamb", "Jamb"},
            {"page_2", "Head", "Head"},
            {"page_3", "Sill", "Sill"},
            {"glass_items", "Glass", "Glass"},
            {"door_page", "Doors", "Doors"},
            {"vent_page", "Vents", "Vents"},
            {"extra_Page", "Extras", "Extras"},
        };
        int index = 0;
        for (const QStringList &row : rows) {
            QTest::addRow("%s", qPrintable(row.at(2)))
                << index << row.at(0) << row.at(1) << row.at(2);
            ++index;
        }
    }

    void palettesOfTheForm()
    {
        QFETCH(int, index);
        QFETCH(QString, page);
        QFETCH(QString, title);
        QFETCH(QString, palette);
        // No startup() here, so the checks see what the constructor alone sets up.
        Framor framor;
        auto *toolBox = framor.findChild<QToolBox *>(QStringLiteral("toolBox"));
        QVERIFY(toolBox);
        QCOMPARE(toolBox->count(), 9);
        // Page 2 is "Jamb" in the rows above.
        QCOMPARE(toolBox->currentIndex(), 2);
        QCOMPARE(toolBox->widget(index)->objectName(), page);
        QCOMPARE(toolBox->itemText(index), title);
        // The search starts at the page, so a palette that sits on the wrong page is not found.
        // The next check then ties it to the one that palette() returns by name.
        auto *list = toolBox->widget(index)->findChild<ListWidget *>(palette);
        QVERIFY(list);
        QCOMPARE(framor.palette(palette), list);
        QCOMPARE(list->count(), 0);
        // Before startup the form alone decides: all but the two mullion palettes drag.
        QCOMPARE(list->dragEnabled(), index >= 2);
    }

    void bareFormHasNoTab()
    {
        Framor framor;
        QCOMPARE(framor.windowTitle(), QStringLiteral("Framor"));
        QCOMPARE(framor.windowSet()->count(), 0);
        QVERIFY(!framor.currentWindow());
        QVERIFY(framor.menuBar()->actions().isEmpty());
        QCOMPARE(framor.versionText(), QStringLiteral("Version 4.12"));
        // The placeholder page is out of the tab set, but its view lives on.
        QVERIFY(placeholderOf(framor));
        // The view's parent is the page it was placed on; indexOf() gives -1 for a widget that is
        // not a tab.
        QCOMPARE(framor.windowSet()->indexOf(placeholderOf(framor)->parentWidget()), -1);
    }

    void startupFillsTheFixedParts()
    {
        startFramor();
        QCOMPARE(entryTexts(m_framor->palette("Extras")),
                 (QStringList{"Horizontal Grid Line", "Vertical Grid Line", "Label"}));
        // Startup turns dragging on for the two mullion palettes, which the bare form has switched
        // off.
        QCOMPARE(m_framor->palette("VMullions")->dragEnabled(), true);
        QCOMPARE(m_framor->palette("HMullions")->dragEnabled(), true);
        QCOMPARE(m_framor->seriesLabel()->text(), QString());
        QCOMPARE(m_framor->currentSeries(), QString());
        QCOMPARE(m_framor->scaleSlider()->value(), 100);
        QCOMPARE(m_framor->scaleSlider()->maximum(), 999);
        QCOMPARE(dragText(m_framor->palette("Extras"), 2), QStringLiteral("Extras,Label"));
        // Checked separately because dragText() reads the data's plain text and would not notice a
        // change in the types the model announces.
        QCOMPARE(m_framor->palette("Extras")->model()->mimeTypes(), QStringList{"text/simple"});
        // Until a window is current the slider zooms the placeholder view.
        const qreal before = placeholder()->transform().m11();
        m_framor->scaleSlider()->setValue(500);
        // A larger slider value means a smaller picture: going from 100 to 500 leaves a quarter of
        // the horizontal scale, so 1.0 would become 0.25.
        QCOMPARE(placeholder()->transform().m11(), before * 0.25);
    }

    void palettesListTheSeries_data()
    {
        QTest::addColumn<QString>("series");
        QTest::addColumn<QString>("palette");
        QTest::addColumn<QStringList>("entries");
        QTest::newRow("vertical, ordered, repeat once")
            << "SP"
            << "VMullions" << QStringList{"V-1", "V-2"};
        QTest::newRow("horizontal") << "SP"
                                    << "HMullions" << QStringList{"H-9"};
        QTest::newRow("jamb") << "SP"
                              << "Jamb" << QStringList{"J-1"};
        QTest::newRow("head") << "SP"
                              << "Head" << QStringList{"HD-1"};
        QTest::newRow("sill") << "SP"
                              << "Sill" << QStringList{"SL-1"};
        // The expected order is that of the character codes, G (71), S (83), g (103). Sorting
        // without regard to case would put the two clear glasses side by side, and merging without
        // regard to case would drop one of them.
        QTest::newRow("glass, case kept apart")
            << "SP"
            << "Glass" << QStringList{"G-CLEAR", "Spandrel", "g-clear"};
        QTest::newRow("doors") << "SP"
                               << "Doors" << QStringList{"D-1"};
        QTest::newRow("vents") << "SP"
                               << "Vents" << QStringList{"VT-1"};
        QTest::newRow("other series") << "SQ"
                                      << "VMullions" << QStringList{"QV-1"};
        // A series may lack a kind of part altogether; its palette is then empty.
        QTest::newRow("other series, no heads") << "SQ"
                                                << "Head" << QStringList{};
        // A series the catalogue does not have still gets its tab and its name in the palette,
        // with no entries.
        QTest::newRow("unknown series") << "none"
                                        << "Glass" << QStringList{};
    }

    void palettesListTheSeries()
    {
        QFETCH(QString, series);
        QFETCH(QString, palette);
        QFETCH(QStringList, entries);
        startFramor();
        // Adding a tab makes it current, and this fills the palettes for its series.
        tabs()->addNewWindow(QStringLiteral("W1"), series);
        ListWidget *list = m_framor->palette(palette);
        QCOMPARE(list->seriesName(), series);
        QCOMPARE(entryTexts(list), entries);
        for (int row = 0; row < list->count(); ++row) {
            // Without a job there are no labels, so the shown text and the detail in the user role
            // are the same. The drag text puts the palette name in front, for example
            // "VMullions,V-1".
            QCOMPARE(list->item(row)->data(Qt::UserRole).toString(), entries.at(row));
            QCOMPARE(dragText(list, row), palette + QLatin1Char(',') + entries.at(row));
        }
    }

    void failingStatementListsNothing()
    {
        startFramor();
        tabs()->addNewWindow(QStringLiteral("W1"), QStringLiteral("SP"));
        ListWidget *list = m_framor->palette("VMullions");
        // The palette has to be filled first, or the zero at the end would prove nothing.
        QCOMPARE(list->count(), 2);
        QString error;
        // Renaming the table makes the palette's statement fail while the connection itself keeps
        // working.
        QVERIFY2(FramorTest::execMaterial(
                     "alter table assemblyconnections rename to assemblyconnections_away", &error),
                 qPrintable(error));
        list->getItems();
        // The count is kept and the table renamed back before it is compared. A failed QCOMPARE
        // returns at once, and since the catalogue is loaded only once, later tests would then run
        // without their table.
        const int listed = list->count();
        QVERIFY(FramorTest::execMaterial(
            "alter table assemblyconnections_away rename to assemblyconnections", &error));
        QCOMPARE(listed, 0);
    }

    void firstTabConnectsTheMainWindow()
    {
        startFramor();
        tabs()->addNewWindow(QStringLiteral("W1"), QStringLiteral("SP"));
        QCOMPARE(tabs()->count(), 1);
        QCOMPARE(tabs()->currentIndex(), 0);
        QCOMPARE(tabs()->tabText(0), QStringLiteral("W1"));
        ElevationView *view = tabs()->view(0);
        QCOMPARE(m_framor->currentWindow(), view->window());
        QCOMPARE(m_framor->windowList(), QList<Window *>{view->window()});
        QCOMPARE(view->window()->windowID(), QStringLiteral("W1"));
        // Only a name and a series were passed in, so the supplier has to be looked up for the
        // series.
        QCOMPARE(view->window()->supplier(), QStringLiteral("PSUP"));
        QCOMPARE(m_framor->scaleSlider()->value(), view->scaleValue());
        QCOMPARE(m_framor->seriesLabel()->text(), QStringLiteral("SP"));
        QCOMPARE(entryTexts(m_framor->palette("Jamb")), QStringList{"J-1"});
    }

    void tabChangeMovesTheControls()
    {
        startFramor();
        tabs()->addNewWindow(QStringLiteral("W1"), QStringLiteral("SP"));
        ElevationView *first = tabs()->view(0);
        // 300 and 4 differ from the 200 and 1 that a new window shows below, so a control that
        // keeps the previous window's value is noticed.
        first->setScale(300);
        first->window()->setCount(4);
        tabs()->addNewWindow(QStringLiteral("W2"), QStringLiteral("SQ"));
        ElevationView *second = tabs()->view(1);
        QCOMPARE(tabs()->currentIndex(), 1);
        QCOMPARE(m_framor->currentWindow(), second->window());
        QCOMPARE(m_framor->scaleSlider()->value(), 200);
        QCOMPARE(m_framor->frameCountBox()->value(), 1);
        QCOMPARE(entryTexts(m_framor->palette("VMullions")), QStringList{"QV-1"});

        // While the controls take over 300 and 4 they must no longer be connected to the second
        // window, or it would receive these values. The checks after the switch look for exactly
        // that.
        tabs()->setCurrentIndex(0);
        QCOMPARE(m_framor->currentWindow(), first->window());
        QCOMPARE(m_framor->scaleSlider()->value(), 300);
        QCOMPARE(m_framor->frameCountBox()->value(), 4);
        QCOMPARE(m_framor->seriesLabel()->text(), QStringLiteral("SP"));
        QCOMPARE(entryTexts(m_framor->palette("VMullions")), (QStringList{"V-1", "V-2"}));
        // Showing the other window's values changed neither window.
        QCOMPARE(first->scaleValue(), 300);
        QCOMPARE(second->scaleValue(), 200);
        QCOMPARE(second->window()->count(), 1);

        // From here on the controls are moved as a user would move them: a change has to reach the
        // current window and leave the other one as it was.
        m_framor->scaleSlider()->setValue(500);
        QCOMPARE(first->scaleValue(), 500);
        QCOMPARE(second->scaleValue(), 200);
        m_framor->frameCountBox()->setValue(7);
        QCOMPARE(first->window()->count(), 7);
        QCOMPARE(second->window()->count(), 1);

        tabs()->setCurrentIndex(1);
        QCOMPARE(m_framor->frameCountBox()->value(), 1);
        m_framor->scaleSlider()->setValue(50);
        QCOMPARE(second->scaleValue(), 50);
        QCOMPARE(first->scaleValue(), 500);
        QCOMPARE(first->window()->count(), 7);
    }

    // The Inches / Metric button tells the current window's units, pressed for a metric one,
    // from the job's first window on; one click switches the current window's units.
    void unitsButtonFollowsTheCurrentWindow()
    {
        startFramor();
        QVERIFY(showFramor());
        // The fixture job brings two windows, the first metric and the second not, so both states
        // of the button can be seen without preparing them.
        m_framor->importJob(QStringLiteral(FRAMOR_FIXTURES_DIR "/job.xml"));
        const QList<Window *> windows = m_framor->windowList();
        QCOMPARE(windows.size(), 2);
        QVERIFY(windows.at(0)->isMetric());
        QVERIFY(!windows.at(1)->isMetric());
        auto *metric = m_framor->findChild<QAction *>(QStringLiteral("actionMetric"));
        QVERIFY(metric);
        // widgetForAction() gives the button the tool bar made for the action. Clicking that, and
        // not triggering the action, covers the button as well; it is visible only because the
        // main window was shown first.
        QWidget *button = m_framor->findChild<QToolBar *>(QStringLiteral("windowToolBar"))
                              ->widgetForAction(metric);
        QVERIFY(button && button->isVisible());
        // The check mark and the text are tested together, because either could fall behind when
        // the tab changes.
        const auto shows = [metric](bool metricWindow) {
            return metric->isChecked() == metricWindow &&
                   metric->text() ==
                       (metricWindow ? QLatin1String("Metric") : QLatin1String("Inches"));
        };
        QVERIFY2(shows(true), "at start");

        // Each tab in turn, each clicked once; the other window keeps its units.
        const int tabsInTurn[] = {1, 0, 1, 0, 0};
        // The expected units, metric being true. The clicks turn {true, false} into {true, true},
        // {false, true}, {false, false}, {true, false} and finally {false, false}. The last step
        // stays on tab 0, so it tests a second click without a tab change in between.
        bool units[2] = {true, false};
        for (int tab : tabsInTurn) {
            tabs()->setCurrentIndex(tab);
            QCOMPARE(m_framor->currentWindow(), windows.at(tab));
            QVERIFY2(shows(units[tab]), qPrintable(QStringLiteral("tab %1").arg(tab)));
            QTest::mouseClick(button, Qt::LeftButton);
            units[tab] = !units[tab];
            QCOMPARE(windows.at(tab)->isMetric(), units[tab]);
            // 1 - tab is the other window's index, which holds for exactly two windows.
            QCOMPARE(windows.at(1 - tab)->isMetric(), units[1 - tab]);
            QVERIFY(shows(units[tab]));
        }
    }

    void removingTabsDeletesAndReconnects()
    {
        startFramor();
        tabs()->addNewWindow(QStringLiteral("W1"), QStringLiteral("SP"));
        tabs()->addNewWindow(QStringLiteral("W2"), QStringLiteral("SQ"));
        // A QPointer turns null when its object is deleted, so the views and windows can be
        // checked after their removal without touching freed memory.
        QPointer<ElevationView> firstView = tabs()->view(0);
        QPointer<Window> first = firstView->window();
        QPointer<ElevationView> secondView = tabs()->view(1);
        QPointer<Window> second = secondView->window();
        QCOMPARE(m_framor->currentWindow(), second.data());

        tabs()->removeWindow();
        // No events are processed in between, so the view and its window have to be deleted within
        // removeWindow() itself.
        QVERIFY(secondView.isNull());
        QVERIFY(second.isNull());
        QCOMPARE(tabs()->count(), 1);
        QCOMPARE(m_framor->currentWindow(), first.data());
        QCOMPARE(m_framor->seriesLabel()->text(), QStringLiteral("SP"));
        // The remaining window has to be connected again, not merely shown: a change of the box
        // must arrive in it.
        m_framor->frameCountBox()->setValue(3);
        QCOMPARE(first->count(), 3);

        tabs()->removeWindow();
        QVERIFY(firstView.isNull());
        QVERIFY(first.isNull());
        QCOMPARE(tabs()->count(), 0);
        QVERIFY(!m_framor->currentWindow());
        // Nothing is connected any more: not even the placeholder zoom of startup.
        const QTransform before = placeholder()->transform();
        // Values not used before in this test, because setValue() signals only a real change and a
        // leftover connection would otherwise stay unnoticed.
        m_framor->scaleSlider()->setValue(800);
        m_framor->frameCountBox()->setValue(9);
        QCOMPARE(placeholder()->transform(), before);
    }

    void loadWindowsRemovesEveryTab()
    {
        startFramor();
        tabs()->addNewWindow(QStringLiteral("W1"), QStringLiteral("SP"));
        tabs()->addNewWindow(QStringLiteral("W2"), QStringLiteral("SQ"));
        QPointer<Window> first = tabs()->view(0)->window();
        QPointer<Window> second = tabs()->view(1)->window();
        m_framor->loadWindows();
        QCOMPARE(tabs()->count(), 0);
        QVERIFY(first.isNull() && second.isNull());
        QVERIFY(!m_framor->currentWindow());
    }

    // Clearing the tabs connects none of the other windows on the way: the first stays
    // current until it goes last.
    void loadWindowsConnectsNoOtherWindow()
    {
        startFramor();
        for (const char *name : {"W1", "W2", "W3"})
            tabs()->addNewWindow(QLatin1String(name), QStringLiteral("SP"));
        // With the first tab current, removing it before the others would make a neighbour current
        // and send a signal for it.
        tabs()->setCurrentIndex(0);
        // Created after the tabs are added and the first is chosen, so it counts only what
        // loadWindows() sends.
        QSignalSpy changes(tabs(), &WindowSet::currentWindowChanged);
        m_framor->loadWindows();
        QCOMPARE(tabs()->count(), 0);
        // One signal, carrying null, is expected for three tabs; a signal for W2 or W3 on the way
        // would raise the count.
        QCOMPARE(changes.count(), 1);
        QCOMPARE(changes.first().first().value<Window *>(), nullptr);
        // If painting is suspended while the tabs are cleared, it has to be on again afterwards,
        // or the tab set would stay frozen.
        QVERIFY(tabs()->updatesEnabled());
    }

    void copyWindowMakesACurrentCopy()
    {
        startFramor();
        tabs()->addNewWindow(QStringLiteral("W1"), QStringLiteral("SP"));
        Window *original = tabs()->view(0)->window();
        auto *item = new TestItem(original);
        item->setSize(100, 200);
        item->setPos(30, 40);

        tabs()->copyWindow(QStringLiteral("W1 copy"));
        QCOMPARE(tabs()->count(), 2);
        QCOMPARE(tabs()->currentIndex(), 1);
        QCOMPARE(tabs()->tabText(1), QStringLiteral("W1 copy"));
        Window *copy = tabs()->view(1)->window();
        QVERIFY(copy != original);
        QCOMPARE(m_framor->currentWindow(), copy);
        QCOMPARE(copy->windowID(), QStringLiteral("W1 copy"));
        QCOMPARE(copy->series(), QStringLiteral("SP"));
        // The copied item keeps its object name, which is how it is found among the copy's items.
        // The position shows that its data came along.
        FrameItem *copied = findItemByName(item->objectName(), copy->items());
        QVERIFY(copied);
        QCOMPARE(copied->pos(), QPointF(30, 40));
        QCOMPARE(original->windowID(), QStringLiteral("W1"));
    }

    // Copy Window under a taken name, in the real dialog: the box, and the dialog stays open
    // with the name selected to be typed over; a free name then makes the copy.
    void copyUnderATakenNameKeepsTheDialog()
    {
        startFramor();
        tabs()->addNewWindow(QStringLiteral("W1"), QStringLiteral("SP"));
        tabs()->addNewWindow(QStringLiteral("W2"), QStringLiteral("SP"));
        QVERIFY(showFramor());
        FramorTest::MessageRecorder boxes;
        // With an empty handler the real dialog runs. The previous handler is put back before the
        // first comparison of the results, because a failed check returns at once and would leave
        // the empty one to later tests.
        const Dialogs::Handler previous = Dialogs::setHandler({});
        QStringList steps;
        const auto yes = [](bool b) {
            return b ? QStringLiteral("true") : QStringLiteral("false");
        };
        // copyWindow() does not return while the dialog is open, so the user's steps come from a
        // timer that runs in the dialog's loop. Ticks before the dialog is visible do nothing.
        QTimer probe;
        connect(&probe, &QTimer::timeout, this, [&] {
            auto *dialog = qobject_cast<WindowCopyUI *>(QApplication::activeModalWidget());
            if (!dialog || !dialog->isVisible())
                return;
            auto *name = dialog->findChild<QLineEdit *>(QStringLiteral("lineEdit"));
            auto *ok = dialog->findChild<QPushButton *>(QStringLiteral("pushButton"));
            // The number of recorded steps tells which one is next: none yet means the taken name,
            // one means the free name.
            if (steps.isEmpty()) {
                QTest::keyClicks(name, QStringLiteral("W1"));
                ok->click();
                steps << QStringLiteral("W1: %1, shown %2, \"%3\" selected, focus %4")
                             .arg(boxes.summary().join(u'|'))
                             .arg(yes(dialog->isVisible()), name->selectedText(),
                                  yes(dialog->focusWidget() == name));
            } else if (steps.size() == 1) {
                // keyClicks() types at the cursor and replaces a selection. If W1 were not
                // selected, the field would read "W1W3", which the recorded text would show.
                QTest::keyClicks(name, QStringLiteral("W3"));
                steps << QStringLiteral("W3: %1").arg(name->text());
                // The text is recorded before this click, since accepting the name ends the
                // dialog.
                ok->click();
                probe.stop();
            }
        });
        probe.start(10);
        m_framor->copyWindow();
        // Also covers a dialog that ended before the second step; the timer's lambda refers to
        // local variables and must not run on.
        probe.stop();
        Dialogs::setHandler(previous);
        QCOMPARE(steps.join(u'\n'),
                 QStringLiteral("W1: warning: Cannot duplicate Frame Names / Please Pick a "
                                "different Name, shown true, \"W1\" selected, focus true\n"
                                "W3: W3"));
        // Only the taken name raised a box.
        QCOMPARE(boxes.count(), 1);
        QCOMPARE(tabs()->count(), 3);
        QCOMPARE(tabs()->tabText(2), QStringLiteral("W3"));
        QCOMPARE(m_framor->currentWindow()->windowID(), QStringLiteral("W3"));
    }

    void labelMenuOnlyForGlass_data()
    {
        QTest::addColumn<QString>("palette");
        QTest::addColumn<QString>("entry");
        QTest::addColumn<bool>("menu");
        QTest::newRow("glass") << "Glass"
                               << "G-CLEAR" << true;
        // The glass palette alone does not decide: its "Spandrel" entry has no menu either.
        QTest::newRow("spandrel glass") << "Glass"
                                        << "Spandrel" << false;
        QTest::newRow("mullion") << "VMullions"
                                 << "V-1" << false;
    }

    void labelMenuOnlyForGlass()
    {
        QFETCH(QString, palette);
        QFETCH(QString, entry);
        QFETCH(bool, menu);
        startFramor();
        tabs()->addNewWindow(QStringLiteral("W1"), QStringLiteral("SP"));
        ListWidget *list = m_framor->palette(palette);
        // value(0) gives null when nothing matches, which the next check reports.
        list->setCurrentItem(list->findItems(entry, Qt::MatchExactly).value(0));
        QVERIFY(list->currentItem());
        QCOMPARE(pickChangeLabel(list), menu);
        // The editor must appear exactly when the menu does, and it starts with the entry's
        // present text.
        QCOMPARE(list->labelEditor() != nullptr, menu);
        if (menu)
            QCOMPARE(list->labelEditor()->text(), entry);
    }

    void labelEditorRelabelsItsEntry()
    {
        startFramor();
        tabs()->addNewWindow(QStringLiteral("W1"), QStringLiteral("SP"));
        ListWidget *glass = m_framor->palette("Glass");
        glass->setCurrentRow(0); // G-CLEAR
        QVERIFY(pickChangeLabel(glass));
        QPointer<QLineEdit> editor = glass->labelEditor();
        QVERIFY(editor);
        // The editor is a top-level window of its own. Without the check below, it could count
        // among the windows whose closing makes Qt quit the program.
        QVERIFY(editor->isWindow());
        QVERIFY(!editor->testAttribute(Qt::WA_QuitOnClose));

        // A second editor replaces the first.
        QVERIFY(pickChangeLabel(glass));
        // An object released with deleteLater() goes only when its deferred delete event is
        // handled. The test does not return to the event loop here, so it sends these events
        // itself.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(editor.isNull());
        editor = glass->labelEditor();

        glass->setCurrentRow(2); // the current entry moves on while the editor is open
        editor->setText(QStringLiteral("Clear"));
        QTest::keyClick(editor, Qt::Key_Return);
        // The text goes to row 0, for which the editor was opened, and not to row 2, which is
        // current by now. The drag text still names the detail G-CLEAR.
        QCOMPARE(entryTexts(glass), (QStringList{"Clear", "Spandrel", "g-clear"}));
        QCOMPARE(dragText(glass, 0), QStringLiteral("Glass,G-CLEAR"));
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(editor.isNull());
        QVERIFY(!glass->labelEditor());
    }

    void refreshClosesTheLabelEditor()
    {
        startFramor();
        tabs()->addNewWindow(QStringLiteral("W1"), QStringLiteral("SP"));
        ListWidget *glass = m_framor->palette("Glass");
        glass->setCurrentRow(0);
        QVERIFY(pickChangeLabel(glass));
        QPointer<QLineEdit> editor = glass->labelEditor();
        Q_EMIT m_framor->refreshComponents(); // the entries it was opened for are gone
        // The palette gives up the editor at once, while the object itself may live on until the
        // deferred deletion below.
        QVERIFY(!glass->labelEditor());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(editor.isNull());
    }

    void glassPaletteShowsTheJobsLabels_data()
    {
        QTest::addColumn<bool>("job");
        QTest::addColumn<QStringList>("glassTypes");
        QTest::addColumn<QString>("palette");
        QTest::addColumn<QStringList>("entries");
        // Each job entry is the detail, two colons and the label; entries without a matching label
        // show the detail itself.
        QTest::newRow("label for its detail")
            << true << QStringList{"G1::Clear"} << "Glass" << QStringList{"Clear", "G2", "G3"};
        QTest::newRow("several, in any order") << true << QStringList{"G3::Tinted", "G1::Clear"}
                                               << "Glass" << QStringList{"Clear", "G2", "Tinted"};
        // "G2::" is a label that happens to be empty, so the entry is blank and does not fall back
        // to "G2".
        QTest::newRow("empty label")
            << true << QStringList{"G2::"} << "Glass" << QStringList{"G1", "", "G3"};
        QTest::newRow("first of a detail counts") << true << QStringList{"G1::Clear", "G1::Grey"}
                                                  << "Glass" << QStringList{"Clear", "G2", "G3"};
        // Neither label applies: G9 is not in the series, and "g1" does not match "G1".
        QTest::newRow("detail not listed, case kept apart")
            << true << QStringList{"G9::Other", "g1::Lower"} << "Glass"
            << QStringList{"G1", "G2", "G3"};
        QTest::newRow("no job") << false << QStringList() << "Glass"
                                << QStringList{"G1", "G2", "G3"};
        QTest::newRow("glass palette only")
            << true << QStringList{"G1::Clear"} << "VMullions" << QStringList{"G1"};
    }

    void glassPaletteShowsTheJobsLabels()
    {
        QFETCH(bool, job);
        QFETCH(QStringList, glassTypes);
        QFETCH(QString, palette);
        QFETCH(QStringList, entries);
        // The job has to exist before the tab is added, because that is when the palette reads its
        // labels.
        if (job)
            replaceCurrentJob()->glassTypes = glassTypes;
        startFramor();
        tabs()->addNewWindow(QStringLiteral("W1"), QStringLiteral("SL"));
        ListWidget *list = m_framor->palette(palette);
        QCOMPARE(entryTexts(list), entries);
        // The labels are shown only: the drag data stays the detail.
        const QStringList details =
            palette == QLatin1String("Glass") ? QStringList{"G1", "G2", "G3"} : QStringList{"G1"};
        for (int row = 0; row < details.size(); ++row)
            QCOMPARE(dragText(list, row), palette + QLatin1Char(',') + details.at(row));
        // Showing labels must not sort, merge or drop anything in the job: G3 before G1 stays that
        // way.
        if (job)
            QCOMPARE(currentJob()->glassTypes, glassTypes);
    }

    void changeLabelKeepsItInTheJob()
    {
        replaceCurrentJob()->glassTypes = QStringList{"G1::Clear"};
        startFramor();
        tabs()->addNewWindow(QStringLiteral("W1"), QStringLiteral("SL"));
        ListWidget *glass = m_framor->palette("Glass");
        // A detail without a label is added at the end of the list. G1 below already has one, so
        // its entry is replaced in its place and the list keeps its two entries and their order.
        QVERIFY(relabel(glass, QStringLiteral("G2"), QStringLiteral("Tinted")));
        QCOMPARE(currentJob()->glassTypes, (QStringList{"G1::Clear", "G2::Tinted"}));
        QVERIFY(relabel(glass, QStringLiteral("G1"), QStringLiteral("Low-E")));
        const QStringList stored{"G1::Low-E", "G2::Tinted"};
        QCOMPARE(currentJob()->glassTypes, stored);
        QCOMPARE(entryTexts(glass), (QStringList{"Low-E", "Tinted", "G3"}));

        // Written to the job file and read back from it.
        const QString xml = m_framor->jobToXml();
        QVERIFY2(xml.contains(QStringLiteral("<Type Detail=\"G1\" Label=\"Low-E\"/>")),
                 qPrintable(xml));
        // Read into a separate job, so the comparison cannot be met by what the current job still
        // holds. The labels here are plain ASCII, so toLatin1() loses nothing.
        Job readBack;
        JobReader reader;
        QVERIFY2(reader.read(xml.toLatin1(), &readBack), qPrintable(reader.errorString()));
        QCOMPARE(readBack.glassTypes, stored);

        // Shown by the next refresh, the details still dragged.
        Q_EMIT m_framor->refreshComponents();
        QCOMPARE(entryTexts(glass), (QStringList{"Low-E", "Tinted", "G3"}));
        QCOMPARE(dragText(glass, 0), QStringLiteral("Glass,G1"));
        QCOMPARE(dragText(glass, 1), QStringLiteral("Glass,G2"));

        // An empty label is a label too.
        QVERIFY(relabel(glass, QStringLiteral("G2"), QString()));
        // Clearing the label keeps the entry as "G2::" and does not remove it from the list.
        QCOMPARE(currentJob()->glassTypes, (QStringList{"G1::Low-E", "G2::"}));
    }

    void noLabelKeptWithoutAJob()
    {
        startFramor();
        tabs()->addNewWindow(QStringLiteral("W1"), QStringLiteral("SL"));
        ListWidget *glass = m_framor->palette("Glass");
        // Without a job the new label reaches only the palette entry. The next refresh fills the
        // palette from the catalogue again, and "Clear" is back to "G1".
        QVERIFY(relabel(glass, QStringLiteral("G1"), QStringLiteral("Clear")));
        QCOMPARE(entryTexts(glass), (QStringList{"Clear", "G2", "G3"}));
        QVERIFY(!currentJob());
        Q_EMIT m_framor->refreshComponents();
        QCOMPARE(entryTexts(glass), (QStringList{"G1", "G2", "G3"}));
    }

private:
    // For a main window the test holds itself; placeholder() looks in m_framor, which is null
    // there.
    static ElevationView *placeholderOf(const Framor &framor)
    {
        return framor.findChild<ElevationView *>(QStringLiteral("graphicsView"));
    }
};

// The test class is declared in a source file and uses Q_OBJECT, so its moc output has to be
// included here, after the class.
FRAMOR_TEST_MAIN(MainWindowTest)
#include "tst_mainwindow.moc"
