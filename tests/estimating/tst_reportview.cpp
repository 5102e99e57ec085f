/*
 * Tests the report view by giving it small generated documents, printing them or writing them to
 * PDF, and reading the results back with the external tools pdfinfo and pdftotext. Most tests
 * build a ReportView, load it through its setters, then click a Print button with a scripted
 * dialog answer or call createPdf() and look at pdfQueue(). Tables indexed by tab number supply
 * the titles, setters, widget names and file names, so their orders have to agree. Printed files
 * go to an "out" directory that initTestCase() makes first, while createPdf() writes to
 * privateDirectory(), which several tests share.
 */
#include "tests/support/DialogAnswer.h"
#include "tests/support/TestMain.h"

#include "core/PrivateFiles.h"
#include "estimating/Report.h"
#include "estimating/ReportView.h"
#include "scene/Window.h"

#include <QDir>
#include <QFile>
#include <QPrintDialog>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QTabWidget>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextTable>

#include <sys/stat.h>

using FramorTest::DialogAnswer;

namespace {

// What the two tools report about one PDF. Either field may instead hold the failure message from
// run().
struct PdfText
{
    QString info;
    QString text;
};

// Returns the program's standard output. A failure comes back as text and not as a separate
// status, so a missing tool makes the caller's comparison fail, and checks that print the text
// show why.
QString run(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    // False also when the program never started or ran past 60 seconds, so exitCode() is read only
    // after a finished run.
    if (!process.waitForFinished(60000) || process.exitCode() != 0)
        return QString("(%1 failed: %2)").arg(program, process.readAllStandardError());
    return QString::fromUtf8(process.readAllStandardOutput());
}

PdfText readPdf(const QString &path)
{
    // The "-" sends the text to standard output, where run() collects it. With -layout the cells
    // of a table row stay on one line, which longReportSpansPages() depends on.
    return {run("pdfinfo", {path}), run("pdftotext", {"-layout", path, "-"})};
}

// Picks one value out of the "Name:   value" lines of pdfinfo. The colon is part of the match: for
// "Pages" the line "Pages:   1" gives "1", and "Page size: ..." is passed over.
QString infoField(const QString &info, const QString &field)
{
    for (const QString &line : info.split('\n')) {
        if (line.startsWith(field + ':'))
            return line.mid(field.size() + 1).trimmed();
    }
    // A missing field gives an empty string, which equals no expected value and turns into 0 under
    // toInt().
    return QString();
}

// A report as the builders make them: three header lines and one table.
QTextDocument *reportDocument(const QString &title, int rows = 2)
{
    // Made without a parent, so the caller has to delete it or hand it to an owner such as a
    // ReportView setter.
    auto *document = new QTextDocument;
    QTextCursor cursor(document);
    cursor.insertText(title + "\n");
    cursor.insertText("Job: Job 7\n");
    cursor.insertText("Windows included: W1, W2\n");
    // One row more than asked for, to hold the headings: the default of 2 makes a 3 by 3 table.
    QTextTable *table = cursor.insertTable(rows + 1, 3);
    table->cellAt(0, 0).firstCursorPosition().insertText("Part");
    table->cellAt(0, 1).firstCursorPosition().insertText("Length");
    table->cellAt(0, 2).firstCursorPosition().insertText("Count");
    // Starts at 1 because row 0 holds the headings. Row 2 reads AL-2, 1002, 3; the count runs from
    // 1 to 7 and then repeats.
    for (int r = 1; r <= rows; ++r) {
        table->cellAt(r, 0).firstCursorPosition().insertText(QString("AL-%1").arg(r));
        table->cellAt(r, 1).firstCursorPosition().insertText(QString::number(1000 + r));
        table->cellAt(r, 2).firstCursorPosition().insertText(QString("%1").arg(r % 7 + 1));
    }
    return document;
}

// Print dialog answers: PDF output to `path`, or refused.
DialogAnswer::Answer printTo(const QString &path)
{
    // Captures the path by value, because the answer is called after printTo() has returned.
    return [path](QDialog *dialog) {
        auto *print = qobject_cast<QPrintDialog *>(dialog);
        if (!print)
            return int(QDialog::Rejected);
        // Changes the printer the dialog was opened on, so accepting sends the output to the file
        // and needs no real printer.
        print->printer()->setOutputFormat(QPrinter::PdfFormat);
        print->printer()->setOutputFileName(path);
        return int(QDialog::Accepted);
    };
}

// Tab labels in tab order, also used as row names. With " Report" added they head the documents
// made by fill().
const char *const titles[ReportView::TabCount] = {
    "Glass",    "Doors / Vents",       "Parts",          "Summary Report",
    "Cut List", "StockLength Summary", "OverSized Stock"};

} // namespace

// Qt Test runs the private slots as tests, and a slot ending in _data supplies the rows for the
// test it is named after. Each row builds its own ReportView, so no documents or queue carry over
// between rows; files on disk do.
class ReportViewTest : public QObject
{
    Q_OBJECT

private:
    // A view with all seven documents, each headed by its tab's title and "Report".
    void fill(ReportView &view)
    {
        // Has to follow the order of titles, since entry n receives the document headed by
        // titles[n]. Each document passes into the view's ownership, so nothing is deleted here.
        void (ReportView::*const setters[ReportView::TabCount])(QTextDocument *) = {
            &ReportView::setGlass,   &ReportView::setDoor,    &ReportView::setHardware,
            &ReportView::setSummary, &ReportView::setCutList, &ReportView::setMaterial,
            &ReportView::setOverSize};
        // Through a copy: GCC 12's bounds check misreads a call through an indexed array of
        // member pointers and stops the sanitizer build on it.
        for (int tab = 0; tab < ReportView::TabCount; ++tab) {
            const auto set = setters[tab];
            (view.*set)(reportDocument(QString(titles[tab]) + " Report"));
        }
    }

    // Gives a path only; the directory must already have been made by initTestCase().
    QString outputPath(const QString &name) const
    {
        return FramorTest::freshTempDir() + "/out/" + name;
    }

private Q_SLOTS:
    // Runs once before the other tests. mkpath() also succeeds when the directory is already
    // there.
    void initTestCase() { QVERIFY(QDir().mkpath(FramorTest::freshTempDir() + "/out")); }

    void tabs_data()
    {
        QTest::addColumn<int>("tab");
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("view");
        // Object names in tab order, which do not follow the setter names: tab 2, "Parts", is
        // filled by setHardware() but uses printAluminum and aluminumRpt, while tab 5 is filled by
        // setMaterial() and uses hardwarePrint and hardwareRpt.
        const char *const buttons[] = {"printGlass",   "doorPrint",    "printAluminum",
                                       "printSummary", "printCutList", "hardwarePrint",
                                       "overSizePrint"};
        const char *const views[] = {"glassRpt",   "doorRpt",     "aluminumRpt", "summaryRpt",
                                     "cutlistRpt", "hardwareRpt", "overSizeRpt"};
        for (int tab = 0; tab < ReportView::TabCount; ++tab)
            QTest::newRow(titles[tab]) << tab << buttons[tab] << views[tab];
    }

    // Each tab shows its own document and its Print button prints that one, on one Letter
    // landscape page; refused, nothing is printed.
    void tabs()
    {
        QFETCH(int, tab);
        QFETCH(QString, button);
        QFETCH(QString, view);
        ReportView reports;
        fill(reports);
        QCOMPARE(reports.tabs()->count(), ReportView::TabCount);
        // DoorTab has to be current after loading, whichever tab the row is about.
        QCOMPARE(reports.tabs()->currentIndex(), int(ReportView::DoorTab));
        QCOMPARE(reports.tabs()->tabText(tab), QString(titles[tab]));
        auto *text = reports.findChild<QTextEdit *>(view);
        QVERIFY(text);
        // A search without a name finds the text edit on this tab's page, so equality shows that
        // the named widget sits on the right page. The button is checked the same way below.
        QCOMPARE(reports.tabs()->widget(tab)->findChild<QTextEdit *>(), text);
        QCOMPARE(text->document(), reports.document(ReportView::Tab(tab)));
        QVERIFY(text->document()->toPlainText().startsWith(QString(titles[tab]) + " Report"));

        auto *print = reports.findChild<QPushButton *>(button);
        QVERIFY(print);
        QCOMPARE(print->text(), QString("Print"));
        QCOMPARE(reports.tabs()->widget(tab)->findChild<QPushButton *>(), print);

        const QString refused = outputPath(button + "-refused.pdf");
        {
            DialogAnswer answer;
            print->click();
            QCOMPARE(answer.titles().size(), 1);
        }
        QVERIFY(!QFile::exists(refused));

        const QString path = outputPath(button + ".pdf");
        {
            // The PDF is read straight after this block, so printing has to be complete when
            // click() returns.
            DialogAnswer answer({printTo(path)});
            print->click();
            QCOMPARE(answer.titles().size(), 1);
        }
        const PdfText pdf = readPdf(path);
        QCOMPARE(infoField(pdf.info, "Pages"), QString("1"));
        // Letter is 8.5 by 11 inches; at 72 points an inch, landscape is 792 by 612.
        QCOMPARE(infoField(pdf.info, "Page size"), QString("792 x 612 pts (letter)"));
        QVERIFY2(pdf.text.contains(QString(titles[tab]) + " Report"), qPrintable(pdf.text));
        // The added " Report" keeps the titles apart: "StockLength Summary Report" contains
        // "Summary Report", but not the fourth tab's heading, "Summary Report Report".
        for (int other = 0; other < ReportView::TabCount; ++other) {
            if (other != tab)
                QVERIFY(!pdf.text.contains(QString(titles[other]) + " Report"));
        }
    }

    void newViewForm()
    {
        // No documents are set here: the send button is expected to be enabled even though the
        // queue is empty.
        ReportView reports;
        QCOMPARE(reports.windowTitle(), QString("ReportView"));
        QCOMPARE(reports.size(), QSize(781, 533));
        QCOMPARE(reports.sendButton()->text(), QString("Save ReportSet to Server"));
        QVERIFY(reports.sendButton()->isEnabled());
        QVERIFY(reports.pdfQueue().isEmpty());
    }

    void viewOwnsItsDocuments()
    {
        // A QPointer turns null when its object is destroyed, which lets the test watch the
        // deletions.
        QPointer<QTextDocument> kept;
        QPointer<QTextDocument> replaced;
        {
            ReportView reports;
            replaced = reportDocument("First");
            reports.setGlass(replaced);
            kept = reportDocument("Second");
            reports.setGlass(kept);
            // Checked with no event loop in between, so the setter has to delete the old document
            // at once; deleteLater() would fail here.
            QVERIFY(!replaced);
            QCOMPARE(reports.textView(ReportView::GlassTab)->document(), kept.data());
            QCOMPARE(kept->parent(), &reports);
        }
        QVERIFY(!kept);
    }

    void windowsThatGoAwayAreDropped()
    {
        ReportView reports;
        auto *first = new Window;
        // Declared after the view and so destroyed before it, which makes the view also see a
        // listed window go away at the end of the test.
        Window second;
        reports.setWindowPtrList({first, &second});
        QCOMPARE(reports.windows().size(), 2);
        delete first;
        QCOMPARE(reports.windows(), QList<Window *>{&second});
    }

    // What the user types into a tab is in its print and in its PDF file.
    void editsArePrinted()
    {
        ReportView reports;
        fill(reports);
        QTextEdit *text = reports.textView(ReportView::SummaryTab);
        // Edits the document directly, as typing would change it; the new text lands after the
        // table.
        QTextCursor cursor(text->document());
        cursor.movePosition(QTextCursor::End);
        cursor.insertText("Checked by the estimator");

        const QString path = outputPath("edited.pdf");
        {
            DialogAnswer answer({printTo(path)});
            reports.printButton(ReportView::SummaryTab)->click();
        }
        QVERIFY(readPdf(path).text.contains("Checked by the estimator"));

        QVERIFY(reports.createPdf(reports.document(ReportView::SummaryTab), "Summary.pdf"));
        QVERIFY(readPdf(reports.pdfQueue().last()->fileName())
                    .text.contains("Checked by the estimator"));
    }

    void createPdf_data()
    {
        QTest::addColumn<int>("tab");
        QTest::addColumn<QString>("name");
        // In tab order, matching the setters: tab 2 is HardwareList.pdf and tab 5 is
        // MaterialList.pdf.
        const char *const names[] = {"GlassList.pdf",     "DoorList.pdf", "HardwareList.pdf",
                                     "SummaryReport.pdf", "CutList.pdf",  "MaterialList.pdf",
                                     "OverSizeStock.pdf"};
        for (int tab = 0; tab < ReportView::TabCount; ++tab)
            QTest::newRow(names[tab]) << tab << names[tab];
    }

    void createPdf()
    {
        QFETCH(int, tab);
        QFETCH(QString, name);
        ReportView reports;
        fill(reports);
        const QString directory = privateDirectory();
        // An empty directory would turn the path below into one at the file system root, such as
        // "/GlassList.pdf".
        QVERIFY(!directory.isEmpty());
        QVERIFY(reports.createPdf(reports.document(ReportView::Tab(tab)), name));

        const QString path = directory + "/" + name;
        QCOMPARE(reports.pdfQueue().size(), 1);
        QCOMPARE(reports.pdfQueue().first()->fileName(), path);
        struct stat status;
        QCOMPARE(::stat(QFile::encodeName(directory).constData(), &status), 0);
        // The mask drops the file type bits. 0700 admits the owner alone to the directory, and
        // 0600 below lets only the owner read and write the file.
        QCOMPARE(status.st_mode & 0777, mode_t(0700));
        QCOMPARE(::stat(QFile::encodeName(path).constData(), &status), 0);
        QCOMPARE(status.st_mode & 0777, mode_t(0600));
        // Nothing of that name may turn up directly in the shared temporary directory.
        QVERIFY(!QFile::exists(QDir::tempPath() + "/" + name));

        const PdfText pdf = readPdf(path);
        QCOMPARE(infoField(pdf.info, "Page size"), QString("792 x 612 pts (letter)"));
        QCOMPARE(infoField(pdf.info, "Pages"), QString("1"));
        QVERIFY(pdf.text.contains(QString(titles[tab]) + " Report"));
        QVERIFY(pdf.text.contains("Windows included: W1, W2"));
        // AL-2 and 1002 come from the last table row, so finding them shows the table was not cut
        // short.
        QVERIFY(pdf.text.contains("AL-2"));
        QVERIFY(pdf.text.contains("1002"));
    }

    void longReportSpansPages()
    {
        ReportView reports;
        reports.setCutList(reportDocument("Cut List Report", 60));
        QVERIFY(reports.createPdf(reports.document(ReportView::CutListTab), "CutList.pdf"));
        const PdfText pdf = readPdf(reports.pdfQueue().first()->fileName());
        QVERIFY2(infoField(pdf.info, "Pages").toInt() > 1, qPrintable(pdf.info));
        // The space after the number stops "AL-1" from being found inside "AL-10"; the Length
        // column on the same line supplies it.
        for (int r = 1; r <= 60; ++r)
            QVERIFY2(pdf.text.contains(QString("AL-%1 ").arg(r)), qPrintable(QString::number(r)));
    }

    // Names come made safe, and a link planted under the name is replaced, not written through.
    void pdfStaysInThePrivateDirectory()
    {
        ReportView reports;
        reports.setGlass(reportDocument("Glass Report"));
        const QString directory = privateDirectory();
        const QString outside = FramorTest::freshTempDir() + "/outside.pdf";
        QFile target(outside);
        QVERIFY(target.open(QIODevice::WriteOnly));
        // Known content, so that a write through the link would show when the file is read again.
        target.write("keep me");
        target.close();
        QVERIFY(QFile::link(outside, directory + "/Planted.pdf"));

        QVERIFY(reports.createPdf(reports.document(ReportView::GlassTab), "Planted.pdf"));
        QVERIFY(!QFileInfo(directory + "/Planted.pdf").isSymLink());
        QVERIFY(target.open(QIODevice::ReadOnly));
        QCOMPARE(target.readAll(), QByteArray("keep me"));
        target.close();
        // A link to a named pipe neither holds the write up nor is written through.
        const QString pipe = FramorTest::freshTempDir() + "/outside.fifo";
        // Opening a pipe for writing normally waits for a reader, and there is none here, so
        // following this link could hang the test.
        QCOMPARE(::mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
        QVERIFY(QFile::link(pipe, directory + "/Piped.pdf"));
        QVERIFY(reports.createPdf(reports.document(ReportView::GlassTab), "Piped.pdf"));
        // isFile() follows links, so the next check is needed too, to show that the entry itself
        // is a regular file.
        QVERIFY(QFileInfo(directory + "/Piped.pdf").isFile());
        QVERIFY(!QFileInfo(directory + "/Piped.pdf").isSymLink());
        // lstat() looks at the pipe's own entry, which has to be still a pipe and not replaced by
        // the PDF.
        struct stat status = {};
        QVERIFY(::lstat(QFile::encodeName(pipe).constData(), &status) == 0 &&
                S_ISFIFO(status.st_mode));

        // The two dots and the slash each become an underscore, while the dot before "pdf" stays,
        // giving "___Escaped.pdf" inside the directory.
        QVERIFY(reports.createPdf(reports.document(ReportView::GlassTab), "../Escaped.pdf"));
        QCOMPARE(reports.pdfQueue().last()->fileName(), directory + "/___Escaped.pdf");
        QVERIFY(QFile::exists(directory + "/___Escaped.pdf"));
    }

    void pdfThatCannotBeWrittenIsNotQueued()
    {
        ReportView reports;
        reports.setGlass(reportDocument("Glass Report"));
        const QString directory = privateDirectory();
        // Puts a plain file where the directory was, so no PDF can be created beneath that path.
        // This also deletes the PDFs left by earlier tests.
        QVERIFY(QDir(directory).removeRecursively());
        QFile plain(directory);
        QVERIFY(plain.open(QIODevice::WriteOnly));
        plain.close();

        QString error;
        QVERIFY(
            !reports.createPdf(reports.document(ReportView::GlassTab), "GlassList.pdf", &error));
        QVERIFY(!error.isEmpty());
        QVERIFY(reports.pdfQueue().isEmpty());
        QVERIFY(!QFile::exists(QDir::tempPath() + "/GlassList.pdf"));
        // Takes the plain file away again, so the path is free to become a directory.
        QVERIFY(QFile::remove(directory));
    }

    void reportPrintsACopy()
    {
        // No view takes this document over, so the scoped pointer deletes it.
        QScopedPointer<QTextDocument> document(reportDocument("Copied Report"));
        Report report(document.data());
        // A new cursor stands at position 0, so the original now begins "Later Copied Report". A
        // Report sharing it would fail the check on the next line.
        QTextCursor(document.data()).insertText("Later ");
        QVERIFY(report.document()->toPlainText().startsWith("Copied Report"));
        QVERIFY(report.document() != document.data());

        const QString path = outputPath("report.pdf");
        // Prints straight to a printer set up here, with no dialog to answer.
        QPrinter printer(QPrinter::ScreenResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(path);
        report.print(printer);
        const QString text = readPdf(path).text;
        QVERIFY(text.contains("Copied Report"));
        QVERIFY(!text.contains("Later"));
    }
};

// The moc output is included below because a Q_OBJECT class defined in a .cpp file needs its
// meta-object code in the same translation unit.
FRAMOR_TEST_MAIN(ReportViewTest)
#include "tst_reportview.moc"
