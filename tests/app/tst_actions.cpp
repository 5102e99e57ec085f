/*
 * Checks the main window's actions against a table of expected properties, and the make-up and
 * order of its menus and tool bars. Both tests build a local Framor over the fixture that init()
 * loads and leave the inherited m_framor null, so cleanup() has no window to destroy.
 * actionTable() runs once per row and uses the row's tag as the name to look up.
 * menusAndToolBarsInOrder() inspects one window as a whole, first unshown and then shown.
 */
#include "app/Framor.h"
#include "tests/app/CommandAnswers.h"
#include "tests/app/MainWindowCase.h"
#include "tests/support/TestMain.h"

#include <QAction>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QSlider>
#include <QSpinBox>
#include <QToolBar>

#include <memory>

namespace {

// Keeps the order of the list, so comparing the result checks order as well as content. An entry
// without an object name, such as a plain separator, comes out as an empty string and makes the
// comparison fail.
QStringList objectNames(const QList<QAction *> &actions)
{
    QStringList names;
    for (const QAction *a : actions)
        names << a->objectName();
    return names;
}

} // namespace

// The main window's actions: their texts, keys and icons, and the menus and tool bars they
// stand in.
class ActionsTest : public QObject, protected FramorTest::MainWindowCase
{
    Q_OBJECT

private Q_SLOTS:
    // QTest calls this before each test function and again before each data row, so every row of
    // the table starts from a freshly loaded catalogue.
    void init() { beginCase(); }
    void cleanup() { endCase(); }

    // --- the actions -----------------------------------------------------------------------

    void actionTable_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("icon");
        QTest::addColumn<QKeySequence>("shortcut");
        QTest::addColumn<QString>("toolTip");
        QTest::addColumn<bool>("checkable");
        QTest::addColumn<QStringList>("holders"); // in the order the action went in
        // A default-made sequence is empty and equals the shortcut of an action that has none set.
        const QKeySequence none;
        const auto key = [](const char *text) { return QKeySequence(QString::fromLatin1(text)); };
        // The usual holders, menu first. The order matters because actionTable() compares whole
        // lists.
        const QStringList align{"menuAlignments", "alignToolBar"};
        const QStringList window{"menuWindows", "windowToolBar"};
        // The reference return type must be spelled out: QTestData cannot be copied, and the
        // values streamed in have to reach the row that QTest keeps.
        const auto row = [](const char *name) -> QTestData & { return QTest::newRow(name); };
        row("actionUndoLastAction")
            << "Undo Last Action"
            << "undo.png" << key("Ctrl+Z") << "Undo Last Action" << false << align;
        row("actionLeftAlign") << "&Left Align"
                               << "designer_left.png" << key("Ctrl+L") << "Align Left" << false
                               << align;
        row("actionRightAlign") << "&Right Align"
                                << "designer_right.png" << key("Ctrl+R") << "Align Right" << false
                                << align;
        row("actionTopAlign") << "&Top Align"
                              << "designer_up.png" << key("Ctrl+T") << "Align Top" << false
                              << align;
        row("actionBottomAlign") << "&Bottom Align"
                                 << "designer_down.png" << key("Ctrl+B") << "Align Bottom" << false
                                 << align;
        // An empty icon name makes actionTable() demand a null icon, so an icon added later to
        // such an action fails its row.
        row("actionJoin2Items") << "Join 2 Items"
                                << "" << key("Ctrl+J") << "Join 2 Items" << false << align;
        row("actionUnJoin2Items") << "unJoin 2 Items"
                                  << "" << key("Ctrl+U") << "unJoin 2 Items" << false << align;
        row("actionEqualizeSpace")
            << "Equalize &Space"
            << "equalspace.png" << key("Ctrl+Shift+S") << "Equalize Spaces" << false << align;
        row("actionNewWindow") << "&New Window"
                               << "newwindow.png" << key("Ctrl+N") << "New Window" << false
                               << window;
        row("actionViewJobDetails")
            << "View Job Details"
            << "" << none << "View Job Details" << false << QStringList{"menuJobs"};
        row("actionCopyWindow") << "&Copy Window"
                                << "editcopy.png" << key("Ctrl+C") << "Copy Window" << false
                                << window;
        // The empty holder list states that the action exists but stands in no menu and no tool
        // bar.
        row("actionLoadJob") << "&Load Job"
                             << "newwindow.png" << none << "Load Job" << false << QStringList();
        // No tool tip of its own: the text stands in.
        row("actionViewAll") << "View All"
                             << "" << none << "View All" << false << QStringList{"windowToolBar"};
        // A standard key takes the platform's own binding, so this row and the next name no
        // literal key and can match on different desktops.
        row("actionIncreaseFont") << "Increase Font"
                                  << "" << QKeySequence(QKeySequence::ZoomIn) << "Increase Font"
                                  << false << QStringList{"menuStyles"};
        row("actionDecreaseFont") << "Decrease Font"
                                  << "" << QKeySequence(QKeySequence::ZoomOut) << "Decrease Font"
                                  << false << QStringList{"menuStyles"};
        row("actionPrintWindow") << "&Print Window"
                                 << "print.png" << key("Ctrl+P") << "Print Window" << false
                                 << window;
        row("actionExportWindowToDxf")
            << "&Export Window to DXF"
            << "dxf.png" << key("Ctrl+E") << "Export Window to DXF" << false << window;
        row("actionDeleteWindow") << "&Delete Window"
                                  << "delete.png" << key("Ctrl+D") << "Delete Window" << false
                                  << window;
        // The one checkable action in the table, and its tool tip differs from its text.
        row("actionMetric") << "Metric"
                            << "" << none << "Set Metric Measurements" << true
                            << QStringList{"menuStyles", "windowToolBar"};
        row("actionBrushStyles") << "Brush Styles"
                                 << "" << none << "Brush Styles" << false
                                 << QStringList{"menuStyles"};
        row("actionSaveJob") << "&Save Job"
                             << "newwindow.png" << key("Ctrl+S") << "Save Job" << false
                             << QStringList{"menuJobs"};
        row("actionPartsReport") << "Parts Report"
                                 << "" << none << "Parts Report" << false
                                 << QStringList{"menuReports"};
        row("actionStockInventory")
            << "Stock Inventory"
            << "" << none << "Stock Inventory" << false << QStringList{"menuReports"};
        row("actionExit") << "Exit"
                          << "" << key("Ctrl+Q") << "Exit Application" << false
                          << QStringList{"menuJobs"};
        row("actionEqualizeSizes")
            << "Equalize Sizes"
            << "equalsize.png" << none << "Equalize Sizes" << false << align;
        // Tool bar before menu, the reverse of `align`: the same two holders, but `align` itself
        // would fail the ordered comparison here.
        row("actionClearAlarms") << "Clear Alarms"
                                 << "designer_timeedit.png" << none << "Clear Active Alarms"
                                 << false << QStringList{"alignToolBar", "menuAlignments"};
    }
    void actionTable()
    {
        QFETCH(QString, text);
        QFETCH(QString, icon);
        QFETCH(QKeySequence, shortcut);
        QFETCH(QString, toolTip);
        QFETCH(bool, checkable);
        QFETCH(QStringList, holders);
        // A new window for each row, so nothing done to one can show in the next.
        Framor main;
        main.startup();
        QAction *a = FramorTest::mainAction(main, QTest::currentDataTag());
        QCOMPARE(a->text(), text);
        QCOMPARE(a->shortcut(), shortcut);
        QCOMPARE(a->toolTip(), toolTip);
        QCOMPARE(a->isCheckable(), checkable);
        // Parts Report opens the estimating wizard: enabled like every other action.
        QVERIFY(a->isEnabled());
        QStringList heldBy;
        // The associated objects come in the order the action was added to them, which is what the
        // `holders` column records.
        for (QObject *holder : a->associatedObjects()) {
            // A tool bar shows its actions through buttons of its own.
            if (qobject_cast<QMenu *>(holder) || qobject_cast<QToolBar *>(holder))
                heldBy << holder->objectName();
        }
        QCOMPARE(heldBy, holders);
        if (icon.isEmpty()) {
            QVERIFY(a->icon().isNull());
        } else {
            const QImage image(QStringLiteral(":/Framor/Resources/") + icon);
            // Without this check a wrong file name could pass: a null image has an empty size, the
            // icon would give an empty pixmap for it, and the two nulls would compare equal.
            QVERIFY2(!image.isNull(), qPrintable(icon));
            // Asking for the image's own size avoids scaling, and the conversion is needed because
            // a pixmap may come back in another pixel format, which would make equal pictures
            // compare unequal.
            QCOMPARE(a->icon().pixmap(image.size()).toImage().convertToFormat(image.format()),
                     image);
        }
    }

    void menusAndToolBarsInOrder()
    {
        Framor main;
        main.startup();
        QStringList menus;
        // Joins object name and title, as in "menuJobs=&Jobs", so one list comparison covers name,
        // title, mnemonic and position.
        for (QAction *entry : main.menuBar()->actions())
            menus << entry->menu()->objectName() + QLatin1Char('=') + entry->text();
        QCOMPARE(menus, (QStringList{"menuJobs=&Jobs", "menuWindows=&Windows",
                                     "menuAlignments=&Alignments", "menuReports=Reports",
                                     "menuStyles=Styles"}));
        // Shared by the Alignments menu and the align tool bar, which must hold the same ten
        // actions in the same order.
        const QStringList alignments{"actionUndoLastAction", "actionLeftAlign",
                                     "actionRightAlign",     "actionTopAlign",
                                     "actionBottomAlign",    "actionJoin2Items",
                                     "actionUnJoin2Items",   "actionEqualizeSpace",
                                     "actionEqualizeSizes",  "actionClearAlarms"};
        const QList<QPair<QString, QStringList>> expected{
            {"menuJobs", {"actionViewJobDetails", "actionSaveJob", "actionExit"}},
            {"menuWindows",
             {"actionNewWindow", "actionCopyWindow", "actionPrintWindow",
              "actionExportWindowToDxf", "actionDeleteWindow"}},
            {"menuAlignments", alignments},
            {"menuReports", {"actionPartsReport", "actionStockInventory"}},
            {"menuStyles",
             {"actionIncreaseFont", "actionDecreaseFont", "actionMetric", "actionBrushStyles"}},
        };
        for (const auto &menu : expected)
            QCOMPARE(objectNames(main.findChild<QMenu *>(menu.first)->actions()), menu.second);

        QStringList bars;
        // findChildren() follows the order in which the bars became children of the window, so the
        // list compared below also fixes their order of creation.
        for (QToolBar *bar : main.findChildren<QToolBar *>()) {
            QCOMPARE(bar->windowTitle(), QString());
            QCOMPARE(main.toolBarArea(bar), Qt::TopToolBarArea);
            bars << bar->objectName();
        }
        QCOMPARE(bars, (QStringList{"windowToolBar", "alignToolBar", "frameToolBar"}));
        auto *windowBar = main.findChild<QToolBar *>("windowToolBar");
        // View All stands here but not in the Windows menu above, and Metric is shared with the
        // Styles menu.
        QCOMPARE(objectNames(windowBar->actions()),
                 (QStringList{"actionNewWindow", "actionCopyWindow", "actionViewAll",
                              "actionPrintWindow", "actionExportWindowToDxf", "actionDeleteWindow",
                              "actionMetric"}));
        QCOMPARE(objectNames(main.findChild<QToolBar *>("alignToolBar")->actions()), alignments);
        auto *frameBar = main.findChild<QToolBar *>("frameToolBar");
        QList<QWidget *> widgets;
        // The frame bar holds widgets rather than plain actions. Its actions merely wrap them, so
        // the widgets themselves have to be asked for.
        for (QAction *entry : frameBar->actions())
            widgets << frameBar->widgetForAction(entry);
        // Comes before the at() calls below, which need three entries.
        QCOMPARE(widgets.size(), 3);
        QCOMPARE(qobject_cast<QLabel *>(widgets.at(0))->text(), QStringLiteral("Frame Count:"));
        QCOMPARE(widgets.at(1), main.frameCountBox());
        QCOMPARE(widgets.at(2), main.scaleSlider());
        // isVisible() stays false until the window is shown. It also stays false for a widget that
        // a too narrow tool bar has moved out of sight, hence the wide screen chosen at the end.
        main.show();
        for (QWidget *widget : widgets)
            QVERIFY2(widget->isVisible(), widget->metaObject()->className());
        QVERIFY(main.seriesLabel()->isVisible());

        // No two actions answer one key.
        QSet<QKeySequence> keys;
        for (QAction *a : main.findChildren<QAction *>()) {
            // Actions without a key share the empty sequence and would otherwise count as clashing
            // with each other.
            if (a->shortcut().isEmpty())
                continue;
            QVERIFY2(!keys.contains(a->shortcut()), qPrintable(a->shortcut().toString()));
            keys.insert(a->shortcut());
        }
        // The table's fifteen Ctrl combinations plus the two zoom keys. An action with a new key
        // has to raise this number.
        QCOMPARE(keys.size(), 17);
    }
};

// The whole form shows on a desktop screen; the platform's own 800 x 800 one would cut its tool
// bars down.
FRAMOR_TEST_MAIN_ON_SCREEN(ActionsTest, "screen-1920x1080.json")
#include "tst_actions.moc"
