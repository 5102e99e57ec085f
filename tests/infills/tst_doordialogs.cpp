/*
 * Drives the DoorSize and DoubleDoor dialogs through their child widgets, found by object name,
 * and checks the sizes they give. The steps test plays small scripts of strings: its first step
 * decides which dialog is opened, and the values shown at the end are compared with the expected
 * strings. The other DoubleDoor tests press OK, once on a dialog built here and then through
 * Door::setDSize, and check the left leaf in millimetres. The default locale is set once for the
 * whole run, while the catalogue is loaded again before each test and data row.
 */
#include "tests/infills/DoorFixture.h"
#include "tests/support/Catalogue.h"
#include "tests/support/DialogAnswer.h"
#include "tests/support/TestMain.h"

#include "infills/DoorSize.h"
#include "infills/DoubleDoor.h"
#include "infills/KeySlider.h"
#include "scene/ItemFactory.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QDomDocument>
#include <QFrame>
#include <QLineEdit>
#include <QLocale>
#include <QRadioButton>
#include <QValidator>

#include <memory>

namespace {

// A door of that leaf width with no neighbours, in `window`.
Door *doorOfWidth(Window *window, double width, double leftLeaf)
{
    QDomDocument document;
    QDomElement element = document.createElement("Door");
    QDomElement size = document.createElement("DoubleDoorSize");
    // QString::number writes six significant digits by default, so a left leaf of 300 arrives
    // unchanged but 457.99375 would reach the door as 457.994. Pass values that fit.
    size.appendChild(document.createTextNode(QString::number(leftLeaf)));
    element.appendChild(size);
    QDomElement position = document.createElement("Position");
    position.setAttribute("W", width);
    position.setAttribute("H", 2000);
    element.appendChild(position);
    // The cast gives null if the factory returns nothing or an item that is not a Door, so callers
    // check the result before using it.
    return qobject_cast<Door *>(ItemFactory::createItem(window, element));
}

} // namespace

class DoorDialogsTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Qt Test runs this once, before the first test, so each dialog is built under the German
    // default. The expected strings are not affected, because QString::number always writes a
    // decimal point.
    void initTestCase()
    {
        // Lengths are typed as in C, whatever the user's language: a comma must be refused.
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    }

    // Runs before every test function and every data row. If the catalogue can't be loaded, the
    // check fails here and Qt Test skips the test that would have followed.
    void init()
    {
        QString error;
        QVERIFY2(FramorTest::loadFixtureCatalogue(QStringLiteral("doors.sql"), &error),
                 qPrintable(error));
    }

    void doorSizeStart()
    {
        // The starting size is 36 by 84 inches held in millimetres: 36 x 25.4 = 914.4 and 84 x
        // 25.4 = 2133.6.
        DoorSize dialog;
        QCOMPARE(dialog.windowTitle(), QString("DoorSize"));
        QCOMPARE(dialog.doorWidth(), 914.4);
        QCOMPARE(dialog.doorHeight(), 2133.6);
        QCOMPARE(dialog.hinge(), 0);
        QCOMPARE(dialog.swing(), 1);
        QVERIFY(!dialog.isFillIn());
        QVERIFY(!dialog.findChild<QFrame *>("customsizeFrame")->isEnabled());
        QVERIFY(!dialog.findChild<QCheckBox *>("Metric")->isChecked());
        // The index in a fraction box is the number of 32nds, shown in lowest terms: 2 is 2/32 =
        // 1/16 and 30 is 30/32 = 15/16. Index 0 is the empty text for no fraction. The index steps
        // below rely on this order.
        auto *fractions = dialog.findChild<QComboBox *>("heightcbx");
        QCOMPARE(fractions->count(), 32);
        QCOMPARE(fractions->itemText(0), QString());
        QCOMPARE(fractions->itemText(1), QString("1/32"));
        QCOMPARE(fractions->itemText(2), QString("1/16"));
        QCOMPARE(fractions->itemText(16), QString("1/2"));
        QCOMPARE(fractions->itemText(30), QString("15/16"));
        QCOMPARE(fractions->itemText(31), QString("31/32"));
    }

    // Steps on the door size dialog: "press:<button>", "type:<field>:<keys>" (typed through
    // the field's validator), "index:<combo>:<n>", "metric:<0|1>" (the check box), or on the
    // double door dialog of a door of "door:<width>:<left leaf>:<metric 0|1>": "key:<Left|Right|
    // PageUp|PageDown|Home>", "slide:<value>". Then the values each dialog shows.
    void steps_data()
    {
        // For DoorSize, expected starts with width, height, the fill-in flag and the frame state,
        // in that order, and named checks may follow. For DoubleDoor it holds the slider's
        // minimum:maximum:value, then the left and right texts.
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("standard double")
            << QStringList{"press:doubledoor"} << QStringList{"1828.8", "2133.6", "0", "frame:0"};
        QTest::newRow("double size, left hinge: a wide single")
            << QStringList{"press:doubledoor", "press:leftHinge"}
            << QStringList{"1828.8", "2133.6", "0", "frame:0"};
        // Index 16 adds 16/32 of an inch, so the height is 80.5 x 25.4 = 2044.7. The width was not
        // typed and stays at the starting 914.4.
        QTest::newRow("custom, 80 1/2 inches high")
            << QStringList{"press:customdoor", "type:cheight:80", "index:heightcbx:16"}
            << QStringList{"914.4", "2044.7", "0", "frame:1"};
        // Switching to metric puts both fraction boxes back to index 0 and disables them, so the
        // 3/32 chosen before adds nothing to the 1000. The height, not typed after the switch,
        // counts as 0 and not as the starting 2133.6.
        QTest::newRow("custom, metric width")
            << QStringList{"press:customdoor", "index:widthcbx:3", "metric:1", "type:cwidth:1000"}
            << QStringList{"1000", "0", "0", "frame:1", "widthcbx:0:0", "heightcbx:0:0"};
        // The typed sizes survive a change to the single door and come back with customdoor: 40 x
        // 25.4 = 1016 and 90 x 25.4 = 2286.
        QTest::newRow("custom after typed values and another size")
            << QStringList{"press:customdoor", "type:cwidth:40", "type:cheight:90",
                           "press:singledoor", "press:customdoor"}
            << QStringList{"1016", "2286", "0", "frame:1"};
        QTest::newRow("another size after typed values")
            << QStringList{"press:customdoor", "type:cwidth:40", "press:singledoor"}
            << QStringList{"914.4", "2133.6", "0", "frame:0"};
        // The backspace removes the typed 1, which leaves an edited but empty field. Only the
        // fraction then counts: 8/32 x 25.4 = 6.35.
        QTest::newRow("empty custom field counts 0 plus its fraction")
            << QStringList{"press:customdoor", "type:cwidth:1", "type:cwidth:\b",
                           "index:widthcbx:8"}
            << QStringList{"6.35", "2133.6", "0", "frame:1"};
        // The validator drops the comma as it is typed, so the keys 100,5 leave 1005 in the field.
        // The valid checks give the validator's own answer for a whole text: 0 is
        // QValidator::Invalid and 2 is Acceptable, so a third decimal is refused as well.
        QTest::newRow("comma refused under a German default")
            << QStringList{"press:customdoor", "metric:1", "type:cwidth:100,5"}
            << QStringList{"1005",
                           "0",
                           "0",
                           "frame:1",
                           "cwidth:1005",
                           "valid:1000,5:0",
                           "valid:1000.5:2",
                           "valid:1000.555:0"};
        QTest::newRow("a point taken")
            << QStringList{"press:customdoor", "metric:1", "type:cwidth:1000.5"}
            << QStringList{"1000.5", "0", "0", "frame:1", "cwidth:1000.5"};
        QTest::newRow("fill-in") << QStringList{"press:fillin", "press:DoubleHinge",
                                                "press:openin"}
                                 << QStringList{"914.4",   "2133.6",  "1",
                                                "frame:0", "hinge:2", "swing:0"};

        // One slider step is 1/32 inch, so 36 inches make 36 x 32 = 1152 steps, and a door with no
        // left leaf starts at half, 576.
        QTest::newRow("imperial slider range and start")
            << QStringList{"door:914.4:0:0"} << QStringList{"0:1152:576", "18\"", "18\""};
        // The width lies a hair under 1143 steps, so plain truncation would give 1142. The odd
        // count can't be halved evenly: the left leaf gets 571 steps (17 27/32) and the right one
        // the other 572 (17 7/8).
        QTest::newRow("imperial range of a leaf of whole 32nds") // 1143 x 0.79375
            << QStringList{"door:907.2562499999999:0:0"}
            << QStringList{"0:1143:571", "17 27/32\"", "17 7/8\""};
        QTest::newRow("imperial keys move a 32nd")
            << QStringList{"door:914.4:0:0", "key:Right", "key:Right", "key:Left"}
            << QStringList{"0:1152:577", "18 1/32\"", "17 31/32\""};
        // A plain QSlider would move by its page step on the page keys and jump to its minimum on
        // Home, so this row pins down that KeySlider does neither.
        QTest::newRow("page and home keys do nothing")
            << QStringList{"door:914.4:0:0", "key:PageUp", "key:PageDown", "key:Home"}
            << QStringList{"0:1152:576", "18\"", "18\""};
        QTest::newRow("metric slider from the stored leaf")
            << QStringList{"door:914.4:300:1"} << QStringList{"0:914:300", "300.0", "614.0"};
        // The slider works in whole millimetres, so 914.4 gives a maximum of 914. The right leaf
        // is shown as that maximum less the value, 914 - 450 = 464.0, without the 0.4 cut off.
        QTest::newRow("metric 450 on 914.4") << QStringList{"door:914.4:0:1", "slide:450"}
                                             << QStringList{"0:914:450", "450.0", "464.0"};
        QTest::newRow("metric keys move a millimetre")
            << QStringList{"door:914.4:0:1", "key:Left"}
            << QStringList{"0:914:456", "456.0", "458.0"};
        QTest::newRow("zero leaves the fields empty")
            << QStringList{"door:914.4:0:1", "slide:0"} << QStringList{"0:914:0", "", ""};
    }
    void steps()
    {
        QFETCH(QStringList, steps);
        QFETCH(QStringList, expected);
        if (steps.first().startsWith("door:")) {
            // QFETCH made a local copy of the steps, so taking the first one off leaves the row's
            // data alone and only key and slide steps for the loop.
            const QStringList d = steps.takeFirst().split(':');
            Window window;
            // The unit is set on the window before the dialog gets the door, since the slider's
            // range depends on it: 1152 steps or 914 for the same width.
            window.setMetric(d.at(3) == "1");
            Door *door = doorOfWidth(&window, d.at(1).toDouble(), d.at(2).toDouble());
            QVERIFY(door);
            DoubleDoor dialog;
            QCOMPARE(dialog.windowTitle(), QString("DoubleDoor"));
            dialog.setDoor(door);
            auto *slider = dialog.findChild<KeySlider *>("horizontalSlider");
            QVERIFY(slider);
            for (const QString &step : std::as_const(steps)) {
                const QStringList s = step.split(':');
                if (s.at(0) == "slide") {
                    slider->setValue(s.at(1).toInt());
                } else {
                    const QMap<QString, Qt::Key> keys{{"Left", Qt::Key_Left},
                                                      {"Right", Qt::Key_Right},
                                                      {"PageUp", Qt::Key_PageUp},
                                                      {"PageDown", Qt::Key_PageDown},
                                                      {"Home", Qt::Key_Home}};
                    QTest::keyClick(slider, keys.value(s.at(1)));
                }
            }
            const QString range = QStringLiteral("%1:%2:%3")
                                      .arg(slider->minimum())
                                      .arg(slider->maximum())
                                      .arg(slider->value());
            QCOMPARE((QStringList{range, dialog.findChild<QLineEdit *>("leftdoor")->text(),
                                  dialog.findChild<QLineEdit *>("rightdoor")->text()}),
                     expected);
            return;
        }

        DoorSize dialog;
        for (const QString &step : std::as_const(steps)) {
            const QStringList s = step.split(':');
            if (s.at(0) == "press") {
                auto *button = dialog.findChild<QRadioButton *>(s.at(1));
                QVERIFY2(button, qPrintable(s.at(1)));
                button->click();
            } else if (s.at(0) == "type") {
                auto *edit = dialog.findChild<QLineEdit *>(s.at(1));
                QVERIFY2(edit, qPrintable(s.at(1)));
                // The keys go to whatever the field already holds; nothing is cleared first. Rows
                // that type press customdoor beforehand, which enables the custom size frame.
                QTest::keyClicks(edit, s.at(2));
            } else if (s.at(0) == "index") {
                dialog.findChild<QComboBox *>(s.at(1))->setCurrentIndex(s.at(2).toInt());
            } else if (s.at(0) == "metric") {
                dialog.findChild<QCheckBox *>("Metric")->setChecked(s.at(1) == "1");
            }
        }
        // Twelve significant digits hide the rounding noise of the inch conversion, so a product
        // such as 80.5 x 25.4 compares as 2044.7.
        QCOMPARE(QString::number(dialog.doorWidth(), 'g', 12), expected.at(0));
        QCOMPARE(QString::number(dialog.doorHeight(), 'g', 12), expected.at(1));
        QCOMPARE(dialog.isFillIn(), expected.at(2) == "1");
        QCOMPARE(dialog.findChild<QFrame *>("customsizeFrame")->isEnabled(),
                 expected.at(3) == "frame:1");
        // The checks after the first four are told apart by their first word. A name that is no
        // keyword is looked up as a combo box, and if there is none it is taken as a line edit, as
        // with cwidth.
        for (const QString &check : expected.mid(4)) {
            const QStringList c = check.split(':');
            if (c.at(0) == "hinge") {
                QCOMPARE(dialog.hinge(), c.at(1).toInt());
            } else if (c.at(0) == "swing") {
                QCOMPARE(dialog.swing(), c.at(1).toInt());
            } else if (c.at(0) == "valid") {
                // validate takes the text and the cursor position by reference and may change
                // them, so both need to be local variables.
                QString text = c.at(1);
                int position = 0;
                const QValidator *validator = dialog.findChild<QLineEdit *>("cwidth")->validator();
                QCOMPARE(int(validator->validate(text, position)), c.at(2).toInt());
            } else if (auto *box = dialog.findChild<QComboBox *>(c.at(0))) {
                QCOMPARE(box->currentIndex(), c.at(1).toInt());
                QCOMPARE(box->isEnabled(), c.at(2) == "1");
            } else {
                QCOMPARE(dialog.findChild<QLineEdit *>(c.at(0))->text(), c.at(1));
            }
        }
    }

    void okSetsTheLeafParameter()
    {
        Window window;
        window.setMetric(false);
        Door *door = doorOfWidth(&window, 914.4, 0);
        DoubleDoor dialog;
        dialog.setDoor(door);
        dialog.findChild<KeySlider *>("horizontalSlider")->setValue(577);
        dialog.findChild<QAbstractButton *>("ok_btn")->click();
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        // 577 steps of 1/32 inch are 18.03125 inches, or 457.99375 mm.
        QCOMPARE(dialog.leftWidth(), 577 * 0.03125 * 25.4);
    }

    // Set to any slider value and accepted, the door's left leaf is kept exactly when the
    // dialog is opened again and accepted untouched.
    void okUntouchedKeepsTheLeaf_data()
    {
        QTest::addColumn<bool>("metric");
        QTest::addColumn<int>("maximum");
        QTest::newRow("imperial, 32nds") << false << 1152;
        QTest::newRow("metric, millimetres") << true << 914;
    }
    void okUntouchedKeepsTheLeaf()
    {
        QFETCH(bool, metric);
        QFETCH(int, maximum);
        Window window;
        window.setMetric(metric);
        Door *door = doorOfWidth(&window, 914.4, 0);
        QVERIFY(door);
        // Both answers write the slider's opening value here before touching it. After the second
        // setDSize it therefore holds what the reopened dialog showed, and -1 can't be mistaken
        // for a slider value.
        int shown = -1;
        const auto slideTo = [&shown](int value) {
            // The returned function keeps its own copy of value but a reference to shown, so it
            // must not be called after shown is gone. A negative value means press OK without
            // moving the slider.
            return [&shown, value](QDialog *dialog) {
                auto *slider = dialog->findChild<KeySlider *>("horizontalSlider");
                shown = slider->value();
                if (value >= 0)
                    slider->setValue(value);
                dialog->findChild<QAbstractButton *>("ok_btn")->click();
                return dialog->result();
            };
        };
        // 0 is the leaf no one set, which the dialog shows as half.
        for (int value = 1; value <= maximum; ++value) {
            // One answer for each of the two setDSize calls below, made anew for every value. The
            // whole range is tried because a conversion back from millimetres could lose a step at
            // just some values, for example showing 576 for a stored 577.
            FramorTest::DialogAnswer answers({slideTo(value), slideTo(-1)});
            door->setDSize();
            const double stored = door->doubleDoorSize();
            QCOMPARE(stored, metric ? value : value * 0.03125 * 25.4);
            door->setDSize();
            QCOMPARE(shown, value);
            QCOMPARE(door->doubleDoorSize(), stored);
        }
    }
};

// The class has Q_OBJECT and is defined in a source file, so the moc output has to be included
// after it.
FRAMOR_TEST_MAIN(DoorDialogsTest)
#include "tst_doordialogs.moc"
