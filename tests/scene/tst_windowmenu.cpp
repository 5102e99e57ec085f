/*
 * Tests the menu a right click opens on the window's canvas: the entries offered for a selection,
 * the operation behind each entry, the dialog behind Properties... and the place where the menu
 * appears. Most tests build the menu directly from a selected count and a red item; the last sends
 * a context menu event to the scene. Two helpers turn a menu into a list of strings and find an
 * entry by its path, so the tables can be written as plain text. The catalogue has to be loaded
 * before the first fixture is built.
 */
#include "tests/support/Catalogue.h"
#include "tests/support/DialogAnswer.h"
#include "tests/support/MemberFixture.h"
#include "tests/support/TestMain.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGraphicsSceneContextMenuEvent>
#include <QLineEdit>
#include <QMenu>
#include <QTextEdit>
#include <QTimer>

#include <memory>

namespace {

// Each selection operation the canvas menu reaches, recorded by name.
class ProbeWindow : public Window
{
    Q_OBJECT
public:
    // Kept as a list rather than a flag, so an entry that runs two operations, or one twice, is
    // noticed.
    QStringList called;

public Q_SLOTS:
    // These slots only note their name and do not call the base class, so triggering an entry
    // changes nothing in the window.
    void vertMullions() { called << "vertMullions"; }
    void allGlass() { called << "allGlass"; }
    void deleteSelected() { called << "deleteSelected"; }
    void centerHorizontally() { called << "centerHorizontally"; }
    void equalizeSize() { called << "equalizeSize"; }
    void equalizeSpace() { called << "equalizeSpace"; }
    void alignTops() { called << "alignTops"; }
    void alignBottoms() { called << "alignBottoms"; }
    void alignLefts() { called << "alignLefts"; }
    void alignRights() { called << "alignRights"; }
    void addMeasurement() { called << "addMeasurement"; }
    void forceDistance() { called << "forceDistance"; }
    void changeRunThru() { called << "changeRunThru"; }
};

// The entries in order, a submenu's as "Title/entry"; a shortcut, if any, after a tab.
QStringList entries(QMenu *menu, const QString &prefix = QString())
{
    QStringList texts;
    for (QAction *action : menu->actions()) {
        QString text = prefix + action->text();
        // Since the shortcut becomes part of the string, adding or changing one makes the
        // comparison with the expected list fail.
        if (!action->shortcut().isEmpty())
            text += QLatin1Char('\t') + action->shortcut().toString();
        // A submenu gives its title first and then its entries, as in "Alignment>" followed by
        // "Alignment/Top". The recursion passes the path so far as the prefix.
        if (action->menu())
            texts << prefix + action->text() + QLatin1Char('>')
                  << entries(action->menu(), text + QLatin1Char('/'));
        else
            texts << text;
    }
    return texts;
}

// Follows a path one title at a time: "Alignment/Top" looks for "Alignment" here and then for
// "Top" in its submenu. Titles must match exactly. The action belongs to the menu and is gone once
// the menu is deleted.
QAction *findEntry(QMenu *menu, const QString &path)
{
    const QString first = path.section(QLatin1Char('/'), 0, 0);
    const QString rest = path.section(QLatin1Char('/'), 1);
    for (QAction *action : menu->actions()) {
        if (action->text() != first)
            continue;
        if (rest.isEmpty())
            return action;
        // The first action with a matching title decides; a later one with the same title is not
        // tried.
        return action->menu() ? findEntry(action->menu(), rest) : nullptr;
    }
    return nullptr;
}

// Red is the item given to MainSelect. Blue is an item that is selected while another one is red.
enum class Selection { None, RedVMullion, BlueVMullion, RedHMullion, Two, Three };

// Written in the form entries() produces, ready to be joined into the expected lists.
const QStringList alignment{
    "Alignment>",     "Alignment/Equalize Size", "Alignment/Equalize Spaces",
    "Alignment/Top",  "Alignment/Bottom",        "Alignment/Left",
    "Alignment/Right"};

// Puts the fixture into one of the listed selections, starting from nothing selected and no red
// item. MainSelect comes after setSelected because selecting an item can itself change which one
// is red.
void select(MemberFixture &f, Selection selection)
{
    f.window.clearSelection();
    f.window.MainSelect(nullptr);
    switch (selection) {
    case Selection::None:
        break;
    case Selection::RedVMullion:
        f.vm->setSelected(true);
        f.window.MainSelect(f.vm);
        break;
    // The transom is made red without being selected, so the count stays at one while the red item
    // is not the selected VMullion.
    case Selection::BlueVMullion:
        f.vm->setSelected(true);
        f.window.MainSelect(f.transom);
        break;
    case Selection::RedHMullion:
        f.transom->setSelected(true);
        f.window.MainSelect(f.transom);
        break;
    case Selection::Two:
        f.vm->setSelected(true);
        f.transom->setSelected(true);
        // The transom was selected last, so the VMullion is named red explicitly.
        f.window.MainSelect(f.vm);
        break;
    case Selection::Three:
        f.vm->setSelected(true);
        f.transom->setSelected(true);
        f.jambL->setSelected(true);
        f.window.MainSelect(f.vm);
        break;
    }
}

} // namespace

// QtTest passes table values through QVariant, so the enum has to be declared as a metatype, and
// at global scope, before a column can use it.
Q_DECLARE_METATYPE(Selection)

class WindowMenuTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // When this fails, QtTest skips the remaining tests, and the loader's message says why.
    void initTestCase()
    {
        QString error;
        QVERIFY2(FramorTest::loadFixtureCatalogue("members.sql", &error), qPrintable(error));
    }

    void entriesBySelection_data()
    {
        QTest::addColumn<Selection>("selection");
        QTest::addColumn<QStringList>("expected");
        const QString vertical = QStringLiteral("Select Vertical Mullions");
        const QString glass = QStringLiteral("select All Glass");
        const QString properties = QStringLiteral("Properties...");
        const QString remove = QStringLiteral("Delete Selected");
        const QString center = QStringLiteral("Center Group Horizontally");
        QTest::newRow("none") << Selection::None << QStringList{vertical, glass, properties};
        // Change RunThru appears only in this row: one item selected, and that item a red
        // VMullion.
        QTest::newRow("red VMullion")
            << Selection::RedVMullion
            << QStringList{vertical, glass, remove, "Change RunThru", properties};
        QTest::newRow("VMullion not red")
            << Selection::BlueVMullion << QStringList{vertical, glass, remove, properties};
        QTest::newRow("HMullion") << Selection::RedHMullion
                                  << QStringList{vertical, glass, remove, properties};
        // The red item is a VMullion here too, yet Change RunThru is absent because two items are
        // selected.
        QTest::newRow("two") << Selection::Two
                             << (QStringList{vertical, glass, remove, center} + alignment +
                                 QStringList{"Add Measurement", "Force Distance", properties});
        // The group entries remain with three selected, but Add Measurement and Force Distance go:
        // they need exactly two.
        QTest::newRow("three") << Selection::Three
                               << (QStringList{vertical, glass, remove, center} + alignment +
                                   QStringList{properties});
    }
    void entriesBySelection()
    {
        QFETCH(Selection, selection);
        QFETCH(QStringList, expected);
        MemberFixture f;
        select(f, selection);
        // The caller owns the menu. Declared after the fixture, it is destroyed first, while the
        // window its actions call still exists.
        const std::unique_ptr<QMenu> menu(
            f.window.buildCanvasMenu(int(f.window.selectedItems().size()), f.window.redItem()));
        QCOMPARE(entries(menu.get()), expected);
    }

    void eachEntryCallsItsOperation_data()
    {
        QTest::addColumn<QString>("entry");
        QTest::addColumn<QString>("slot");
        QTest::newRow("vertical") << "Select Vertical Mullions"
                                  << "vertMullions";
        QTest::newRow("glass") << "select All Glass"
                               << "allGlass";
        QTest::newRow("delete") << "Delete Selected"
                                << "deleteSelected";
        QTest::newRow("center") << "Center Group Horizontally"
                                << "centerHorizontally";
        QTest::newRow("size") << "Alignment/Equalize Size"
                              << "equalizeSize";
        QTest::newRow("spaces") << "Alignment/Equalize Spaces"
                                << "equalizeSpace";
        QTest::newRow("top") << "Alignment/Top"
                             << "alignTops";
        QTest::newRow("bottom") << "Alignment/Bottom"
                                << "alignBottoms";
        QTest::newRow("left") << "Alignment/Left"
                              << "alignLefts";
        QTest::newRow("right") << "Alignment/Right"
                               << "alignRights";
        QTest::newRow("measurement") << "Add Measurement"
                                     << "addMeasurement";
        QTest::newRow("distance") << "Force Distance"
                                  << "forceDistance";
        QTest::newRow("run-through") << "Change RunThru"
                                     << "changeRunThru";
    }
    void eachEntryCallsItsOperation()
    {
        QFETCH(QString, entry);
        QFETCH(QString, slot);
        ProbeWindow window;
        auto *vm = makeVMullion(&window, "VMullion", "VM-1", QPointF(0, 0), 1000);
        vm->setSelected(true);
        window.MainSelect(vm);
        // Two selected for most entries; the run-through needs its one red VMullion.
        const int selected = slot == QLatin1String("changeRunThru") ? 1 : 2;
        // The count is simply an argument, so one real item is enough even when the menu is built
        // for two.
        const std::unique_ptr<QMenu> menu(window.buildCanvasMenu(selected, vm));
        QAction *action = findEntry(menu.get(), entry);
        QVERIFY(action);
        action->trigger();
        QCOMPARE(window.called, QStringList{slot});
    }

    void propertiesEditsThisWindow_data()
    {
        QTest::addColumn<bool>("accept");
        QTest::newRow("OK") << true;
        QTest::newRow("Cancel") << false;
    }
    // Runs the same edits through OK and Cancel: the first must reach the window, the second must
    // leave its XML exactly as it was.
    void propertiesEditsThisWindow()
    {
        QFETCH(bool, accept);
        MemberFixture f;
        // Rain on and these notes differ from a new window's values, so finding them in the dialog
        // shows that it was filled from this window.
        f.window.setRain(true);
        f.window.setNotes(QStringLiteral("check sill"));
        const QString before = f.window.toXml();

        QString name;
        // Starts as the opposite of the expected value, as rain does below, so a callback that
        // never ran cannot pass the checks.
        bool nameEnabled = true;
        QString series;
        bool rain = false;
        QString notes;
        // Runs while the dialog is open. It only collects values, because the QtTest macros use a
        // plain return and cannot stand in a lambda that returns an int. The captured locals are
        // checked once the dialog has closed.
        FramorTest::DialogAnswer answer({[&](QDialog *dialog) {
            name = dialog->findChild<QLineEdit *>("windowname")->text();
            nameEnabled = dialog->findChild<QLineEdit *>("windowname")->isEnabled();
            series = dialog->findChild<QComboBox *>("seriesNames")->currentText();
            rain = dialog->findChild<QCheckBox *>("rainCaulk")->isChecked();
            notes = dialog->findChild<QTextEdit *>("notes")->toPlainText();
            // The edits are made before the answer is chosen, so Cancel has real changes to
            // discard.
            dialog->findChild<QCheckBox *>("vapourSeal")->setChecked(true);
            dialog->findChild<QCheckBox *>("rainCaulk")->setChecked(false);
            dialog->findChild<QTextEdit *>("notes")->setPlainText("new notes");
            return accept ? int(QDialog::Accepted) : int(QDialog::Rejected);
        }});
        const std::unique_ptr<QMenu> menu(f.window.buildCanvasMenu(0, nullptr));
        // trigger() comes back only after the dialog has been answered, so the values can be read
        // right away.
        findEntry(menu.get(), QStringLiteral("Properties..."))->trigger();

        QCOMPARE(answer.titles(), QStringList{"WindowName"});
        QCOMPARE(name, QStringLiteral("W1"));
        QVERIFY(!nameEnabled);
        QCOMPARE(series, QStringLiteral("S100"));
        QVERIFY(rain);
        QCOMPARE(notes, QStringLiteral("check sill"));
        if (!accept) {
            QCOMPARE(f.window.toXml(), before);
            return;
        }
        QVERIFY(f.window.vapour());
        QVERIFY(!f.window.rain());
        QCOMPARE(f.window.notes(), QStringLiteral("new notes"));
        // The name field was disabled and the series left alone, so accepting must not alter
        // either.
        QCOMPARE(f.window.windowID(), QStringLiteral("W1"));
        QCOMPARE(f.window.series(), QStringLiteral("S100"));
    }

    void rightClick_data()
    {
        QTest::addColumn<QPointF>("at");
        QTest::addColumn<QString>("firstEntry");
        QTest::newRow("empty canvas") << QPointF(500, 500) << "Select Vertical Mullions";
        // An empty first entry means that a menu must open but must not be the canvas one.
        QTest::newRow("on a member") << QPointF(25, 1500) << "";
    }
    void rightClick()
    {
        QFETCH(QPointF, at);
        QFETCH(QString, firstEntry);
        MemberFixture f;
        QStringList shown;
        // The menu runs modally: read it, then close it.
        QTimer::singleShot(0, this, [&shown] {
            // A running menu is the active popup, which is how it is reached without a pointer
            // from the window.
            if (auto *menu = qobject_cast<QMenu *>(QApplication::activePopupWidget())) {
                shown = entries(menu);
                menu->close();
            }
        });
        QGraphicsSceneContextMenuEvent event(QEvent::GraphicsSceneContextMenu);
        event.setScenePos(at);
        event.setScreenPos(QPoint(100, 100));
        event.setReason(QGraphicsSceneContextMenuEvent::Mouse);
        QCoreApplication::sendEvent(&f.window, &event);
        // Also fails when no menu opened, since the list is filled only from an open one. Without
        // this check, the member row would pass on an empty list.
        QVERIFY(!shown.isEmpty());
        if (firstEntry.isEmpty())
            QVERIFY2(!shown.contains("Select Vertical Mullions"), qPrintable(shown.join(", ")));
        else
            QCOMPARE(shown.value(0), firstEntry);
    }
};

FRAMOR_TEST_MAIN(WindowMenuTest)
#include "tst_windowmenu.moc"
