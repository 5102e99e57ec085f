#include "tests/support/DialogAnswer.h"
#include "tests/support/PdfText.h"
#include "tests/support/TestMain.h"

#include "estimating/PageHeadings.h"
#include "estimating/Report.h"
#include "estimating/ReportBuilder.h"
#include "estimating/ReportView.h"

#include <QBuffer>
#include <QFile>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>
#include <QStandardPaths>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextTable>

#include <memory>

using FramorTest::PdfLine;
using FramorTest::PdfText;

namespace {

QList<QTextTable *> tablesOf(const QTextDocument *document)
{
    QList<QTextTable *> tables;
    for (QTextFrame *frame : document->rootFrame()->childFrames()) {
        if (auto *table = qobject_cast<QTextTable *>(frame))
            tables.append(table);
    }
    return tables;
}

QString cellText(const QTextTable *table, int row, int column)
{
    const QTextTableCell cell = table->cellAt(row, column);
    QTextCursor cursor = cell.firstCursorPosition();
    cursor.setPosition(cell.lastCursorPosition().position(), QTextCursor::KeepAnchor);
    return cursor.selectedText();
}

// The rows of the tables, "|" between cells, a merged cell once.
QStringList rowsOf(const QList<QTextTable *> &tables)
{
    QStringList rows;
    for (const QTextTable *table : tables) {
        for (int row = 0; row < table->rows(); ++row) {
            QStringList cells;
            for (int column = 0; column < table->columns(); ++column) {
                if (table->cellAt(row, column).column() == column)
                    cells.append(cellText(table, row, column));
            }
            rows.append(cells.join('|'));
        }
    }
    return rows;
}

// Groups as a cut list lays them out: an empty row first, then per group its two heading rows
// (the first with a cell over the last two columns), its rows, shaded one in two, and an
// empty row; `lines` lines in each row's cells.
std::unique_ptr<QTextDocument> groupedTable(int groups, int rowsEach, int lines = 1)
{
    auto document = std::make_unique<QTextDocument>();
    QTextCursor cursor(document.get());
    cursor.insertText(QStringLiteral("Cut List for: Job"));
    cursor.insertBlock();
    QTextTableFormat format;
    format.setWidth(QTextLength(QTextLength::PercentageLength, 100));
    format.setColumnWidthConstraints({QTextLength(QTextLength::PercentageLength, 20),
                                      QTextLength(QTextLength::PercentageLength, 60),
                                      QTextLength(QTextLength::PercentageLength, 20)});
    QTextTable *table = cursor.insertTable(1 + groups * (rowsEach + 3) + 2, 3, format);
    QTextCharFormat bold;
    bold.setFontWeight(QFont::Bold);
    QTextBlockFormat shaded;
    shaded.setBackground(QColor(240, 240, 240));
    int row = 1;
    for (int g = 1; g <= groups; ++g, ++row) {
        PageHeadings::mark(table, row, 2);
        table->cellAt(row, 0).firstCursorPosition().insertText(QStringLiteral("PART-%1").arg(g),
                                                               bold);
        table->cellAt(row, 1).firstCursorPosition().insertText(QStringLiteral("Description"),
                                                               bold);
        table->mergeCells(row, 1, 1, 2);
        ++row;
        const QStringList titles = {"Stock #", "Cuts", "Yield"};
        for (int c = 0; c < 3; ++c)
            table->cellAt(row, c).firstCursorPosition().insertText(titles.at(c), bold);
        ++row;
        for (int r = 1; r <= rowsEach; ++r, ++row) {
            for (int c = 0; c < 3; ++c) {
                QTextCursor cell = table->cellAt(row, c).firstCursorPosition();
                if (r % 2 == 0)
                    cell.setBlockFormat(shaded);
                QStringList text;
                for (int l = 1; l <= lines; ++l)
                    text.append(QStringLiteral("g%1r%2c%3l%4").arg(g).arg(r).arg(c).arg(l));
                cell.insertText(text.join(QChar::LineSeparator));
            }
        }
    }
    return document;
}

// A cut list of `parts` parts of two bars and one in turn, each bar six pieces long for two
// windows of long names: two rows a bar, its labels wrapped in the narrow cut columns.
QList<StockBar> cutListBars(int parts)
{
    QList<StockBar> bars;
    for (int part = 0; part < parts; ++part) {
        for (int b = 0; b < (part % 2 == 0 ? 2 : 1); ++b) {
            StockBar bar;
            bar.partnum = QStringLiteral("NL-%1").arg(1001 + part);
            bar.supplier = QStringLiteral("NORTHLINE");
            bar.description = QStringLiteral("Storefront mullion");
            bar.stockLength = 7315.2;
            for (int cut = 0; cut < 6; ++cut) {
                bar.cuts.append(QString::number(2438.4 - 100 * cut));
                bar.labels.append(
                    QStringLiteral("Entrance Bay North %1 -JL-J-SL").arg(cut < 3 ? 1 : 2));
            }
            bar.yield = 0.7513;
            bars.append(bar);
        }
    }
    return bars;
}

} // namespace

class PageHeadingsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void markedRows()
    {
        const auto document = groupedTable(2, 3);
        QTextTable *table = tablesOf(document.get()).first();
        QCOMPARE(PageHeadings::headingRows(table, 0), 0);
        QCOMPARE(PageHeadings::headingRows(table, 1), 2);
        QCOMPARE(PageHeadings::headingRows(table, 2), 0);
        QCOMPARE(PageHeadings::headingRows(table, 7), 2);
        QCOMPARE(PageHeadings::headingRows(table, 99), 0);
    }

    // A table per group, each headed by its two rows, with the whole's columns; the cells,
    // their formats and spans as they were; the empty rows that parted the groups and ended
    // the table go, the paragraphs between the tables standing for them.
    void groupsBecomeTables()
    {
        const auto document = groupedTable(3, 4);
        const QTextTableFormat whole = tablesOf(document.get()).first()->format();
        QStringList expected = rowsOf(tablesOf(document.get()));
        expected.removeAll(QStringLiteral("||"));
        PageHeadings::repeatOnEveryPage(document.get());
        const QList<QTextTable *> tables = tablesOf(document.get());
        QCOMPARE(tables.size(), 3);
        QCOMPARE(rowsOf(tables), expected);
        for (int i = 0; i < tables.size(); ++i) {
            const QTextTable *table = tables.at(i);
            QCOMPARE(table->format().headerRowCount(), 2);
            QCOMPARE(table->format().columnWidthConstraints(), whole.columnWidthConstraints());
            QCOMPARE(table->format().width(), whole.width());
            QCOMPARE(cellText(table, 0, 0), QStringLiteral("PART-%1").arg(i + 1));
            QCOMPARE(table->cellAt(0, 1).columnSpan(), 2);
            QTextCursor heading = table->cellAt(1, 0).firstCursorPosition();
            heading.movePosition(QTextCursor::NextCharacter);
            QCOMPARE(heading.charFormat().fontWeight(), int(QFont::Bold));
            QVERIFY(!table->cellAt(2, 0).firstCursorPosition().blockFormat().hasProperty(
                QTextFormat::BackgroundBrush));
            QCOMPARE(table->cellAt(3, 2).firstCursorPosition().blockFormat().background().color(),
                     QColor(240, 240, 240));
        }
        QVERIFY(document->toPlainText().startsWith("Cut List for: Job"));
    }

    // A table headed once, at its top, keeps its rows and gets its header row.
    void headedAtTheTop()
    {
        QTextDocument document;
        QTextCursor cursor(&document);
        QTextTable *table = cursor.insertTable(4, 2);
        table->cellAt(0, 0).firstCursorPosition().insertText("Part#:");
        table->cellAt(1, 0).firstCursorPosition().insertText("NL-1001");
        PageHeadings::mark(table, 0, 1);
        PageHeadings::repeatOnEveryPage(&document);
        QCOMPARE(tablesOf(&document).size(), 1);
        QCOMPARE(table->format().headerRowCount(), 1);
        QCOMPARE(rowsOf({table}), (QStringList{"Part#:|", "NL-1001|"}));
    }

    // What no builder marked, a cost sheet's table, is left as it is.
    void unmarkedTablesStay()
    {
        QTextDocument document;
        QTextCursor cursor(&document);
        QTextTable *table = cursor.insertTable(3, 2);
        table->cellAt(0, 0).firstCursorPosition().insertText("Item");
        const QString before = document.toHtml();
        PageHeadings::repeatOnEveryPage(&document);
        QCOMPARE(document.toHtml(), before);
        QCOMPARE(table->format().headerRowCount(), 0);
    }

    // Printed, every page after the first starts with the headings of the group it carries
    // on, and then a row from its first line: none is left half on the page before.
    void printedPages_data()
    {
        QTest::addColumn<int>("lines");
        QTest::addColumn<bool>("portrait");
        QTest::newRow("one line a row") << 1 << false;
        QTest::newRow("three lines a row") << 3 << false;
        QTest::newRow("three lines a row, portrait") << 3 << true;
    }
    void printedPages()
    {
        QFETCH(int, lines);
        QFETCH(bool, portrait);
        if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
            QSKIP("pdftotext (poppler-utils) is not installed");
        const auto document = groupedTable(3, 40, lines);
        const QString path = FramorTest::freshTempDir() + "/grouped.pdf";
        {
            QPdfWriter writer(path);
            writer.setResolution(96);
            writer.setPageLayout(QPageLayout(
                QPageSize(QPageSize::Letter),
                portrait ? QPageLayout::Portrait : QPageLayout::Landscape, QMarginsF(0, 0, 0, 0)));
            Report(document.get()).print(&writer);
        }
        QString error;
        const PdfText text = FramorTest::readPdf(path, &error);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        QVERIFY(text.pages.size() > 3);
        QString group;
        QStringList wrong;
        int repeated = 0;
        for (int i = 0; i < text.pages.size(); ++i) {
            const QList<PdfLine> pageLines = text.pages.at(i).lines();
            // The last line of a page is its number.
            QVERIFY(pageLines.size() > 1);
            QCOMPARE(pageLines.last().text(), QString::number(i + 1));
            if (i > 0) {
                const QString first = pageLines.value(0).text();
                const QString third = pageLines.value(2).text();
                if (!first.startsWith("PART-") ||
                    pageLines.value(1).text() != QLatin1String("Stock # Cuts Yield") ||
                    !third.contains(QStringLiteral("c0l1")))
                    wrong.append(QStringLiteral("page %1: %2 / %3").arg(i + 1).arg(first, third));
                if (first.startsWith(group + ' '))
                    ++repeated;
            }
            for (const PdfLine &line : pageLines) {
                if (line.text().startsWith("PART-"))
                    group = line.words.first().text;
            }
        }
        QVERIFY2(wrong.isEmpty(), qPrintable(wrong.join(" | ")));
        // Some page carries a group on, under its repeated headings.
        QVERIFY(repeated > 0);
    }

    // A cut list printed as the report set writes it and as its Print button prints it: no
    // page ends with a part's heading rows, each stays with the part's first bar.
    void cutListHeadingsKeepTheirFirstBar_data()
    {
        QTest::addColumn<bool>("printed");
        QTest::newRow("in the report set") << false;
        QTest::newRow("printed portrait") << true;
    }
    void cutListHeadingsKeepTheirFirstBar()
    {
        QFETCH(bool, printed);
        if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
            QSKIP("pdftotext (poppler-utils) is not installed");
        const QList<StockBar> bars = cutListBars(30);
        ReportBuilder builder;
        builder.jobName = QStringLiteral("Harbourside");
        builder.metric = true;
        ReportView view;
        view.setCutList(builder.cutListReport(bars));
        QString path;
        QString error;
        if (printed) {
            path = FramorTest::freshTempDir() + "/printed-cutlist.pdf";
            FramorTest::DialogAnswer answer({[path](QDialog *dialog) {
                auto *print = qobject_cast<QPrintDialog *>(dialog);
                if (!print)
                    return int(QDialog::Rejected);
                print->printer()->setOutputFormat(QPrinter::PdfFormat);
                print->printer()->setOutputFileName(path);
                print->printer()->setPageOrientation(QPageLayout::Portrait);
                return int(QDialog::Accepted);
            }});
            view.printButton(ReportView::CutListTab)->click();
        } else {
            QVERIFY2(view.createPdf(view.document(ReportView::CutListTab),
                                    QStringLiteral("CutList.pdf"), &error),
                     qPrintable(error));
            path = view.pdfQueue().last()->fileName();
        }
        const PdfText text = FramorTest::readPdf(path, &error);
        QVERIFY2(error.isEmpty(), qPrintable(error));
        QVERIFY(text.pages.size() > 3);
        QStringList stranded;
        for (int i = 0; i < text.pages.size(); ++i) {
            const QList<PdfLine> lines = text.pages.at(i).lines();
            // The last line of a page is its number.
            QVERIFY(lines.size() > 2);
            QCOMPARE(lines.last().text(), QString::number(i + 1));
            const QString last = lines.at(lines.size() - 2).text();
            if (last.startsWith(QLatin1String("NL-")) || last.startsWith(QLatin1String("Stock #")))
                stranded.append(QStringLiteral("page %1 ends: %2").arg(i + 1).arg(last));
            // And a page after the first starts with a part's headings and then a row from its
            // first line: a bar's number, or the cut that begins a bar's second row.
            const QString row = lines.at(2).words.first().text;
            bool number = false;
            row.toInt(&number);
            if (i > 0 && (!lines.at(0).text().startsWith(QLatin1String("NL-")) ||
                          !lines.at(1).text().startsWith(QLatin1String("Stock #")) ||
                          !(number || row.endsWith(QLatin1String("mm")))))
                stranded.append(QStringLiteral("page %1 starts: %2 / %3")
                                    .arg(i + 1)
                                    .arg(lines.at(1).text(), lines.at(2).text()));
        }
        QVERIFY2(stranded.isEmpty(), qPrintable(stranded.join(" | ")));
        // Every bar printed, by its yield.
        QCOMPARE(int(text.texts().count(QStringLiteral("75.13"))), int(bars.size()));
    }
};

FRAMOR_TEST_MAIN(PageHeadingsTest)
#include "tst_pageheadings.moc"
