/*
 * Checks five small dialogs without showing them: how each form starts, what its buttons answer,
 * and what values it gives back for what is entered. The tests are data driven: a _data() function
 * fills a table and the function of the same name runs once per row on a dialog built for that
 * row. Rows carry a maker function rather than a dialog, so no state passes from one row to the
 * next. Widgets are found by object name, so renaming one in a form breaks the rows that name it.
 */
#include "tests/support/TestMain.h"

#include "members/AddGridPoint.h"
#include "members/GapDialog.h"
#include "members/ReferencePointGUI.h"
#include "members/SetAngle.h"
#include "members/SizeIt.h"
#include "scene/MeasureWidget.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDialogButtonBox>
#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QSignalSpy>
#include <QValidator>
#include <QtMath>

#include <cmath>
#include <functional>
#include <memory>

namespace {

using DialogMaker = std::function<QDialog *()>;

// One widget property the form must start with. "shown" stands for visible within the dialog
// (the dialog itself is never shown) and "items" for a combo box's entries.
struct Expect
{
    // Object name of the widget; empty for the dialog itself.
    QString object;
    // A Qt property name, matched with its case, or one of the two words that read() treats
    // specially.
    QByteArray property;
    // Compared as a QVariant, so it should hold the type the property has; a plain literal becomes
    // a QString.
    QVariant value;
};
using Expectations = QList<Expect>;

// Fetches the actual value for one expectation. The two special words are handled first, and
// whatever is left is asked of the widget as a Qt property; an unknown property gives an invalid
// QVariant, which matches none of the expected values.
QVariant read(QDialog *dialog, const Expect &expect)
{
    QWidget *widget =
        expect.object.isEmpty() ? dialog : dialog->findChild<QWidget *>(expect.object);
    // A missing widget comes back as a text, so the comparison in form() fails with the widget's
    // name in its message instead of crashing on a null pointer.
    if (!widget)
        return QStringLiteral("<no widget %1>").arg(expect.object);
    // isVisible() would be false for every widget of a dialog that is not shown; isVisibleTo()
    // tells whether the widget would appear along with the dialog.
    if (expect.property == "shown")
        return widget->isVisibleTo(dialog);
    if (expect.property == "items") {
        auto *combo = qobject_cast<QComboBox *>(widget);
        QStringList items;
        // A widget that is no combo box leaves the list empty, which then differs from the
        // expected entries.
        for (int i = 0; combo && i < combo->count(); ++i)
            items << combo->itemText(i);
        return items;
    }
    return widget->property(expect.property);
}

// The dialog's own labels in form order, not those inside its length entries.
QStringList labelTexts(QDialog *dialog)
{
    QStringList texts;
    for (QLabel *label : dialog->findChildren<QLabel *>()) {
        // The direct parent alone is looked at, so a label nested deeper inside a length entry
        // would be listed.
        if (!qobject_cast<MeasureWidget *>(label->parentWidget()))
            texts << label->text();
    }
    return texts;
}

// Finds a button by the name used in the tables. "Ok" and "Cancel" mean the standard buttons of
// the dialog's button box, which are reached by their role; any other name is an object name in
// the form. Null when there is no such button, which the caller has to check.
QAbstractButton *findButton(QDialog *dialog, const QString &name)
{
    if (name == QLatin1String("Ok") || name == QLatin1String("Cancel")) {
        auto *box = dialog->findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"));
        if (!box)
            return nullptr;
        return box->button(name == QLatin1String("Ok") ? QDialogButtonBox::Ok
                                                       : QDialogButtonBox::Cancel);
    }
    return dialog->findChild<QAbstractButton *>(name);
}

// For widgets a test cannot go on without: a missing one, or one of another type, ends the whole
// test program with its name in the message, so callers use the result unchecked. Names are
// matched with their case, as in "upper" and "Lower" of SizeIt.
template<typename T>
T *child(QDialog &dialog, const char *name)
{
    T *widget = dialog.findChild<T *>(QString::fromLatin1(name));
    if (!widget)
        qFatal("no %s in %s", name, qPrintable(dialog.objectName()));
    return widget;
}

// As a user's click on a checkable group's title box.
void clickGroup(QGroupBox *group)
{
    // The space key toggles a checkable group and emits clicked() as a mouse click does, without
    // having to know where the title box is drawn; setChecked() would leave clicked() out.
    QTest::keyClick(group, Qt::Key_Space);
}

const QStringList gapEntries = {"0", "1/8", "1/4", "3/8", "1/2", "5/8", "3/4", "7/8", "1"};
// Row by row from the top left; the order counts, since the whole list is compared with the combo
// box's entries.
const QStringList referencePoints = {"Top Left",    "Top Center",    "Top Right",
                                     "Center Left", "Center",        "Center Right",
                                     "Bottom Left", "Bottom Center", "Bottom Right"};
// fromValue() keeps the flags type of the button box's property, so that the two variants compare
// as the same type.
const QVariant okAndCancel = QVariant::fromValue(
    QDialogButtonBox::StandardButtons(QDialogButtonBox::Ok | QDialogButtonBox::Cancel));

// Tells values() which dialog a row is for and how to fill it: the first two go to SetAngle, the
// last two to GapDialog.
enum class Input { Degrees, RiseOverRun, GapEntry, GapReopened };

} // namespace

// Lets these types serve as table columns for addColumn() and QFETCH. The macro has to stand at
// global scope, hence after the end of the unnamed namespace.
Q_DECLARE_METATYPE(DialogMaker)
Q_DECLARE_METATYPE(Expectations)
Q_DECLARE_METATYPE(Input)

class DialogsTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Each row gives a maker, the title, the size, the label texts and the properties to check. An
    // empty label list means the labels are not compared, not that the dialog has none.
    void form_data()
    {
        QTest::addColumn<DialogMaker>("make");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QSize>("size");
        QTest::addColumn<QStringList>("labels");
        QTest::addColumn<Expectations>("expectations");

        const DialogMaker sizeIt = [] { return new SizeIt(nullptr); };
        // SizeIt starts in inches, measuring the frame size. Note the names: the button called
        // "upper" reads "Bottom" and the one called "Lower" reads "Top".
        QTest::newRow("SizeIt")
            << sizeIt << "SizeIt" << QSize(257, 313) << QStringList()
            << Expectations{
                   {"", "objectName", "SizeItClass"}, {"measurement", "metric", false},
                   {"measurement", "Value", 0.0},     {"typemeasure", "title", "Measure from:"},
                   {"typemeasure", "shown", true},    {"dlo", "text", "DayLight"},
                   {"dlo", "checked", false},         {"frame", "text", "FrameSize"},
                   {"frame", "checked", true},        {"anchorpoint", "title", "Change:"},
                   {"anchorpoint", "shown", true},    {"upper", "text", "Bottom"},
                   {"upper", "checked", true},        {"Lower", "text", "Top"},
                   {"Lower", "checked", false},       {"Metric", "text", "Metric"},
                   {"Metric", "checked", false},      {"pushButton11", "text", "OK"},
                   {"pushButton", "text", "Cancel"}};
        QTest::newRow("SizeIt sizing a horizontal member")
            << DialogMaker([] {
                   // Sizing hides and disables the choice of what to measure from but keeps the
                   // choice of end; the horizontal labels turn that choice into Right and Left,
                   // with "upper" still the one checked.
                   auto *dialog = new SizeIt(nullptr);
                   dialog->setSizing();
                   dialog->setHLabels();
                   return dialog;
               })
            << "SizeIt" << QSize(257, 313) << QStringList()
            << Expectations{{"measurement", "shown", true},    {"typemeasure", "shown", false},
                            {"typemeasure", "enabled", false}, {"anchorpoint", "shown", true},
                            {"anchorpoint", "enabled", true},  {"upper", "text", "Right"},
                            {"upper", "checked", true},        {"Lower", "text", "Left"},
                            {"Lower", "checked", false},       {"Metric", "shown", true},
                            {"pushButton11", "shown", true},   {"pushButton", "shown", true}};
        // Moving is the reverse of sizing: what to measure from stays, and the choice of end is
        // hidden and disabled.
        QTest::newRow("SizeIt moving") << DialogMaker([] {
            auto *dialog = new SizeIt(nullptr);
            dialog->setMoving();
            return dialog;
        }) << "SizeIt" << QSize(257, 313)
                                       << QStringList()
                                       << Expectations{{"typemeasure", "shown", true},
                                                       {"anchorpoint", "shown", false},
                                                       {"anchorpoint", "enabled", false}};
        // Both groups can be checked, and the degree group is the one on at the start. Label texts
        // are compared letter for letter, so the space after "Run:" counts.
        QTest::newRow("SetAngle") << DialogMaker([] { return new SetAngle(nullptr); })
                                  << "SetAngle" << QSize(176, 237)
                                  << QStringList{"Angle:", "Rise:", "OVER", "Run: "}
                                  << Expectations{{"", "objectName", "SetAngleClass"},
                                                  {"groupBox", "title", "Degree:"},
                                                  {"groupBox", "checkable", true},
                                                  {"groupBox", "checked", true},
                                                  {"groupBox_2", "title", "Rise over Run"},
                                                  {"groupBox_2", "checkable", true},
                                                  {"groupBox_2", "checked", false},
                                                  {"angle", "text", ""},
                                                  {"rise", "text", ""},
                                                  {"run", "text", ""},
                                                  {"buttonBox", "standardButtons", okAndCancel}};
        // OK being the default button is part of the form: it is the one that Enter presses.
        QTest::newRow("GapDialog")
            << DialogMaker([] { return new GapDialog(nullptr); }) << "GapDialog" << QSize(170, 68)
            << QStringList()
            << Expectations{{"", "objectName", "GapDialogClass"}, {"gapItem", "items", gapEntries},
                            {"gapItem", "currentText", "0"},      {"okbut", "text", "OK"},
                            {"okbut", "default", true},           {"canbut", "text", "Cancel"},
                            {"canbut", "default", false}};
        // The offsets are MeasureWidgets, whose property is "Value" with a capital; the leading
        // spaces of the last label belong to its text.
        QTest::newRow("ReferencePointGUI")
            << DialogMaker([] { return new ReferencePointGUI(nullptr); }) << "ReferencePointGUI"
            << QSize(442, 134)
            << QStringList{"Standard Refence Point", "Horizontal Offset:", "    Vertical Offset:"}
            << Expectations{{"", "objectName", "ReferencePointGUIClass"},
                            {"refPoint", "items", referencePoints},
                            {"refPoint", "currentText", "Top Left"},
                            {"xOffset", "metric", false},
                            {"xOffset", "Value", 0.0},
                            {"yOffset", "metric", false},
                            {"yOffset", "Value", 0.0},
                            {"buttonBox", "standardButtons", okAndCancel}};
        // The offsets here are plain spin boxes, so their property is "value" in lower case. The
        // centre is the base location checked at the start; two of the corners are looked at to
        // see that they are not.
        QTest::newRow("AddGridPoint")
            << DialogMaker([] { return new AddGridPoint(nullptr); }) << "AddGridPoint"
            << QSize(343, 201) << QStringList{"Horizontal Offset:", "Vertical Offset:"}
            << Expectations{{"", "objectName", "AddGridPointClass"},
                            {"groupBox", "title", "Base Location:"},
                            {"tlBtn", "text", "(Top,Left)"},
                            {"tcBtn", "text", "(Top, Center)"},
                            {"trBtn", "text", "(Top, Right)"},
                            {"clBtn", "text", "(Center, Left)"},
                            {"ccBtn", "text", "(Center, Center)"},
                            {"crBtn", "text", "(Center, Right)"},
                            {"blBtn", "text", "(Bottom, Left)"},
                            {"bcBtn", "text", "(Bottom, Center)"},
                            {"brBtn", "text", "(Bottom, Right)"},
                            {"ccBtn", "checked", true},
                            {"tlBtn", "checked", false},
                            {"brBtn", "checked", false},
                            {"xOffset", "value", 0.0},
                            {"yOffset", "value", 0.0},
                            {"cancelBtn", "text", "Cancel"},
                            {"applyBtn", "text", "Apply"},
                            {"applyBtn", "default", true}};
    }
    void form()
    {
        QFETCH(DialogMaker, make);
        QFETCH(QString, title);
        QFETCH(QSize, size);
        QFETCH(QStringList, labels);
        QFETCH(Expectations, expectations);

        // The makers pass no parent, so nothing else would delete the dialog; the unique_ptr does,
        // also when a check below returns early.
        std::unique_ptr<QDialog> dialog(make());
        QCOMPARE(dialog->windowTitle(), title);
        QCOMPARE(dialog->size(), size);
        QVERIFY(!dialog->parent());
        if (!labels.isEmpty())
            QCOMPARE(labelTexts(dialog.get()), labels);
        for (const Expect &expect : expectations) {
            const QVariant actual = read(dialog.get(), expect);
            // A failure reads, for example, "upper.checked: false, not true"; for the dialog
            // itself the part before the dot is empty.
            QVERIFY2(actual == expect.value,
                     qPrintable(QStringLiteral("%1.%2: %3, not %4")
                                    .arg(expect.object, QString::fromLatin1(expect.property),
                                         actual.toString(), expect.value.toString())));
        }
    }

    // "Ok" and "Cancel" stand for the buttons of a button box, the other names for buttons placed
    // in the form; findButton() tells them apart.
    void buttons_data()
    {
        QTest::addColumn<DialogMaker>("make");
        QTest::addColumn<QString>("button");
        QTest::addColumn<int>("result");
        const DialogMaker sizeIt = [] { return new SizeIt(nullptr); };
        const DialogMaker setAngle = [] { return new SetAngle(nullptr); };
        const DialogMaker gap = [] { return new GapDialog(nullptr); };
        const DialogMaker reference = [] { return new ReferencePointGUI(nullptr); };
        const DialogMaker gridPoint = [] { return new AddGridPoint(nullptr); };
        const int accepted = QDialog::Accepted;
        const int rejected = QDialog::Rejected;
        QTest::newRow("SizeIt OK") << sizeIt << "pushButton11" << accepted;
        QTest::newRow("SizeIt Cancel") << sizeIt << "pushButton" << rejected;
        QTest::newRow("SetAngle OK") << setAngle << "Ok" << accepted;
        QTest::newRow("SetAngle Cancel") << setAngle << "Cancel" << rejected;
        QTest::newRow("GapDialog OK") << gap << "okbut" << accepted;
        QTest::newRow("GapDialog Cancel") << gap << "canbut" << rejected;
        QTest::newRow("ReferencePointGUI OK") << reference << "Ok" << accepted;
        QTest::newRow("ReferencePointGUI Cancel") << reference << "Cancel" << rejected;
        QTest::newRow("AddGridPoint Apply") << gridPoint << "applyBtn" << accepted;
        QTest::newRow("AddGridPoint Cancel") << gridPoint << "cancelBtn" << rejected;
    }
    void buttons()
    {
        QFETCH(DialogMaker, make);
        QFETCH(QString, button);
        QFETCH(int, result);
        std::unique_ptr<QDialog> dialog(make());
        QAbstractButton *pushed = findButton(dialog.get(), button);
        QVERIFY(pushed);
        // A new dialog's result is already 0, the same as Rejected, so a Cancel button that did
        // nothing would pass. With -1, neither Accepted nor Rejected, the result shows that the
        // click really closed the dialog.
        dialog->setResult(-1);
        pushed->click();
        QCOMPARE(dialog->result(), result);
    }

    // Rows for SetAngle expect radians and leave the last column empty; rows for GapDialog expect
    // millimetres and name the entry the combo box must show.
    void values_data()
    {
        QTest::addColumn<Input>("input");
        // Degrees: the angle; rise over run: rise and run; gap entry: the entry; gap
        // reopened: the gap in mm as set before.
        QTest::addColumn<QStringList>("texts");
        // Radians, or the gap in mm that OK gives.
        QTest::addColumn<double>("expected");
        QTest::addColumn<QString>("entry");

        // 45 x pi / 180 = 0.785398; the sign of the entry carries over in the next row.
        QTest::newRow("45 degrees") << Input::Degrees << QStringList{"45"} << 0.785398 << "";
        QTest::newRow("-90 degrees") << Input::Degrees << QStringList{"-90"} << -1.570796 << "";
        QTest::newRow("12.5 degrees") << Input::Degrees << QStringList{"12.5"} << 0.218166 << "";
        // An empty field counts as zero degrees, and so does text that is no number in the row
        // below.
        QTest::newRow("empty angle") << Input::Degrees << QStringList{""} << 0.0 << "";
        QTest::newRow("unparsable angle") << Input::Degrees << QStringList{"abc"} << 0.0 << "";
        // The arc tangent of 1 / 2 is 0.463648, about 26.57 degrees; a negative rise gives the
        // same angle downwards.
        QTest::newRow("rise 1 over run 2")
            << Input::RiseOverRun << QStringList{"1", "2"} << 0.463648 << "";
        QTest::newRow("rise -1 over run 2")
            << Input::RiseOverRun << QStringList{"-1", "2"} << -0.463648 << "";
        // No run: straight up or down.
        QTest::newRow("rise 1 run 0")
            << Input::RiseOverRun << QStringList{"1", "0"} << 1.570796 << "";
        QTest::newRow("rise -1 run 0")
            << Input::RiseOverRun << QStringList{"-1", "0"} << -1.570796 << "";
        // A zero run must give the same result whatever its sign: dividing 1 by -0 gives minus
        // infinity, whose arc tangent would point straight down instead of up.
        QTest::newRow("rise 1 run -0")
            << Input::RiseOverRun << QStringList{"1", "-0"} << 1.570796 << "";
        // An empty run counts as zero, so the rise alone sets the direction.
        QTest::newRow("rise 1 empty run")
            << Input::RiseOverRun << QStringList{"1", ""} << 1.570796 << "";
        // Neither: no slope at all.
        QTest::newRow("rise 0 run 0") << Input::RiseOverRun << QStringList{"0", "0"} << 0.0 << "";
        QTest::newRow("empty rise and run")
            << Input::RiseOverRun << QStringList{"", ""} << 0.0 << "";
        // 3 x 25.4 / 8 = 9.525 mm; the two rows below take the ends of the list, 0 and a whole
        // inch.
        QTest::newRow("gap 3/8") << Input::GapEntry << QStringList{"3/8"} << 9.525 << "3/8";
        QTest::newRow("gap 0") << Input::GapEntry << QStringList{"0"} << 0.0 << "0";
        QTest::newRow("gap 1") << Input::GapEntry << QStringList{"1"} << 25.4 << "1";
        QTest::newRow("reopen 9.525")
            << Input::GapReopened << QStringList{"9.525"} << 9.525 << "3/8";
        // A hair under three eighths, as rounding in floating point can leave it. Cutting the
        // fraction off would fall back to 1/4, so the entry has to be the nearest one.
        QTest::newRow("reopen 3/8 as set")
            << Input::GapReopened << QStringList{"9.524999999999999"} << 9.525 << "3/8";
        // 6.3 / 3.175 is 1.98 eighths, so the nearest entry is the second, 1/4. The value given
        // back is that entry's 6.35, not the 6.3 that was set.
        QTest::newRow("reopen just under 1/4")
            << Input::GapReopened << QStringList{"6.3"} << 6.35 << "1/4";
        // 30 mm is about 9.4 eighths, past the last entry, and stays at 1; the negative gap below
        // stays at 0 in the same way.
        QTest::newRow("reopen past 1") << Input::GapReopened << QStringList{"30"} << 25.4 << "1";
        QTest::newRow("reopen negative") << Input::GapReopened << QStringList{"-2"} << 0.0 << "0";
    }
    // Fills the dialog the row asks for and reads its value directly, without pressing OK. `shown`
    // is set for the gap rows alone; for the angle rows it stays null, which QCOMPARE takes as
    // equal to the empty text in the table.
    void values()
    {
        QFETCH(Input, input);
        QFETCH(QStringList, texts);
        QFETCH(double, expected);
        QFETCH(QString, entry);

        double actual = 0.0;
        QString shown;
        if (input == Input::Degrees || input == Input::RiseOverRun) {
            SetAngle dialog(nullptr);
            if (input == Input::Degrees) {
                child<QLineEdit>(dialog, "angle")->setText(texts.at(0));
            } else {
                // The degree group is on at the start, so rise over run has to be chosen first;
                // angle() reads the group that is checked.
                clickGroup(child<QGroupBox>(dialog, "groupBox_2"));
                child<QLineEdit>(dialog, "rise")->setText(texts.at(0));
                child<QLineEdit>(dialog, "run")->setText(texts.at(1));
                // Whatever the degree field holds no longer counts.
                child<QLineEdit>(dialog, "angle")->setText(QStringLiteral("30"));
            }
            actual = dialog.angle();
        } else {
            GapDialog dialog(nullptr);
            auto *gapItem = child<QComboBox>(dialog, "gapItem");
            if (input == Input::GapEntry)
                gapItem->setCurrentIndex(gapItem->findText(texts.at(0)));
            else
                dialog.setGap(texts.at(0).toDouble());
            // Read after the gap is set, so a reopened dialog is checked for both the entry it
            // shows and the value that entry stands for.
            shown = gapItem->currentText();
            actual = dialog.value();
        }
        // The table gives angles to six decimals, so the true value may differ by up to half a
        // millionth: pi / 2 is 1.5707963 against 1.570796. The message prints 17 digits so that a
        // small difference can be seen.
        QVERIFY2(std::abs(actual - expected) <= 1e-6,
                 qPrintable(QStringLiteral("%1, not %2").arg(actual, 0, 'g', 17).arg(expected)));
        QCOMPARE(shown, entry);
    }

    // The two groups act like radio buttons: checking one unchecks the other, and exactly one is
    // on after each click.
    void angleGroupsExclude()
    {
        SetAngle dialog(nullptr);
        auto *degree = child<QGroupBox>(dialog, "groupBox");
        auto *riseOverRun = child<QGroupBox>(dialog, "groupBox_2");
        clickGroup(riseOverRun);
        QVERIFY(riseOverRun->isChecked());
        QVERIFY(!degree->isChecked());
        clickGroup(degree);
        QVERIFY(degree->isChecked());
        QVERIFY(!riseOverRun->isChecked());
        // A click on the group that is already on turns it off, and the other has to come on, so
        // that there is still one for angle() to read.
        clickGroup(degree);
        QVERIFY(!degree->isChecked());
        QVERIFY(riseOverRun->isChecked());
    }

    // German writes the decimal as a comma, yet the fields are to take the point whatever the
    // locale. The last row is a number with a thousands comma, which is refused as well.
    void angleFieldsInGermanLocale_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("12.5") << "12.5" << true;
        QTest::newRow("-45.25") << "-45.25" << true;
        QTest::newRow("12,5") << "12,5" << false;
        QTest::newRow("grouped") << "1,000" << false;
    }
    void angleFieldsInGermanLocale()
    {
        QFETCH(QString, text);
        QFETCH(bool, accepted);
        // A default-constructed QLocale is a copy of the current default, kept here to be put
        // back.
        const QLocale previous;
        // The German default is in force while the dialog is built, because widgets and validators
        // take up the default locale when they are made. It is put back before the first check,
        // since a failed QVERIFY returns at once and would leave German set for the tests that
        // follow.
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        SetAngle dialog(nullptr);
        QLocale::setDefault(previous);

        for (const char *name : {"angle", "rise", "run"}) {
            auto *field = child<QLineEdit>(dialog, name);
            QVERIFY(field->validator());
            // validate() takes its text by reference and may change it, so each field gets a fresh
            // copy.
            QString probe = text;
            int position = 0;
            const QValidator::State state = field->validator()->validate(probe, position);
            // Invalid, not merely Intermediate, is asked for: a line edit lets intermediate text
            // be typed but blocks a key that makes it invalid.
            QVERIFY2(state == (accepted ? QValidator::Acceptable : QValidator::Invalid), name);
        }
        // setText() does not ask the validator, so refused text does get into the field. angle()
        // must then give 0 for "12,5", neither 12.5 degrees nor 125.
        child<QLineEdit>(dialog, "angle")->setText(text);
        const double degrees = accepted ? text.toDouble() : 0.0;
        QVERIFY(std::abs(dialog.angle() - qDegreesToRadians(degrees)) <= 1e-9);
    }

    // Follows one dialog through a series of choices, so the order matters: later checks count on
    // the state the earlier clicks left.
    void sizeItChoices()
    {
        SizeIt dialog(nullptr);
        auto *upper = child<QRadioButton>(dialog, "upper");
        auto *lower = child<QRadioButton>(dialog, "Lower");
        auto *metric = child<QCheckBox>(dialog, "Metric");
        auto *measurement = child<MeasureWidget>(dialog, "measurement");

        lower->click();
        QVERIFY(!upper->isChecked());
        QVERIFY(dialog.changesLowerEnd());
        QVERIFY(!dialog.changesUpperEnd());
        // What to measure from and which end changes are separate groups: choosing "dlo" turns
        // "frame" off but leaves "Lower" checked.
        child<QRadioButton>(dialog, "dlo")->click();
        QVERIFY(!child<QRadioButton>(dialog, "frame")->isChecked());
        QVERIFY(lower->isChecked());

        // The check box and the length entry must agree whichever way the unit changes: by a click
        // here, and by setMetric() in both directions below.
        metric->click();
        QVERIFY(measurement->isMetric());
        dialog.setMetric(false);
        QVERIFY(!metric->isChecked());
        QVERIFY(!measurement->isMetric());
        dialog.setMetric(true);
        QVERIFY(metric->isChecked());
        QVERIFY(measurement->isMetric());

        // The size set by the caller comes back unchanged from value() when nothing was typed.
        dialog.setOriginalSize(1234.5);
        QCOMPARE(dialog.value(), 1234.5);
        dialog.setEndChoiceEnabled(false);
        QVERIFY(!child<QGroupBox>(dialog, "anchorpoint")->isEnabled());
    }

    // An empty point means the dialog is answered as it opens, which must give "Top Left" and no
    // offset. 25.4 and 12.7 are an inch and half an inch in millimetres, so both can be held
    // exactly by entries that start in inches.
    void referencePointAnswers_data()
    {
        QTest::addColumn<QString>("point");
        QTest::addColumn<double>("x");
        QTest::addColumn<double>("y");
        QTest::newRow("unchanged") << "" << 0.0 << 0.0;
        QTest::newRow("bottom right offset") << "Bottom Right" << 25.4 << 12.7;
    }
    void referencePointAnswers()
    {
        QFETCH(QString, point);
        QFETCH(double, x);
        QFETCH(double, y);
        ReferencePointGUI dialog(nullptr);
        if (!point.isEmpty()) {
            auto *refPoint = child<QComboBox>(dialog, "refPoint");
            refPoint->setCurrentIndex(refPoint->findText(point));
            child<MeasureWidget>(dialog, "xOffset")->setValue(x);
            child<MeasureWidget>(dialog, "yOffset")->setValue(y);
        }
        // The answers are read after OK, as a caller would, so they must outlast the closing of
        // the dialog.
        findButton(&dialog, QStringLiteral("Ok"))->click();
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(dialog.referencePoint(), point.isEmpty() ? QStringLiteral("Top Left") : point);
        QCOMPARE(dialog.xOffset(), x);
        QCOMPARE(dialog.yOffset(), y);
    }

    // One row for each of the nine base locations, named after its button.
    void gridPointLeavesNothing_data()
    {
        QTest::addColumn<QString>("location");
        for (const char *name :
             {"tlBtn", "tcBtn", "trBtn", "clBtn", "ccBtn", "crBtn", "blBtn", "bcBtn", "brBtn"})
            QTest::newRow(name) << name;
    }
    // Apply accepts the dialog, but no signal is sent and no object is left behind. Entering a
    // location and offsets first makes sure that this holds for a filled form, not just an
    // untouched one.
    void gridPointLeavesNothing()
    {
        QFETCH(QString, location);
        AddGridPoint dialog(nullptr);
        // The spy has to be in place before the click, since it counts just the signals sent while
        // it exists.
        QSignalSpy handedOn(&dialog, &AddGridPoint::getGridPoint);
        // Counts children at every depth; an object made on Apply with the dialog as its parent
        // would raise the number.
        const int childrenBefore = dialog.findChildren<QObject *>().size();
        child<QRadioButton>(dialog, qPrintable(location))->click();
        child<QDoubleSpinBox>(dialog, "xOffset")->setValue(12.5);
        child<QDoubleSpinBox>(dialog, "yOffset")->setValue(3.0);
        child<QPushButton>(dialog, "applyBtn")->click();
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(handedOn.count(), 0);
        QCOMPARE(dialog.findChildren<QObject *>().size(), childrenBefore);
    }
};

FRAMOR_TEST_MAIN(DialogsTest)
#include "tst_dialogs.moc"
