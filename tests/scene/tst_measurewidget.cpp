/*
 * Drives a MeasureWidget through its child fields and checks the length in millimetres that it
 * holds. The value is set from code and shown as inches with a fraction, as feet with inches, or
 * as metric text; in the other direction keys are sent to the fields and the value is read
 * afterwards. Typed text counts only after Return or a leave event, while a change of fraction
 * counts at once. Each test builds its own widget, chooses a mode and then sets a value. A
 * recurring rule is that showing a value or switching modes must not replace it with the rounded
 * figures on display.
 */
#include "tests/support/TestMain.h"

#include "scene/MeasureWidget.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>

namespace {

// Looks up the widget's children by object name, so renaming a field in the form breaks these
// tests. The pointers are borrowed and are valid only as long as the widget lives.
struct Fields
{
    explicit Fields(MeasureWidget &widget)
        : feet(widget.findChild<QLineEdit *>("feet"))
        , measurement(widget.findChild<QLineEdit *>("measurement"))
        , fraction(widget.findChild<QComboBox *>("fraction"))
        , label(widget.findChild<QLabel *>("label"))
        , ftLabel(widget.findChild<QLabel *>("ft_lbl"))
    {
    }
    // findChild() returns null for a name or type that does not match, so this tells whether every
    // lookup succeeded.
    bool complete() const { return feet && measurement && fraction && label && ftLabel; }

    QLineEdit *feet;
    QLineEdit *measurement;
    QComboBox *fraction;
    QLabel *label;
    QLabel *ftLabel;
};

// Stands in for the pointer leaving the widget. sendEvent() delivers directly, so the widget has
// handled the event when this returns.
void leave(QWidget &widget)
{
    QEvent event(QEvent::Leave);
    QCoreApplication::sendEvent(&widget, &event);
}

// Selecting first makes the keys replace the old text. With empty text no key is sent and the old
// text stays selected.
void typeInto(QLineEdit *field, const QString &text)
{
    field->selectAll();
    QTest::keyClicks(field, text);
}

enum Mode { Inches, Feet, Metric };

// Sets both switches, so the result does not depend on the mode before. Metric also turns feet
// off; a test that wants both must call setFeet(true) afterwards.
void setMode(MeasureWidget &widget, Mode mode)
{
    widget.setFeet(mode == Feet);
    widget.setMetric(mode == Metric);
}

} // namespace

// Lets Mode travel through the QVariant-based test tables. The macro specialises a Qt template, so
// it has to stand outside the unnamed namespace.
Q_DECLARE_METATYPE(Mode)

class MeasureWidgetTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void form()
    {
        MeasureWidget widget(nullptr);
        Fields fields(widget);
        QVERIFY(fields.complete());
        // The index of an entry is its number of 32nds, while its text is reduced: 16 reads 1/2
        // and 30 reads 15/16. Entry 0 is blank and means no fraction.
        QCOMPARE(fields.fraction->count(), 32);
        QCOMPARE(fields.fraction->itemText(0), QString());
        QCOMPARE(fields.fraction->itemText(1), QString("1/32"));
        QCOMPARE(fields.fraction->itemText(16), QString("1/2"));
        QCOMPARE(fields.fraction->itemText(30), QString("15/16"));
        QCOMPARE(fields.fraction->itemText(31), QString("31/32"));
        QCOMPARE(fields.ftLabel->text(), QString("Ft:"));
        QCOMPARE(widget.windowTitle(), QString("MeasureWidget"));
        // A new widget takes inches, without feet.
        QVERIFY(!widget.isMetric());
        QVERIFY(!widget.hasFeet());
        QCOMPARE(widget.value(), 0.0);
        // isHidden() is used because the widget is not shown yet; isVisible() would be false for
        // every child here.
        QVERIFY(fields.feet->isHidden());
        QCOMPARE(fields.measurement->text(), QString("0"));
    }

    void shows_data()
    {
        QTest::addColumn<Mode>("mode");
        QTest::addColumn<double>("mm");
        QTest::addColumn<QString>("feet");
        QTest::addColumn<QString>("measurement");
        QTest::addColumn<int>("fraction");
        // 100 mm rounds to 126 thirty-seconds: 3 inches and entry 30.
        QTest::newRow("inches 100") << Inches << 100.0 << ""
                                    << "3" << 30;
        QTest::newRow("inches 76.2") << Inches << 76.2 << ""
                                     << "3" << 0;
        QTest::newRow("inches a foot") << Inches << 304.8 << ""
                                       << "12" << 0;
        // The imperial fields show a negative length without its sign; the metric field further
        // down keeps it.
        QTest::newRow("inches negative") << Inches << -100.0 << ""
                                         << "3" << 30;
        QTest::newRow("feet 3 ft") << Feet << 914.4 << "3"
                                   << "0" << 0;
        QTest::newRow("feet 9 ft") << Feet << 2743.2 << "9"
                                   << "0" << 0;
        QTest::newRow("feet 1 ft") << Feet << 304.8 << "1"
                                   << "0" << 0;
        QTest::newRow("feet under a foot") << Feet << 100.0 << "0"
                                           << "3" << 30;
        QTest::newRow("feet 1' 3 1/2") << Feet << 393.7 << "1"
                                       << "3" << 16;
        // 609.5 mm is 767.87 thirty-seconds, rounded to 768 or 24 inches. The carry must go on
        // into the feet: 2 ft and 0, not 1 ft and 12.
        QTest::newRow("feet inches carry into a foot") << Feet << 609.5 << "2"
                                                       << "0" << 0;
        QTest::newRow("feet negative") << Feet << -914.4 << "3"
                                       << "0" << 0;
        QTest::newRow("metric 100") << Metric << 100.0 << ""
                                    << "100.00000" << 0;
        QTest::newRow("metric rounds to 5 decimals") << Metric << 12.3456789 << ""
                                                     << "12.34568" << 0;
        QTest::newRow("metric negative") << Metric << -5.25 << ""
                                         << "-5.25000" << 0;
    }
    void shows()
    {
        QFETCH(Mode, mode);
        QFETCH(double, mm);
        QFETCH(QString, feet);
        QFETCH(QString, measurement);
        QFETCH(int, fraction);
        MeasureWidget widget(nullptr);
        Fields fields(widget);
        setMode(widget, mode);
        widget.setValue(mm);
        // The feet column is compared only in feet mode and the fraction only outside metric; in
        // other rows they are fillers.
        if (mode == Feet)
            QCOMPARE(fields.feet->text(), feet);
        QCOMPARE(fields.measurement->text(), measurement);
        if (mode != Metric)
            QCOMPARE(fields.fraction->currentIndex(), fraction);
        // Showing a value does not round it, nor does the pointer leaving.
        QCOMPARE(widget.value(), mm);
        // No field was edited, so leaving must not read them back: 3 30/32 inches would turn 100
        // mm into 100.0125.
        leave(widget);
        QCOMPARE(widget.value(), mm);
        QCOMPARE(widget.property("Value").toDouble(), mm);
    }

    void typing_data()
    {
        QTest::addColumn<Mode>("mode");
        QTest::addColumn<double>("start");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("pressReturn");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<double>("mm");
        // The start shows 3 and 30/32. Typing whole inches clears the fraction, so the result is 4
        // * 25.4 = 101.6 and not 4 30/32 inches.
        QTest::newRow("inches over a fraction") << Inches << 100.0 << "measurement"
                                                << "4" << false << "4" << 101.6;
        QTest::newRow("inches, Return") << Inches << 100.0 << "measurement"
                                        << "4" << true << "4" << 101.6;
        // Decimal inches are accepted, and the text stays as typed instead of being split into
        // inches and a fraction.
        QTest::newRow("decimal inches") << Inches << 0.0 << "measurement"
                                        << "3.5" << false << "3.5" << 88.9;
        // 393.7 mm is 1' 3 1/2\". New feet clear the fraction but keep the 3 inches: 27 * 25.4 =
        // 685.8.
        QTest::newRow("feet field") << Feet << 393.7 << "feet"
                                    << "2" << false << "2" << 685.8;
        // The point is dropped and the digits around it join, giving 15 feet.
        QTest::newRow("feet field takes no point") << Feet << 0.0 << "feet"
                                                   << "1.5" << false << "15" << 4572.0;
        // A number above the limit ends up as the limit itself, 1000 feet.
        QTest::newRow("feet field has a limit") << Feet << 0.0 << "feet"
                                                << "5000" << false << "1000" << 304800.0;
        QTest::newRow("inches with feet") << Feet << 393.7 << "measurement"
                                          << "6" << true << "6" << 457.2;
        QTest::newRow("metric") << Metric << 100.0 << "measurement"
                                << "12.5" << false << "12.5" << 12.5;
        QTest::newRow("metric, Return") << Metric << 100.0 << "measurement"
                                        << "12.5" << true << "12.5" << 12.5;
        // Digits past the fifth decimal are ignored, not rounded; rounding would give 1.12346.
        QTest::newRow("metric takes 5 decimals") << Metric << 0.0 << "measurement"
                                                 << "1.1234567" << false << "1.12345" << 1.12345;
        // Here the keys after 99999 are refused, so the text stops there.
        QTest::newRow("metric has a limit") << Metric << 0.0 << "measurement"
                                            << "99999.5" << false << "99999" << 99999.0;
        QTest::newRow("metric has no sign") << Metric << 0.0 << "measurement"
                                            << "-7" << false << "7" << 7.0;
        QTest::newRow("metric has no group separator") << Metric << 0.0 << "measurement"
                                                       << "1,000" << false << "1000" << 1000.0;
        // An empty field is left empty but counts as 0.
        QTest::newRow("metric emptied") << Metric << 100.0 << "measurement"
                                        << "" << false << "" << 0.0;
    }
    void typing()
    {
        QFETCH(Mode, mode);
        QFETCH(double, start);
        QFETCH(QString, field);
        QFETCH(QString, typed);
        QFETCH(bool, pressReturn);
        QFETCH(QString, shown);
        QFETCH(double, mm);
        MeasureWidget widget(nullptr);
        Fields fields(widget);
        setMode(widget, mode);
        widget.setValue(start);
        QLineEdit *edit = widget.findChild<QLineEdit *>(field);
        QVERIFY(edit);
        typeInto(edit, typed);
        // typeInto() sent no keys for empty text, so Delete removes the text it left selected.
        if (typed.isEmpty())
            QTest::keyClick(edit, Qt::Key_Delete);
        // The fraction is cleared during typing, before the edit is finished.
        if (mode != Metric)
            QCOMPARE(fields.fraction->currentIndex(), 0);
        // Nothing counts before the edit is finished.
        QCOMPARE(widget.value(), start);
        if (pressReturn)
            QTest::keyClick(edit, Qt::Key_Return);
        else
            leave(widget);
        QCOMPARE(edit->text(), shown);
        // The tolerance covers the floating-point conversion from inches or feet to millimetres.
        QVERIFY2(qAbs(widget.value() - mm) < 1e-9, qPrintable(QString::number(widget.value())));
    }

    void commaLocale_data()
    {
        QTest::addColumn<Mode>("mode");
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<double>("mm");
        QTest::newRow("metric point") << Metric << "12.5"
                                      << "12.5" << 12.5;
        // The comma is dropped even where it is the locale's decimal sign, so 12,5 reads as 125.
        QTest::newRow("metric comma") << Metric << "12,5"
                                      << "125" << 125.0;
        QTest::newRow("inches point") << Inches << "1.5"
                                      << "1.5" << 38.1;
        QTest::newRow("inches comma") << Inches << "1,5"
                                      << "15" << 381.0;
    }
    void commaLocale()
    {
        QFETCH(Mode, mode);
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        QFETCH(double, mm);
        const QLocale saved;
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        // Puts the default locale back in its destructor, because a failing QCOMPARE returns from
        // the function early and would leave the German locale to later tests. It is declared
        // before the widget and so runs after the widget is destroyed.
        struct Restore
        {
            QLocale locale;
            ~Restore() { QLocale::setDefault(locale); }
        } restore{saved};
        // Without a decimal comma in the default locale the rows below would prove nothing.
        QCOMPARE(QLocale().decimalPoint(), QString(","));

        MeasureWidget widget(nullptr);
        Fields fields(widget);
        setMode(widget, mode);
        widget.setValue(12.25);
        // A value set from code is written with a point as well, so the field's own text can be
        // typed back.
        if (mode == Metric)
            QCOMPARE(fields.measurement->text(), QString("12.25000"));
        typeInto(fields.measurement, typed);
        QCOMPARE(fields.measurement->text(), shown);
        leave(widget);
        QVERIFY2(qAbs(widget.value() - mm) < 1e-9, qPrintable(QString::number(widget.value())));
    }

    void pickingAFractionReads_data()
    {
        QTest::addColumn<Mode>("mode");
        QTest::addColumn<double>("start");
        QTest::addColumn<int>("key");
        QTest::addColumn<int>("fraction");
        QTest::addColumn<double>("mm");
        // The new value is built from the fields shown, not from the old value: 3 31/32 inches is
        // 100.80625 mm, whereas 100 plus 1/32 inch would be 100.79375.
        QTest::newRow("inches, next") << Inches << 100.0 << int(Qt::Key_Down) << 31 << 100.80625;
        QTest::newRow("inches, previous") << Inches << 100.0 << int(Qt::Key_Up) << 29 << 99.21875;
        QTest::newRow("feet, next") << Feet << 393.7 << int(Qt::Key_Down) << 17 << 394.49375;
        QTest::newRow("from whole inches") << Inches << 76.2 << int(Qt::Key_Down) << 1 << 76.99375;
    }
    void pickingAFractionReads()
    {
        QFETCH(Mode, mode);
        QFETCH(double, start);
        QFETCH(int, key);
        QFETCH(int, fraction);
        QFETCH(double, mm);
        MeasureWidget widget(nullptr);
        Fields fields(widget);
        setMode(widget, mode);
        widget.setValue(start);
        // The arrow key moves the selection by one entry. No Return or leave event follows, so the
        // value must already be updated.
        QTest::keyClick(fields.fraction, Qt::Key(key));
        QCOMPARE(fields.fraction->currentIndex(), fraction);
        QVERIFY2(qAbs(widget.value() - mm) < 1e-9, qPrintable(QString::number(widget.value())));
    }

    void switchingKeepsTheValue_data()
    {
        QTest::addColumn<double>("mm");
        QTest::newRow("100") << 100.0;
        QTest::newRow("393.7") << 393.7;
        // Has more decimals than the metric field shows, so a value read back from the display
        // would differ.
        QTest::newRow("12.3456789") << 12.3456789;
        QTest::newRow("negative") << -100.0;
    }
    void switchingKeepsTheValue()
    {
        QFETCH(double, mm);
        MeasureWidget widget(nullptr);
        Fields fields(widget);
        widget.setValue(mm);
        // Starting from the inches of a new widget, this order covers all six changes between two
        // different modes. It ends in metric so that the final text can be checked with five
        // decimals.
        const QList<Mode> modes{Metric, Feet, Inches, Metric, Inches, Feet, Metric};
        for (Mode mode : modes) {
            setMode(widget, mode);
            leave(widget);
            QCOMPARE(widget.value(), mm);
        }
        QCOMPARE(fields.measurement->text(), QString::number(mm, 'f', 5));
    }

    void showsItsFields_data()
    {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<bool>("fractionShown");
        QTest::addColumn<bool>("feetShown");
        QTest::addColumn<QString>("label");
        QTest::newRow("new") << QStringList{} << true << false << "Inches:";
        QTest::newRow("metric") << QStringList{"metric"} << false << false << "Millimetres:";
        QTest::newRow("feet") << QStringList{"feet"} << true << true << "Inches:";
        QTest::newRow("feet, then metric")
            << QStringList{"feet", "metric"} << false << false << "Millimetres:";
        // Feet set during metric stay out of sight but are remembered; the next row shows them
        // once metric is turned off.
        QTest::newRow("feet while metric")
            << QStringList{"metric", "feet"} << false << false << "Millimetres:";
        QTest::newRow("feet while metric, then inches")
            << QStringList{"metric", "feet", "inches"} << true << true << "Inches:";
        QTest::newRow("feet off") << QStringList{"feet", "no feet"} << true << false << "Inches:";
    }
    void showsItsFields()
    {
        QFETCH(QStringList, steps);
        QFETCH(bool, fractionShown);
        QFETCH(bool, feetShown);
        QFETCH(QString, label);
        MeasureWidget widget(nullptr);
        Fields fields(widget);
        for (const QString &step : steps) {
            // "inches" means metric off, and any step other than these two sets feet, so "no feet"
            // turns it off. setProperty() returns false for a name that is not a declared
            // property, which catches a renamed one.
            if (step == "metric" || step == "inches")
                QVERIFY(widget.setProperty("metric", step == "metric"));
            else
                QVERIFY(widget.setProperty("feet", step == "feet"));
        }
        // isVisible() is true only when the parents are shown too, so the widget has to be on
        // screen first.
        widget.show();
        QVERIFY(QTest::qWaitForWindowExposed(&widget));
        QCOMPARE(fields.fraction->isVisible(), fractionShown);
        QCOMPARE(fields.feet->isVisible(), feetShown);
        QCOMPARE(fields.ftLabel->isVisible(), feetShown);
        QVERIFY(fields.measurement->isVisible());
        QCOMPARE(fields.label->text(), label);
    }

    void focus_data()
    {
        QTest::addColumn<Mode>("mode");
        QTest::addColumn<QString>("field");
        QTest::newRow("inches") << Inches << "measurement";
        QTest::newRow("feet") << Feet << "feet";
        // The hidden feet field must not take the focus even though feet are switched on.
        QTest::newRow("metric with feet set") << Metric << "measurement";
    }
    void focus()
    {
        QFETCH(Mode, mode);
        QFETCH(QString, field);
        MeasureWidget widget(nullptr);
        widget.setFeet(true);
        setMode(widget, mode);
        // setMode() has just turned feet off for metric, so they are set again to get both
        // switches on.
        if (mode == Metric) {
            widget.setFeet(true);
            QVERIFY(widget.hasFeet());
        }
        widget.setValue(393.7);
        widget.show();
        // A field gets the keyboard focus only in an active window.
        QVERIFY(QTest::qWaitForWindowActive(&widget));
        widget.setFocus();
        QLineEdit *edit = widget.findChild<QLineEdit *>(field);
        QVERIFY(edit);
        // Focus given to the widget is passed on to its first field in use, possibly only after
        // events are processed, so the check retries.
        QTRY_VERIFY(edit->hasFocus());
        // With an empty field the next comparison would hold without any selection.
        QVERIFY(!edit->text().isEmpty());
        QCOMPARE(edit->selectedText(), edit->text());
    }
};

FRAMOR_TEST_MAIN(MeasureWidgetTest)
#include "tst_measurewidget.moc"
