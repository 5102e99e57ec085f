/*
 * Checks the dialogs for job details, window options and window copies by finding their widgets by
 * object name, typing or clicking, and reading back the result. The job and window dialogs are
 * tested as a round trip: load an object, confirm, and compare the object with what it held
 * before, so a field that is lost or altered on the way shows up. Most steps call the dialogs
 * directly without running them modally; the canvas menu test goes through a real menu action and
 * has its dialog answered for it. The fixture catalogue is loaded again before each test, which
 * lets some tests empty or drop a table.
 */
#include "tests/support/Catalogue.h"
#include "tests/support/DialogAnswer.h"
#include "tests/support/MessageRecorder.h"
#include "tests/support/TestMain.h"

#include "app/JobInfo.h"
#include "app/WindowCopyUI.h"
#include "app/WindowName.h"
#include "service/Job.h"
#include "scene/Window.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTextEdit>

#include <memory>

namespace {

// Finds a widget by type and object name. A missing one ends the whole program through qFatal, so
// callers use the result without a null check; renaming a widget in a dialog therefore stops the
// run here.
template<typename T>
T *child(QWidget &dialog, const char *name)
{
    T *widget = dialog.findChild<T *>(QString::fromLatin1(name));
    if (!widget)
        qFatal("no %s in %s", name, qPrintable(dialog.windowTitle()));
    return widget;
}

// Lists the entries in display order, blank ones included, so comparisons also fix the position of
// the empty catalogue entry.
QStringList items(QComboBox *combo)
{
    QStringList texts;
    for (int i = 0; i < combo->count(); ++i)
        texts << combo->itemText(i);
    return texts;
}

const QStringList catalogues{"Cat A", "Cat B"};

// Gives every field compared by sameJob a value of its own, so that a field left unwritten or
// swapped with another is noticed. The supplier is the second of the two catalogues, not the one a
// combo box would show by default.
Job sampleJob()
{
    Job job;
    job.jobname = QStringLiteral("Job 7");
    job.address1 = QStringLiteral("12 Main St");
    job.address2 = QStringLiteral("Unit 4");
    job.city = QStringLiteral("Springfield");
    job.contact = QStringLiteral("Ann");
    job.phone = QStringLiteral("555-0100");
    job.status = QStringLiteral("Quoted");
    job.supplier = QStringLiteral("Cat B");
    job.closingDate = QDate(2024, 3, 5);
    job.glassTypes = QStringList{"G-1::Clear"};
    job.jobId = 7;
    return job;
}

// Compares field by field, including glassTypes and jobId, which these tests never edit and expect
// to come through unchanged. A field added to Job is not covered until it is added here as well.
bool sameJob(const Job &a, const Job &b)
{
    return a.jobname == b.jobname && a.address1 == b.address1 && a.address2 == b.address2 &&
           a.city == b.city && a.contact == b.contact && a.phone == b.phone &&
           a.status == b.status && a.supplier == b.supplier && a.closingDate == b.closingDate &&
           a.glassTypes == b.glassTypes && a.jobId == b.jobId;
}

void click(QWidget &dialog, const char *button)
{
    child<QPushButton>(dialog, button)->click();
}

} // namespace

class JobDialogsTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Loading the catalogue for each test undoes the changes of the one before:
    // windowNameSeriesDescending deletes rows and windowNameSeriesQueryFails drops the table.
    void init()
    {
        QString error;
        QVERIFY2(FramorTest::loadFixtureCatalogue("members.sql", &error), qPrintable(error));
    }

    // --- JobInfo ---------------------------------------------------------------------------

    void jobInfoForm()
    {
        JobInfo dialog(catalogues);
        QCOMPARE(dialog.windowTitle(), QStringLiteral("JobInfo"));
        QCOMPARE(dialog.size(), QSize(682, 318));
        auto *sup = child<QComboBox>(dialog, "sup");
        // The blank entry after the catalogues lets a job have none; it is at index 2 here, which
        // jobInfoCancelChangesNothing relies on.
        QCOMPARE(items(sup), QStringList({"Cat A", "Cat B", ""}));
        QVERIFY(!sup->isEditable());
        QVERIFY(sup->minimumWidth() >= 150);
        auto *status = child<QComboBox>(dialog, "status");
        // Status is free text: its list starts empty and the user may type any value, whereas a
        // catalogue can only be picked.
        QVERIFY(status->isEditable());
        QCOMPARE(status->count(), 0);
        QCOMPARE(child<QDateEdit>(dialog, "closingdate")->date(), QDate::currentDate());
        QVERIFY(!child<QPushButton>(dialog, "costsbtn")->isEnabled());
        QCOMPARE(child<QPushButton>(dialog, "costsbtn")->text(), QStringLiteral("Costing"));
        QCOMPARE(child<QPushButton>(dialog, "update_btn")->text(), QStringLiteral("Update"));
        QCOMPARE(child<QPushButton>(dialog, "cancelbutton")->text(), QStringLiteral("Cancel"));
        QStringList labels;
        // findChildren returns the labels in child order, so the comparison covers their sequence
        // as well as their text. The leading spaces are part of two of the texts.
        for (QLabel *label : dialog.findChildren<QLabel *>())
            labels << label->text();
        QCOMPARE(labels, QStringList({"Job Name:", "Address:", "City:", "     Contact:",
                                      "Closing Date:", "     Phone#:", "Catalogue:", "Status:"}));
        // Month and day carry no leading zero: 5 March 2024 gives "2024-3-5", not "2024-03-05".
        QCOMPARE(JobInfo::dateText(QDate(2024, 3, 5)), QStringLiteral("2024-3-5"));
    }

    // Each row gives the job's values, what the form shows for them, an optional typed status, and
    // what Update stores. Apart from the typed status and the null date, the stored values equal
    // the loaded ones.
    void jobInfoShowsAndStores_data()
    {
        QTest::addColumn<QString>("supplier");
        QTest::addColumn<QString>("status");
        QTest::addColumn<QDate>("closing");
        QTest::addColumn<QStringList>("supItems"); // as shown
        QTest::addColumn<QString>("typedStatus");  // empty: left as shown
        QTest::addColumn<QString>("storedSupplier");
        QTest::addColumn<QString>("storedStatus");
        QTest::addColumn<QDate>("storedClosing");
        const QDate day(2024, 3, 5);
        const QDate today = QDate::currentDate();
        QTest::newRow("listed catalogue")
            << "Cat B"
            << "Quoted" << day << QStringList{"Cat A", "Cat B", ""} << ""
            << "Cat B"
            << "Quoted" << day;
        QTest::newRow("no catalogue") << ""
                                      << "Quoted" << day << QStringList{"Cat A", "Cat B", ""} << ""
                                      << ""
                                      << "Quoted" << day;
        // A supplier missing from the list takes the place of the first entry, so "Old Cat" is
        // shown where "Cat A" was, and Update keeps it instead of moving the job to another
        // catalogue.
        QTest::newRow("catalogue not listed")
            << "Old Cat"
            << "Quoted" << day << QStringList{"Old Cat", "Cat B", ""} << ""
            << "Old Cat"
            << "Quoted" << day;
        // The match is case-sensitive: "cat b" is treated as not listed and replaces "Cat A",
        // while "Cat B" stays as a separate entry.
        QTest::newRow("catalogue in other case")
            << "cat b"
            << "Quoted" << day << QStringList{"cat b", "Cat B", ""} << ""
            << "cat b"
            << "Quoted" << day;
        QTest::newRow("any status")
            << "Cat A"
            << "Waiting on GC, 3rd call" << day << QStringList{"Cat A", "Cat B", ""} << ""
            << "Cat A"
            << "Waiting on GC, 3rd call" << day;
        QTest::newRow("new status typed")
            << "Cat A"
            << "Quoted" << day << QStringList{"Cat A", "Cat B", ""} << "Won"
            << "Cat A"
            << "Won" << day;
        // A date edit cannot show a null date, so the form falls back to today, and Update then
        // stores today in place of the null.
        QTest::newRow("null closing date")
            << "Cat A"
            << "" << QDate() << QStringList{"Cat A", "Cat B", ""} << ""
            << "Cat A"
            << "" << today;
    }
    void jobInfoShowsAndStores()
    {
        QFETCH(QString, supplier);
        QFETCH(QString, status);
        QFETCH(QDate, closing);
        QFETCH(QStringList, supItems);
        QFETCH(QString, typedStatus);
        QFETCH(QString, storedSupplier);
        QFETCH(QString, storedStatus);
        QFETCH(QDate, storedClosing);

        Job job = sampleJob();
        job.supplier = supplier;
        job.status = status;
        job.closingDate = closing;
        JobInfo dialog(catalogues);
        dialog.setJob(&job);
        auto *sup = child<QComboBox>(dialog, "sup");
        auto *statusBox = child<QComboBox>(dialog, "status");
        QCOMPARE(items(sup), supItems);
        QCOMPARE(sup->currentText(), supplier);
        QCOMPARE(statusBox->currentText(), status);
        QCOMPARE(child<QDateEdit>(dialog, "closingdate")->date(),
                 closing.isValid() ? closing : QDate::currentDate());
        if (!typedStatus.isEmpty()) {
            // Selecting the text first makes the typed keys replace it; otherwise "Won" would be
            // added to "Quoted".
            statusBox->lineEdit()->selectAll();
            QTest::keyClicks(statusBox->lineEdit(), typedStatus);
        }

        // Taken after setJob and before Update, so it holds the values that the click may
        // overwrite.
        const Job before = job;
        click(dialog, "update_btn");
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QCOMPARE(job.supplier, storedSupplier);
        QCOMPARE(job.status, storedStatus);
        QCOMPARE(job.closingDate, storedClosing);
        // Everything else reads back as it was.
        job.supplier = before.supplier;
        // The three fields checked above are put back to their old values, which leaves sameJob to
        // find a change in the remaining ones, such as an address or the glass types.
        job.status = before.status;
        job.closingDate = before.closingDate;
        QVERIFY(sameJob(job, before));
    }

    void jobInfoUpdateWritesEveryField()
    {
        Job job = sampleJob();
        JobInfo dialog(catalogues);
        dialog.setJob(&job);
        // These six are line edits and can share one loop; catalogue, status and date need their
        // own setters below.
        const QList<QPair<const char *, QString>> edits{
            {"jobname", "Job 8"},    {"address1", "1 Elm"}, {"address2", "Rear"},
            {"city", "Shelbyville"}, {"contact", "Bob"},    {"phone", "555-0199"}};
        for (const auto &edit : edits)
            child<QLineEdit>(dialog, edit.first)->setText(edit.second);
        // Index 0 is "Cat A", a change from the sample job's "Cat B".
        child<QComboBox>(dialog, "sup")->setCurrentIndex(0);
        child<QComboBox>(dialog, "status")->setEditText(QStringLiteral("Lost"));
        child<QDateEdit>(dialog, "closingdate")->setDate(QDate(2025, 12, 31));
        click(dialog, "update_btn");

        // Starting from the sample job keeps glassTypes and jobId at their old values, so the
        // final comparison also proves that Update leaves them alone.
        Job expected = sampleJob();
        expected.jobname = "Job 8";
        expected.address1 = "1 Elm";
        expected.address2 = "Rear";
        expected.city = "Shelbyville";
        expected.contact = "Bob";
        expected.phone = "555-0199";
        expected.supplier = "Cat A";
        expected.status = "Lost";
        expected.closingDate = QDate(2025, 12, 31);
        QVERIFY(sameJob(job, expected));
    }

    void jobInfoCancelChangesNothing()
    {
        Job job = sampleJob();
        JobInfo dialog(catalogues);
        dialog.setJob(&job);
        child<QLineEdit>(dialog, "jobname")->setText(QStringLiteral("changed"));
        // Index 2 is the blank entry, so the form now holds no catalogue, and writing it back by
        // mistake would clear the job's supplier.
        child<QComboBox>(dialog, "sup")->setCurrentIndex(2);
        child<QDateEdit>(dialog, "closingdate")->setDate(QDate(2030, 1, 1));
        click(dialog, "cancelbutton");
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        QVERIFY(sameJob(job, sampleJob()));
    }

    // --- WindowName ------------------------------------------------------------------------

    void windowNameForm()
    {
        WindowName dialog;
        QCOMPARE(dialog.windowTitle(), QStringLiteral("WindowName"));
        QCOMPARE(dialog.size(), QSize(349, 326));
        // Nine characters is the limit for typing only; windowNameLoadsAndUpdates loads a name of
        // twelve.
        QCOMPARE(child<QLineEdit>(dialog, "windowname")->maxLength(), 9);
        QCOMPARE(items(child<QComboBox>(dialog, "seriesNames")), QStringList{"S100"});
        QVERIFY(child<QCheckBox>(dialog, "innerCaulk")->isChecked());
        QVERIFY(!child<QCheckBox>(dialog, "vapourSeal")->isChecked());
        QVERIFY(child<QCheckBox>(dialog, "rainCaulk")->isChecked());
        QVERIFY(!child<QCheckBox>(dialog, "pvcFiller")->isChecked());
        QVERIFY(child<QPushButton>(dialog, "buttonOk")->isDefault());
        QCOMPARE(child<QPushButton>(dialog, "buttonOk")->text(), QStringLiteral("&OK"));
        QCOMPARE(child<QPushButton>(dialog, "buttonCancel")->text(), QStringLiteral("&Cancel"));
    }

    // Quotes, apostrophes and percent signs are dropped as they are typed, while the characters
    // around them stay. Slashes and dots are accepted, so code that builds a path from a window
    // name has to deal with them itself.
    void windowNameTyping_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("shown");
        QTest::newRow("plain") << "W1"
                               << "W1";
        QTest::newRow("blank and dash") << "Bay 2-A"
                                        << "Bay 2-A";
        QTest::newRow("double quote") << "A\"B"
                                      << "AB";
        QTest::newRow("apostrophe") << "A'B"
                                    << "AB";
        QTest::newRow("percent") << "50%"
                                 << "50";
        // The tenth key is ignored and the first nine characters stay.
        QTest::newRow("tenth character") << "ABCDEFGHIJ"
                                         << "ABCDEFGHI";
        QTest::newRow("slash taken") << "A/B"
                                     << "A/B";
        QTest::newRow("dots taken") << "../x"
                                    << "../x";
    }
    void windowNameTyping()
    {
        QFETCH(QString, typed);
        QFETCH(QString, shown);
        WindowName dialog;
        auto *name = child<QLineEdit>(dialog, "windowname");
        // Typed key by key because setText would bypass the validator; only keyboard input shows
        // which characters are refused.
        QTest::keyClicks(name, typed);
        QCOMPARE(name->text(), shown);
        QCOMPARE(dialog.windowName(), shown);
    }

    void windowNameSeriesDescending()
    {
        QVERIFY(FramorTest::execMaterial("delete from assemblyconnections"));
        // The repeated "B" must appear once. The order of insertion is neither ascending nor
        // descending, so the expected C, B, A cannot come from the table's own order.
        for (const char *series : {"B", "A", "C", "B"})
            QVERIFY(FramorTest::execMaterial(
                QStringLiteral("insert into assemblyconnections (series) values ('%1')")
                    .arg(QLatin1String(series))));
        WindowName dialog;
        QCOMPARE(items(child<QComboBox>(dialog, "seriesNames")), QStringList({"C", "B", "A"}));
        // The first row inserted stays chosen as the others go above it.
        QCOMPARE(dialog.seriesName(), QStringLiteral("A"));
    }

    void windowNameSeriesQueryFails()
    {
        // With the table gone the query fails while the dialog is being built, so the recorder has
        // to exist before the dialog does.
        QVERIFY(FramorTest::execMaterial("drop table assemblyconnections"));
        FramorTest::MessageRecorder boxes;
        WindowName dialog;
        QCOMPARE(boxes.summary(), QStringList{"warning: Database Error: / Cannot load series"});
        // The warning belongs to the dialog even though it is raised from the constructor, and the
        // dialog is still usable, with an empty series list.
        QCOMPARE(boxes.last().parent, &dialog);
        QCOMPARE(child<QComboBox>(dialog, "seriesNames")->count(), 0);
    }

    void windowNameRefusesEmptyName()
    {
        WindowName dialog;
        // The dialog must be shown first, or the visibility checks would say nothing: the first
        // one proves that a refused OK leaves it open, the last that an accepted one closes it.
        dialog.show();
        FramorTest::MessageRecorder boxes;
        click(dialog, "buttonOk");
        QCOMPARE(boxes.summary(), QStringList{"warning: Error / Please Enter a name"});
        QCOMPARE(boxes.last().parent, &dialog);
        QVERIFY(dialog.isVisible());
        // Rejected is also the result of a dialog not yet finished, so this only shows that OK did
        // not accept; the visibility check above shows it did not close.
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
        QTest::keyClicks(child<QLineEdit>(dialog, "windowname"), QStringLiteral("W2"));
        click(dialog, "buttonOk");
        // The count is still 1, so the second OK raised no further warning.
        QCOMPARE(boxes.count(), 1);
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        QVERIFY(!dialog.isVisible());
    }

    void windowNameCancelRejects()
    {
        WindowName dialog;
        QTest::keyClicks(child<QLineEdit>(dialog, "windowname"), QStringLiteral("W2"));
        click(dialog, "buttonCancel");
        QCOMPARE(dialog.result(), int(QDialog::Rejected));
    }

    void windowNameOptionsForANewWindow()
    {
        WindowName dialog;
        // Two boxes are flipped and two left at their defaults, so the window must get inner
        // false, vapour false, rain true and pvcFiller true.
        child<QCheckBox>(dialog, "innerCaulk")->setChecked(false);
        child<QCheckBox>(dialog, "pvcFiller")->setChecked(true);
        child<QTextEdit>(dialog, "notes")->setPlainText(QStringLiteral("two lines\nof notes"));
        Window window;
        dialog.applyOptions(&window);
        QVERIFY(!window.inner());
        QVERIFY(!window.vapour());
        QVERIFY(window.rain());
        QVERIFY(window.pvcFiller());
        QCOMPARE(window.notes(), QStringLiteral("two lines\nof notes"));
    }

    // The rows cover values the dialog could damage on a round trip: a series that is no longer in
    // the catalogue, notes that look like markup, and a name beyond the typing limit.
    void windowNameLoadsAndUpdates_data()
    {
        QTest::addColumn<QString>("series");
        QTest::addColumn<int>("shownIndex");
        QTest::addColumn<QString>("notes");
        QTest::addColumn<QString>("id");
        QTest::newRow("listed series") << "S100" << 0 << "check sill"
                                       << "W1";
        QTest::newRow("series gone") << "S900" << -1 << "check sill"
                                     << "W1";
        QTest::newRow("notes like markup") << "S100" << 0 << "<b>check sill</b>"
                                           << "W1";
        QTest::newRow("markup and lines") << "S100" << 0 << "a < b &amp; c\n<i>x</i>"
                                          << "W1";
        // A job written elsewhere may hold a name longer than a new window may take.
        QTest::newRow("long name") << "S100" << 0 << "check sill"
                                   << "Entrance Bay";
    }
    void windowNameLoadsAndUpdates()
    {
        QFETCH(QString, series);
        QFETCH(int, shownIndex);
        QFETCH(QString, notes);
        QFETCH(QString, id);
        Window window;
        window.setWindowID(id);
        window.setSeriesName(series);
        window.setNotes(notes);
        // All four flags are the opposite of the dialog's defaults, so a box that loadWindow
        // failed to set would be seen.
        window.setVapour(true);
        window.setInner(false);
        window.setRain(false);
        window.setPvcFiller(true);
        const QString before = window.toXml();

        WindowName dialog;
        dialog.loadWindow(&window);
        QCOMPARE(child<QLineEdit>(dialog, "windowname")->text(), id);
        // Name and series are fixed once a window exists, so both widgets are disabled and only
        // show what it has.
        QVERIFY(!child<QLineEdit>(dialog, "windowname")->isEnabled());
        QVERIFY(!child<QComboBox>(dialog, "seriesNames")->isEnabled());
        // A series not in the list leaves nothing selected, index -1, instead of falling on
        // another entry. The window must still keep "S900" after the update below.
        QCOMPARE(child<QComboBox>(dialog, "seriesNames")->currentIndex(), shownIndex);
        // Notes have to be loaded as plain text. Read as markup, "&amp;" would come back as "&"
        // and the tags would vanish.
        QCOMPARE(child<QTextEdit>(dialog, "notes")->toPlainText(), notes);
        QVERIFY(child<QCheckBox>(dialog, "vapourSeal")->isChecked());
        QVERIFY(!child<QCheckBox>(dialog, "innerCaulk")->isChecked());
        QVERIFY(!child<QCheckBox>(dialog, "rainCaulk")->isChecked());
        QVERIFY(child<QCheckBox>(dialog, "pvcFiller")->isChecked());

        // OK with nothing changed writes back what was there.
        click(dialog, "buttonOk");
        QCOMPARE(dialog.result(), int(QDialog::Accepted));
        // The test calls updateWindow itself after OK; comparing the XML then covers every
        // property that toXml writes, not just those with a widget here.
        dialog.updateWindow();
        QCOMPARE(window.toXml(), before);

        // One real change shows that updateWindow does write, which the unchanged XML above could
        // not prove.
        child<QCheckBox>(dialog, "rainCaulk")->setChecked(true);
        dialog.updateWindow();
        QVERIFY(window.rain());
        QCOMPARE(window.series(), series);
        QCOMPARE(window.windowID(), id);
    }

    void windowNameUpdateWithoutWindow()
    {
        WindowName dialog;
        dialog.updateWindow(); // nothing loaded: nothing to write, no crash
        QCOMPARE(dialog.windowName(), QString());
    }

    void propertiesKeepMarkupNotes()
    {
        Window window;
        window.setWindowID(QStringLiteral("W1"));
        window.setSeriesName(QStringLiteral("S100"));
        window.setNotes(QStringLiteral("<b>check sill</b>"));
        // The answer is set up before the menu action is triggered, since the dialog opens and
        // closes within trigger(). It accepts without touching anything, so the notes must come
        // back as they were.
        FramorTest::DialogAnswer answer({[](QDialog *dialog) {
            dialog->accept();
            return dialog->result();
        }});
        const std::unique_ptr<QMenu> menu(window.buildCanvasMenu(0, nullptr));
        // The entry that opens the window's properties is found by position: it has to remain the
        // last action of the canvas menu.
        menu->actions().constLast()->trigger();
        QCOMPARE(answer.titles(), QStringList{"WindowName"});
        QCOMPARE(window.notes(), QStringLiteral("<b>check sill</b>"));
    }

    // --- WindowCopyUI ----------------------------------------------------------------------

    void windowCopy_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<int>("result");
        QTest::newRow("OK") << "pushButton" << int(QDialog::Accepted);
        QTest::newRow("Cancel") << "pushButton_2" << int(QDialog::Rejected);
    }
    void windowCopy()
    {
        QFETCH(QString, button);
        QFETCH(int, result);
        WindowCopyUI dialog;
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Copy Window"));
        QCOMPARE(dialog.size(), QSize(400, 80));
        QCOMPARE(child<QLabel>(dialog, "label")->text(), QStringLiteral("New Window Name:"));
        QCOMPARE(child<QPushButton>(dialog, "pushButton")->text(), QStringLiteral("OK"));
        QCOMPARE(child<QPushButton>(dialog, "pushButton_2")->text(), QStringLiteral("Cancel"));
        QTest::keyClicks(child<QLineEdit>(dialog, "lineEdit"), QStringLiteral("W1 copy"));
        // Rejected is 0, the result a new dialog starts with. Setting -1 first means the Cancel
        // row passes only if the button really finished the dialog.
        dialog.setResult(-1);
        child<QPushButton>(dialog, button.toLatin1().constData())->click();
        QCOMPARE(dialog.result(), result);
        // The typed name can be read after either button, so a caller must look at the result
        // before using it.
        QCOMPARE(dialog.windowName(), QStringLiteral("W1 copy"));
    }
};

FRAMOR_TEST_MAIN(JobDialogsTest)
#include "tst_jobdialogs.moc"
