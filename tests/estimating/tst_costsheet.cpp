/*
 * Tests the cost sheet from typed amount to stored row, shown total, pricing document and printed
 * page. Most tests set a template, open a sheet for a job, type amounts through the fields and
 * compare the costs table in whole cents. Others take a table away or make it refuse rows, to
 * check that the sheet warns and leaves stored amounts alone. The last ones follow a sheet's
 * lifetime beside the job dialog and the main window, where deletion is deferred and has to be
 * carried out before it can be checked.
 */
#include "app/Framor.h"
#include "app/JobInfo.h"
#include "service/Job.h"
#include "core/Dialogs.h"
#include "estimating/CostItem.h"
#include "estimating/CostSheet.h"
#include "tests/estimating/CostFixture.h"
#include "tests/support/MessageRecorder.h"
#include "tests/support/TestMain.h"

#include <QCheckBox>
#include <QDir>
#include <QLocale>
#include <QPointer>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QTabWidget>
#include <QTextDocument>
#include <QTextTable>
#include <QValidator>

#include <memory>

using namespace FramorTest;

namespace {

// Covers three tax cases: IGU bears both taxes, Setting block is exempt from the second and
// Install from both.
const QStringList mainTemplate = {"Glass|IGU|0|0", "Glass|Setting block|0|1",
                                  "Labour|Install|1|1"};

std::unique_ptr<CostSheet> openSheet(int jobId)
{
    auto sheet = std::make_unique<CostSheet>();
    // The unique_ptr owns the sheet, so closing it must not delete it as well.
    sheet->setAttribute(Qt::WA_DeleteOnClose, false);
    sheet->setJobID(QString::number(jobId));
    sheet->show();
    return sheet;
}

QString fieldText(const QWidget *sheet, const QString &category, const QString &label)
{
    CostItem *field = amountField(sheet, category, label);
    // A text instead of a null pointer lets a comparison fail with a readable message when the
    // field is missing.
    return field ? field->text() : QStringLiteral("<none>");
}

QStringList tabTitles(const CostSheet &sheet)
{
    const auto *tabs = sheet.findChild<QTabWidget *>(QStringLiteral("categoryList"));
    QStringList titles;
    for (int i = 0; i < tabs->count(); ++i)
        titles << tabs->tabText(i);
    return titles;
}

// Returns the first table directly below the document's root frame, one string per row with the
// cells joined by bars.
QStringList tableCells(const QTextDocument &document)
{
    QStringList rows;
    QTextTable *table = nullptr;
    // The cast gives null for a frame that isn't a table, so the pointer is still null if the loop
    // finds none.
    for (QTextFrame *frame : document.rootFrame()->childFrames())
        if ((table = qobject_cast<QTextTable *>(frame)))
            break;
    if (!table)
        return {QStringLiteral("no table")};
    for (int r = 0; r < table->rows(); ++r) {
        QStringList cells;
        for (int c = 0; c < table->columns(); ++c) {
            // The cursor is stretched from the first to the last position of the cell, so that
            // selectedText gives its whole content.
            QTextCursor cursor = table->cellAt(r, c).firstCursorPosition();
            cursor.setPosition(table->cellAt(r, c).lastCursorPosition().position(),
                               QTextCursor::KeepAnchor);
            cells << cursor.selectedText();
        }
        rows << cells.join(QLatin1Char('|'));
    }
    return rows;
}

// Returns what the tool wrote to standard output. A tool that doesn't start gives an empty text,
// which then fails the caller's check of the content.
QString runTool(const QString &tool, const QStringList &arguments)
{
    QProcess process;
    process.start(tool, arguments);
    process.waitForFinished(30000);
    return QString::fromUtf8(process.readAllStandardOutput());
}

// Replaces the print handler for the life of the object. It puts the previous one back at the end
// of the scope, also when a failed check leaves the test early.
class PrintAnswer
{
public:
    explicit PrintAnswer(Dialogs::PrintHandler handler)
        : m_previous(Dialogs::setPrintHandler(std::move(handler)))
    {
    }
    ~PrintAnswer() { Dialogs::setPrintHandler(std::move(m_previous)); }

private:
    Dialogs::PrintHandler m_previous;
};

// Counts the WindowBlocked events that reach top-level widgets.
class BlockedCounter : public QObject
{
public:
    // The pointers are compared and not followed, so an entry may outlive its widget.
    QList<QObject *> blocked;
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::WindowBlocked)
            blocked << watched;
        // Returning false lets the event go on to the widget, so counting doesn't change what
        // happens.
        return false;
    }
};

// Finds sheets that nobody holds a pointer to. Hidden sheets count too, as does one whose deletion
// is still pending.
QList<CostSheet *> openSheets()
{
    QList<CostSheet *> sheets;
    for (QWidget *widget : QApplication::topLevelWidgets())
        if (auto *sheet = qobject_cast<CostSheet *>(widget))
            sheets << sheet;
    return sheets;
}

} // namespace

class CostSheetTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        QString error;
        QVERIFY2(openCostStore(&error), qPrintable(error));
        // The settings are kept outside the store, so each test sets the rates it starts from.
        setTaxes("GST", "5", "PST", "7.5");
    }

    void totals_data()
    {
        // Each case sets the taxes and the template, enters amounts and expects the category
        // totals, the grand total and the stored rows. Totals include tax; stored amounts don't.
        QTest::addColumn<QStringList>("taxes");
        QTest::addColumn<QStringList>("costTemplate");
        QTest::addColumn<QStringList>("amounts");
        QTest::addColumn<QStringList>("totals");
        QTest::addColumn<QString>("grand");
        QTest::addColumn<QStringList>("rows");

        const QStringList taxes = {"GST", "5", "PST", "7.5"};
        // Storefront gives 100 + 5 + 10 = 115.00. Sealant bears the first tax alone, 0.025 rounded
        // to 0.03, and gives 0.53, together 115.53.
        QTest::newRow("rates 5 and 10")
            << QStringList{"GST", "5", "PST", "10"}
            << QStringList{"Glass|Storefront|0|0", "Glass|Sealant|0|1"}
            << QStringList{"Glass|Storefront|100.00", "Glass|Sealant|0.50"}
            << QStringList{"Glass=115.53"} << "115.53"
            << QStringList{"7|Glass|Sealant|50", "7|Glass|Storefront|10000"};
        // Each tax of each item is rounded to cents before adding. IGU gives 1234.50 + 61.73 +
        // 92.59 = 1388.82 and Setting block 100.30 + 5.02 = 105.32, together 1494.14. Rounding
        // just the sum, 1494.1275, would give 1494.13.
        QTest::newRow("half cents")
            << taxes << mainTemplate
            << QStringList{"Glass|IGU|1234.50", "Glass|Setting block|100.30",
                           "Labour|Install|9999999.99"}
            << QStringList{"Glass=1494.14", "Labour=9999999.99"} << "10001494.13"
            << QStringList{"7|Glass|IGU|123450", "7|Glass|Setting block|10030",
                           "7|Labour|Install|999999999"};
        // Without a tax name the sheet has no exemption boxes, and the rate applies although the
        // template marks Caulk as exempt: 20.10 + 1.01 = 21.11.
        QTest::newRow("no tax names")
            << QStringList{"", "5", "", "0"} << QStringList{"Misc|Caulk|1|0"}
            << QStringList{"Misc|Caulk|20.10"} << QStringList{"Misc=21.11"} << "21.11"
            << QStringList{"7|Misc|Caulk|2010"};
        // Entering zero in a field that has no stored amount must not create a row.
        QTest::newRow("all zero") << taxes << QStringList{"Misc|A|0|0", "Misc|B|0|0"}
                                  << QStringList{"Misc|A|0.00", "Misc|B|0.00"}
                                  << QStringList{"Misc=0.00"} << "0.00" << QStringList{};
        // The labels contain the category's name and an underscore, which the sheet also uses in
        // its object names. The items must stay apart: 100 + 7.50 for Glass_A and 200 + 10 + 15
        // for Glass_B make 332.50.
        QTest::newRow("underscore")
            << taxes << QStringList{"Glass|Glass_A|1|0", "Glass|Glass_B|0|0"}
            << QStringList{"Glass|Glass_A|100.00", "Glass|Glass_B|200.00"}
            << QStringList{"Glass=332.50"} << "332.50"
            << QStringList{"7|Glass|Glass_A|10000", "7|Glass|Glass_B|20000"};
        // A rate that can't be read counts as zero, so the first tax alone is added.
        QTest::newRow("rate not a number")
            << QStringList{"GST", "5", "PST", "abc"} << QStringList{"Glass|IGU|0|0"}
            << QStringList{"Glass|IGU|100.00"} << QStringList{"Glass=105.00"} << "105.00"
            << QStringList{"7|Glass|IGU|10000"};
    }

    void totals()
    {
        QFETCH(QStringList, taxes);
        QFETCH(QStringList, costTemplate);
        QFETCH(QStringList, amounts);
        QFETCH(QStringList, totals);
        QFETCH(QString, grand);
        QFETCH(QStringList, rows);

        setTaxes(taxes[0], taxes[1], taxes[2], taxes[3]);
        QVERIFY(setTemplate(costTemplate));
        auto sheet = openSheet(7);
        for (const QString &amount : amounts) {
            const QStringList f = amount.split('|');
            CostItem *field = amountField(sheet.get(), f[0], f[1]);
            QVERIFY2(field, qPrintable(amount));
            enterAmount(field, f[2]);
        }
        for (const QString &total : totals) {
            const QStringList f = total.split('=');
            // A category's total is found by its object name, the category followed by "_totals".
            auto *field = sheet->findChild<CostItem *>(f[0] + "_totals");
            QVERIFY2(field, qPrintable(total));
            QCOMPARE(field->text(), f[1]);
        }
        QCOMPARE(sheet->grandTotalField()->text(), grand);
        QCOMPARE(storedCosts(), rows);
        // The exemption boxes must exist exactly when the first tax has a name.
        QCOMPARE(sheet->findChildren<QCheckBox *>().isEmpty(), taxes[0].isEmpty());
    }

    // Amounts must be kept by job and survive a restart. The inner block destroys both sheets
    // before the store is closed and opened again.
    void storedPerJob()
    {
        QVERIFY(setTemplate(mainTemplate));
        {
            auto seven = openSheet(7);
            enterAmount(amountField(seven.get(), "Glass", "IGU"), "0.10");
            enterAmount(amountField(seven.get(), "Glass", "Setting block"), "12.5");
            enterAmount(amountField(seven.get(), "Labour", "Install"), "100000");
            auto eight = openSheet(8);
            eight->activateWindow();
            // Focus moves between fields only in an active window, so the test waits for it before
            // it relies on a focus change.
            QVERIFY(QTest::qWaitForWindowActive(eight.get()));
            CostItem *field = amountField(eight.get(), "Glass", "IGU");
            field->setFocus();
            field->clear();
            QTest::keyClicks(field, "9999999.99");
            // A focus change finishes the edit as Return does.
            amountField(eight.get(), "Labour", "Install")->setFocus();
            QApplication::processEvents();
            // If the focus hasn't moved, the edit was never finished and the checks below would
            // say nothing about the sheet.
            if (field->hasFocus())
                QSKIP("no focus changes on this platform");
        }
        // Job 8 has one row, since the fields nobody edited are not stored.
        QCOMPARE(storedCosts(),
                 (QStringList{"7|Glass|IGU|10", "7|Glass|Setting block|1250",
                              "7|Labour|Install|10000000", "8|Glass|IGU|999999999"}));
        QString error;
        QVERIFY2(reopenCostStore(&error), qPrintable(error));
        auto seven = openSheet(7);
        // A loaded amount is shown without trailing zeros, 0.10 as "0.1", while a field with no
        // stored amount shows "0.00".
        QCOMPARE(fieldText(seven.get(), "Glass", "IGU"), QStringLiteral("0.1"));
        QCOMPARE(fieldText(seven.get(), "Glass", "Setting block"), QStringLiteral("12.5"));
        QCOMPARE(fieldText(seven.get(), "Labour", "Install"), QStringLiteral("100000"));
        auto eight = openSheet(8);
        QCOMPARE(fieldText(eight.get(), "Glass", "IGU"), QStringLiteral("9999999.99"));
        QCOMPARE(fieldText(eight.get(), "Labour", "Install"), QStringLiteral("0.00"));
    }

    // Opening a sheet must not touch stored costs, even one whose label has left the template.
    // Gone has no field at first, keeps its row, and shows its 5 again once the template lists it.
    void openingWritesNothing()
    {
        QVERIFY(setTemplate(mainTemplate));
        QVERIFY(addCosts({"7|Glass|Gone|5", "7|Glass|IGU|2.5"}));
        const QStringList before = storedCosts();
        {
            auto sheet = openSheet(7);
            QCOMPARE(fieldText(sheet.get(), "Glass", "IGU"), QStringLiteral("2.5"));
        }
        QCOMPARE(storedCosts(), before);
        QVERIFY(setTemplate(mainTemplate + QStringList{"Glass|Gone|0|0"}));
        auto sheet = openSheet(7);
        QCOMPARE(fieldText(sheet.get(), "Glass", "Gone"), QStringLiteral("5"));
        QCOMPARE(storedCosts(), before);
    }

    // Both sheets load before anything is stored, so each shows amounts the other has since
    // changed. Saving Install in the second must not write back its old, empty IGU; then 11
    // replaces 10 without a second row.
    void twoSheetsOfOneJob()
    {
        QVERIFY(setTemplate(mainTemplate));
        auto first = openSheet(7);
        auto second = openSheet(7);
        enterAmount(amountField(first.get(), "Glass", "IGU"), "10");
        enterAmount(amountField(second.get(), "Labour", "Install"), "20");
        enterAmount(amountField(first.get(), "Glass", "IGU"), "11");
        QCOMPARE(storedCosts(), (QStringList{"7|Glass|IGU|1100", "7|Labour|Install|2000"}));
    }

    // A sheet that couldn't read its costs must not save, or the zeros it shows would replace real
    // amounts.
    void costsUnreadable()
    {
        QVERIFY(setTemplate(mainTemplate));
        QVERIFY(addCosts({"7|Glass|IGU|4"}));
        QVERIFY(runSql("alter table costs rename to costs_away"));
        MessageRecorder boxes;
        {
            auto sheet = openSheet(7);
            QCOMPARE(boxes.count(), 1);
            QCOMPARE(boxes.last().kind, Messages::Kind::Warning);
            QVERIFY(boxes.last().title.isEmpty());
            QVERIFY(boxes.last().text.contains("costs"));
            CostItem *field = amountField(sheet.get(), "Glass", "IGU");
            QVERIFY(field->isReadOnly());
            // With the table back a save would succeed, so an unchanged row shows that the sheet
            // itself holds back.
            QVERIFY(runSql("alter table costs_away rename to costs"));
            // setText works on a read-only field too, which gives recalc and close a changed
            // amount they could store.
            field->setText("9");
            sheet->recalc();
            sheet->close();
        }
        QCOMPARE(storedCosts(), QStringList{"7|Glass|IGU|400"});
    }

    void saveFails()
    {
        QVERIFY(setTemplate(mainTemplate));
        QVERIFY(addCosts({"7|Glass|IGU|4"}));
        // The trigger refuses Install and nothing else, so the later IGU entry would be accepted
        // by the database.
        QVERIFY(runSql("create trigger refuse before insert on costs when new.itemlabel = "
                       "'Install' begin select raise(abort, 'refused'); end"));
        MessageRecorder boxes;
        auto sheet = openSheet(7);
        enterAmount(amountField(sheet.get(), "Labour", "Install"), "1");
        enterAmount(amountField(sheet.get(), "Glass", "IGU"), "5");
        // After the refused save, the second entry neither raises another box nor changes the
        // stored 4.
        QCOMPARE(boxes.count(), 1);
        QVERIFY(boxes.last().title.isEmpty());
        QVERIFY2(boxes.last().text.contains("refused"), qPrintable(boxes.last().text));
        QCOMPARE(storedCosts(), QStringList{"7|Glass|IGU|400"});
    }

    void templateUnreadable()
    {
        QVERIFY(runSql("alter table costtemplate rename to away"));
        MessageRecorder boxes;
        auto sheet = openSheet(7);
        QCOMPARE(boxes.count(), 1);
        QVERIFY(boxes.last().title.isEmpty());
        QVERIFY(!boxes.last().text.isEmpty());
        QCOMPARE(tabTitles(*sheet), QStringList{"Totals - Summary"});
        // Without a template there is no grand total field, and recalc has to cope with its
        // absence.
        QVERIFY(!sheet->grandTotalField());
        sheet->recalc();
        QVERIFY(runSql("alter table away rename to costtemplate"));
    }

    // Amounts are typed with a point whatever the locale; German, which uses a comma, would show a
    // field that follows the system.
    void input()
    {
        // A default constructed QLocale copies the current default, which is put back at the end.
        const QLocale previous;
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        QVERIFY(setTemplate({"Glass|IGU|0|0"}));
        auto sheet = openSheet(7);
        CostItem *field = amountField(sheet.get(), "Glass", "IGU");
        const auto state = [field](QString text) {
            // validate takes the position by reference and may change it, so it needs a variable
            // of its own.
            int position = text.size();
            return field->validator()->validate(text, position);
        };
        QCOMPARE(state("12.5"), QValidator::Acceptable);
        // A comma, an exponent, a sign and a third decimal are refused. An intermediate state
        // counts as refused as well, because it can't be committed.
        for (const char *refused : {"12,5", "1e5", "-1", "1.234"})
            QVERIFY2(state(refused) != QValidator::Acceptable, refused);
        enterAmount(field, "12.5");
        QCOMPARE(storedCosts(), QStringList{"7|Glass|IGU|1250"});
        enterAmount(field, "1234567.8912");
        QVERIFY(field->text().size() <= 12);
        // These are thirteen digits, and the field holds twelve.
        enterAmount(field, "0000000000001");
        QCOMPARE(field->text().size(), 12);
        QLocale::setDefault(previous);
    }

    void quotedNames()
    {
        // The label is written to break a statement built by joining strings. It must be stored
        // and found again as plain text, with the costs table still there.
        const QString label = QStringLiteral("\"; drop table costs; --");
        QVERIFY(setTemplate({"O'Brien|" + label + "|0|0", "R&D|Tests|0|0"}));
        {
            auto sheet = openSheet(7);
            enterAmount(amountField(sheet.get(), "O'Brien", label), "3");
            // Qt takes a single ampersand in a tab title as a shortcut mark, so the sheet has to
            // double it to show one.
            QCOMPARE(tabTitles(*sheet), (QStringList{"Totals - Summary", "O'Brien", "R&&D"}));
        }
        QCOMPARE(storedCosts(), QStringList{"7|O'Brien|" + label + "|300"});
        auto sheet = openSheet(7);
        QCOMPARE(fieldText(sheet.get(), "O'Brien", label), QStringLiteral("3"));
    }

    // A category gets a line of its own above its items, and an exempt tax shows as "---". Taxes
    // are rounded for each item, so 61.725 shows as $61.73 and 5.015 as $5.02.
    void pricingDocument()
    {
        QVERIFY(setTemplate(mainTemplate));
        // Gone is stored but not in the template, so it must not appear in the document.
        QVERIFY(addCosts({"7|Glass|IGU|1234.5", "7|Glass|Setting block|100.3",
                          "7|Labour|Install|9999999.99", "7|Glass|Gone|3"}));
        auto sheet = openSheet(7);
        const auto document = sheet->pricingDocument();
        QCOMPARE(tableCells(*document),
                 (QStringList{"Cost Item:|Amount:|GST|PST", "Glass|||",
                              "IGU|$1234.50|$61.73|$92.59", "Setting block|$100.30|$5.02|---",
                              "Labour|||", "Install|$9999999.99|---|---", "|||", "|||"}));
        auto empty = openSheet(8);
        // Job 8 has no amounts, so items and categories drop out and the heading and two blank
        // rows remain.
        QCOMPARE(tableCells(*empty->pricingDocument()),
                 (QStringList{"Cost Item:|Amount:|GST|PST", "|||", "|||"}));
    }

    void print()
    {
        for (const char *tool : {"pdfinfo", "pdftotext"})
            if (QStandardPaths::findExecutable(tool).isEmpty())
                QSKIP("poppler tools missing");
        QVERIFY(setTemplate(mainTemplate));
        QVERIFY(addCosts({"7|Glass|IGU|1234.5", "7|Glass|Setting block|100.3"}));
        auto sheet = openSheet(7);
        const QString path = QDir(QDir::tempPath()).absoluteFilePath("pricing.pdf");
        {
            // A handler that returns false acts as a cancelled print dialog, after which no file
            // may appear.
            PrintAnswer refuse([](QPrinter *, QWidget *) { return false; });
            sheet->findChild<QPushButton *>("printBtn")->click();
            QVERIFY(!QFile::exists(path));
        }
        // This handler takes the dialog's place and sends the page to a PDF file.
        PrintAnswer answer([path](QPrinter *printer, QWidget *) {
            printer->setOutputFormat(QPrinter::PdfFormat);
            printer->setOutputFileName(path);
            return true;
        });
        sheet->findChild<QPushButton *>("printBtn")->click();
        const QString info = runTool("pdfinfo", {path});
        QVERIFY2(info.contains(QRegularExpression("Pages:\\s+1\\n")), qPrintable(info));
        // 792 by 612 points is 11 by 8.5 inches, a Letter page in landscape.
        QVERIFY2(info.contains(QRegularExpression("Page size:\\s+792 x 612 pts")),
                 qPrintable(info));
        const QStringList lines = runTool("pdftotext", {"-layout", path, "-"}).split('\n');
        // Looks for a line that has all the parts in the given order. Each search starts after the
        // previous match, so the spacing between columns doesn't matter and no text is matched
        // twice.
        const auto hasLine = [&lines](const QStringList &parts) {
            for (const QString &line : lines) {
                int from = 0;
                bool all = true;
                for (const QString &part : parts) {
                    from = line.indexOf(part, from);
                    if (from < 0) {
                        all = false;
                        break;
                    }
                    from += part.size();
                }
                if (all)
                    return true;
            }
            return false;
        };
        const QString text = lines.join('\n');
        QVERIFY2(hasLine({"Cost Item:", "Amount:", "GST", "PST"}), qPrintable(text));
        QVERIFY2(hasLine({"IGU", "$1234.50", "$61.73", "$92.59"}), qPrintable(text));
        QVERIFY2(hasLine({"Setting block", "$100.30", "$5.02", "---"}), qPrintable(text));
    }

    // The costs button needs a job, and the sheet it opens must be a window of its own that shows
    // that job's amounts and not those of job 8.
    void openFromJobDialog()
    {
        QVERIFY(setTemplate(mainTemplate));
        QVERIFY(addCosts({"7|Glass|IGU|5", "8|Glass|IGU|6"}));
        Job job;
        job.jobId = 7;
        JobInfo dialog({});
        auto *costing = dialog.findChild<QPushButton *>("costsbtn");
        QVERIFY(!costing->isEnabled());
        dialog.setJob(&job);
        QVERIFY(costing->isEnabled());
        costing->click();
        QList<CostSheet *> sheets = openSheets();
        QCOMPARE(sheets.size(), 1);
        QVERIFY(sheets[0]->isVisible());
        QVERIFY(sheets[0]->isWindow());
        QCOMPARE(fieldText(sheets[0], "Glass", "IGU"), QStringLiteral("5"));
        costing->click();
        // A second click opens another sheet for the same job instead of raising the first.
        QCOMPARE(openSheets().size(), 2);
        CostSheet::closeAll();
        // The closed sheets are deleted through posted events, which are delivered here because no
        // event loop is running.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(openSheets().isEmpty());
    }

    // The job dialog runs modally, yet a sheet opened from it must accept input and stay open
    // after the dialog has gone.
    void sheetTakesInputBesideModalDialog()
    {
        QVERIFY(setTemplate(mainTemplate));
        Job job;
        job.jobId = 7;
        JobInfo dialog({});
        dialog.setJob(&job);
        BlockedCounter counter;
        qApp->installEventFilter(&counter);
        QPointer<CostSheet> sheet;
        QWidget plain;
        // The timer fires once exec runs its event loop, so the button is clicked while the dialog
        // is already modal.
        QTimer::singleShot(0, &dialog, [&] {
            dialog.findChild<QPushButton *>("costsbtn")->click();
            // value(0) gives null for an empty list. The lambda then goes on to reject, whereas a
            // failed check here would return early and leave exec waiting.
            sheet = openSheets().value(0);
            plain.show();
            QApplication::processEvents();
            if (sheet)
                enterAmount(amountField(sheet, "Glass", "IGU"), "7.25");
            plain.close();
            dialog.reject();
        });
        dialog.exec();
        qApp->removeEventFilter(&counter);
        QVERIFY(sheet);
        QVERIFY(!counter.blocked.contains(sheet.data()));
        // The control: a parentless window shown meanwhile is blocked.
        QVERIFY(counter.blocked.contains(&plain));
        QCOMPARE(storedCosts(), QStringList{"7|Glass|IGU|725"});
        QVERIFY(sheet->isVisible());
        sheet->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!sheet);
    }

    void closeStoresUncommittedAmount()
    {
        QVERIFY(setTemplate(mainTemplate));
        // The sheet deletes itself on close, so it is made on the heap and watched through a
        // QPointer.
        QPointer<CostSheet> sheet = new CostSheet;
        sheet->setJobID("7");
        sheet->show();
        QVERIFY(sheet->testAttribute(Qt::WA_DeleteOnClose));
        // Closing a sheet must not count as closing the last window and so end the program.
        QVERIFY(!sheet->testAttribute(Qt::WA_QuitOnClose));
        amountField(sheet, "Labour", "Install")->clear();
        // Neither Return nor a focus change follows, so closing the sheet has to store the text as
        // it stands.
        QTest::keyClicks(amountField(sheet, "Labour", "Install"), "42");
        sheet->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!sheet);
        QCOMPARE(storedCosts(), QStringList{"7|Labour|Install|4200"});
    }

    // Closing the main window must close the sheets as well, storing an amount still being typed.
    // The first sheet was not edited, so job 7 gets no row.
    void mainWindowClosesOpenSheets()
    {
        QVERIFY(setTemplate(mainTemplate));
        Framor main; // no job read: it closes without a question
        main.show();
        QPointer<CostSheet> first = new CostSheet;
        first->setJobID("7");
        first->show();
        QPointer<CostSheet> second = new CostSheet;
        second->setJobID("8");
        second->show();
        amountField(second, "Glass", "IGU")->clear();
        QTest::keyClicks(amountField(second, "Glass", "IGU"), "12.5");
        QVERIFY(main.close());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!first);
        QVERIFY(!second);
        QCOMPARE(storedCosts(), QStringList{"8|Glass|IGU|1250"});
    }
};

FRAMOR_TEST_MAIN(CostSheetTest)
#include "tst_costsheet.moc"
