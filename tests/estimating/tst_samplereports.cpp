#include "tests/support/DialogAnswer.h"
#include "tests/support/MessageRecorder.h"
#include "tests/support/PdfText.h"
#include "tests/support/SampleData.h"
#include "tests/support/TestMain.h"
#include "tests/support/TestServer.h"

#include "app/WindowSet.h"
#include "estimating/CalcParts.h"
#include "estimating/ReportBuilder.h"
#include "estimating/ReportView.h"
#include "scene/ElevationView.h"
#include "scene/LengthText.h"
#include "scene/Material.h"
#include "scene/Window.h"
#include "service/CatalogueList.h"
#include "service/Job.h"
#include "service/JobReader.h"

#include <QAbstractTextDocumentLayout>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QHash>
#include <QPrintDialog>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QScrollBar>
#include <QSet>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTableWidget>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextLayout>
#include <QTextTable>
#include <QXmlStreamReader>

#include <memory>

using FramorTest::DialogAnswer;
using FramorTest::MessageRecorder;
using FramorTest::PdfLine;
using FramorTest::PdfPage;
using FramorTest::PdfText;
using FramorTest::PdfWord;
using FramorTest::readSample;

// The sample job's seven reports as the estimator prints them: through the wizard, into PDF
// files, read back with poppler's pdftotext.
namespace {

// The words of `expected` that the PDF does not hold as often as the document, each once.
QStringList missingWords(const QStringList &expected, QStringList found)
{
    QStringList missing;
    for (const QString &word : expected) {
        const int at = int(found.indexOf(word));
        if (at >= 0)
            found.removeAt(at);
        else if (!missing.contains(word))
            missing.append(word);
    }
    return missing;
}

QStringList documentWords(const QTextDocument *document)
{
    static const QRegularExpression blanks(QStringLiteral("\\s+"));
    return document->toPlainText().split(blanks, Qt::SkipEmptyParts);
}

bool isBlank(QChar c)
{
    return c.isSpace() || c == QChar::LineSeparator;
}

// The tables of a frame and of the frames inside it.
QList<QTextTable *> tablesOf(QTextFrame *frame)
{
    QList<QTextTable *> tables;
    for (QTextFrame *child : frame->childFrames()) {
        if (auto *table = qobject_cast<QTextTable *>(child))
            tables.append(table);
        else
            tables += tablesOf(child);
    }
    return tables;
}

// The cells of the document's tables whose lines, as laid out, break a word: a line that
// ends in the middle of a word another line carries on.
QStringList brokenWords(const QTextDocument *document)
{
    QStringList broken;
    for (QTextTable *table : tablesOf(document->rootFrame())) {
        for (int row = 0; row < table->rows(); ++row) {
            for (int column = 0; column < table->columns(); ++column) {
                const QTextTableCell cell = table->cellAt(row, column);
                if (cell.row() != row || cell.column() != column)
                    continue;
                for (QTextFrame::iterator it = cell.begin(); !it.atEnd(); ++it) {
                    const QTextBlock block = it.currentBlock();
                    const QTextLayout *layout = block.layout();
                    if (!block.isValid() || !layout)
                        continue;
                    const QString text = block.text();
                    QStringList lines;
                    bool splits = false;
                    for (int i = 0; i < layout->lineCount(); ++i) {
                        const QTextLine line = layout->lineAt(i);
                        lines.append(text.mid(line.textStart(), line.textLength()));
                        const int end = line.textStart() + line.textLength();
                        splits = splits ||
                                 (i + 1 < layout->lineCount() && end > 0 && end < text.size() &&
                                  !isBlank(text.at(end - 1)) && !isBlank(text.at(end)));
                    }
                    if (splits)
                        broken.append(lines.join(QStringLiteral(" / ")));
                }
            }
        }
    }
    return broken;
}

// How far the widest table reaches past the room the view can show, scrolled to its end.
qreal hiddenWidth(QTextEdit *view)
{
    QTextDocument *document = view->document();
    qreal right = 0;
    for (QTextTable *table : tablesOf(document->rootFrame()))
        right = qMax(right, document->documentLayout()->frameBoundingRect(table).right());
    return right - (view->horizontalScrollBar()->maximum() + view->viewport()->width());
}

// How often `unit` stands in `texts`, each time between blanks or the ends.
int occurrences(const QString &unit, const QStringList &texts)
{
    const QRegularExpression pattern(
        QStringLiteral("(^|\\s)%1(?=\\s|$)").arg(QRegularExpression::escape(unit)));
    int count = 0;
    for (const QString &text : texts) {
        for (auto it = pattern.globalMatch(text); it.hasNext(); it.next())
            ++count;
    }
    return count;
}

// The document's blocks, their blanks made single.
QStringList blockTexts(const QTextDocument *document)
{
    QStringList texts;
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next())
        texts.append(block.text().simplified());
    return texts;
}

QStringList lineTexts(const PdfText &text)
{
    QStringList texts;
    for (const PdfPage &page : text.pages) {
        for (const PdfLine &line : page.lines())
            texts.append(line.text());
    }
    return texts;
}

// The texts each page after the first starts with, its first three lines.
QStringList pageStarts(const PdfText &text)
{
    QStringList starts;
    for (int i = 1; i < text.pages.size(); ++i) {
        const QList<PdfLine> lines = text.pages.at(i).lines();
        QStringList first;
        for (int line = 0; line < 3; ++line)
            first.append(lines.value(line).text());
        starts.append(first.join(QLatin1Char('\n')));
    }
    return starts;
}

const char *const pdfNames[ReportView::TabCount] = {
    "GlassList.pdf", "DoorVent.pdf", "Hardware.pdf",     "Summary.pdf",
    "CutList.pdf",   "Material.pdf", "OverSizeStock.pdf"};

} // namespace

class SampleReportsTest : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<FramorTest::TestServer> m_server;
    std::unique_ptr<WindowSet> m_tabs;
    QList<Window *> m_windows;
    std::unique_ptr<CalcParts> m_wizard[2];
    // The wizard's reports as printed, by unit, tab and paper: every check of a report reads
    // the same file, printed once.
    QHash<QString, PdfText> m_printed;

    // The wizard's reports of the whole job, imperial or metric, made once.
    ReportView *reports(bool metric)
    {
        std::unique_ptr<CalcParts> &wizard = m_wizard[metric ? 1 : 0];
        if (!wizard) {
            MessageRecorder boxes;
            wizard = std::make_unique<CalcParts>();
            wizard->setWindows(m_windows);
            wizard->windowTable()->selectAll();
            wizard->nextButton()->click();
            wizard->metricBox()->setChecked(metric);
            wizard->nextButton()->click();
            wizard->nextButton()->click();
            if (!boxes.summary().isEmpty())
                qWarning() << boxes.summary();
        }
        return wizard->reportView();
    }

    // The tab's report as the report set writes it (Letter landscape), or printed with its
    // Print button on Letter portrait, read back; a report of the wizard's printed once.
    PdfText printed(ReportView *view, ReportView::Tab tab, bool portrait = false)
    {
        int wizard = -1;
        for (int i = 0; i < 2; ++i) {
            if (m_wizard[i] && m_wizard[i]->reportView() == view)
                wizard = i;
        }
        const QString key = QStringLiteral("%1 %2 %3").arg(wizard).arg(int(tab)).arg(portrait);
        if (wizard >= 0 && m_printed.contains(key))
            return m_printed.value(key);
        const PdfText text = printAndRead(view, tab, portrait);
        if (wizard >= 0 && !text.pages.isEmpty())
            m_printed.insert(key, text);
        return text;
    }

    PdfText printAndRead(ReportView *view, ReportView::Tab tab, bool portrait)
    {
        const QString name = QString::fromLatin1(pdfNames[tab]);
        QString file;
        QString error;
        if (portrait) {
            file = FramorTest::freshTempDir() + "/printed-" + name;
            DialogAnswer answer({[file](QDialog *dialog) {
                auto *print = qobject_cast<QPrintDialog *>(dialog);
                if (!print)
                    return int(QDialog::Rejected);
                print->printer()->setOutputFormat(QPrinter::PdfFormat);
                print->printer()->setOutputFileName(file);
                print->printer()->setPageOrientation(QPageLayout::Portrait);
                return int(QDialog::Accepted);
            }});
            view->printButton(tab)->click();
        } else if (view->createPdf(view->document(tab), name, &error)) {
            file = view->pdfQueue().last()->fileName();
        }
        if (!error.isEmpty())
            qWarning() << error;
        const PdfText text = FramorTest::readPdf(file, &error);
        if (!error.isEmpty())
            qWarning() << error;
        return text;
    }

    void unitsAndTabs()
    {
        QTest::addColumn<bool>("metric");
        QTest::addColumn<int>("tab");
        QTest::addColumn<bool>("portrait");
        for (bool metric : {false, true}) {
            for (int tab = 0; tab < ReportView::TabCount; ++tab) {
                for (bool portrait : {false, true}) {
                    QTest::addRow("%s %s %s", metric ? "metric" : "imperial", pdfNames[tab],
                                  portrait ? "printed portrait" : "in the report set")
                        << metric << tab << portrait;
                }
            }
        }
    }

    // The report of the row of unitsAndTabs, printed and read back, with its view.
    struct PrintedRow
    {
        ReportView *view = nullptr;
        ReportView::Tab tab = ReportView::GlassTab;
        PdfText text;
    };
    PrintedRow printedRow()
    {
        QFETCH(bool, metric);
        QFETCH(int, tab);
        QFETCH(bool, portrait);
        PrintedRow row;
        row.view = reports(metric);
        row.tab = ReportView::Tab(tab);
        if (row.view)
            row.text = printed(row.view, row.tab, portrait);
        return row;
    }

private Q_SLOTS:
    void initTestCase()
    {
        if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
            QSKIP("pdftotext (poppler-utils) is not installed");
        m_server = std::make_unique<FramorTest::TestServer>();
        QString error;
        QVERIFY2(m_server->start(&error), qPrintable(error));
        QVERIFY(Material::open());
        const CatalogueList list = parseCatalogueList(readSample("catalogs/list.txt"));
        for (const CatalogueEntry &entry : list.catalogues) {
            const QByteArray sql = readSample(QStringLiteral("catalogs/%1.sql").arg(entry.name));
            const QList<Material::LineError> errors = Material::runScript(decodeServerText(sql));
            QVERIFY2(errors.isEmpty(), qPrintable(errors.value(0).error));
        }
        m_tabs = std::make_unique<WindowSet>();
        JobReader reader;
        QVERIFY2(m_tabs->readJob(reader, readSample("jobs/1001.xml"), replaceCurrentJob()),
                 qPrintable(reader.errorString()));
        for (int i = 0; i < m_tabs->count(); ++i)
            m_windows.append(m_tabs->view(i)->window());
        QCOMPARE(m_windows.size(), 4);
    }

    void cleanupTestCase()
    {
        m_printed.clear();
        for (std::unique_ptr<CalcParts> &wizard : m_wizard)
            wizard.reset();
        m_tabs.reset();
        clearCurrentJob();
        m_server.reset();
    }

    // Each tab at the wizard's size and smaller: every word of a table cell on one line, and
    // what does not fit scrolled to, not cut off.
    void viewKeepsWordsWhole_data()
    {
        QTest::addColumn<bool>("metric");
        QTest::addColumn<int>("tab");
        QTest::addColumn<QSize>("size");
        for (bool metric : {false, true}) {
            for (int tab = 0; tab < ReportView::TabCount; ++tab) {
                for (const QSize &size : {QSize(1014, 608), QSize(640, 480)}) {
                    QTest::addRow("%s %s %dx%d", metric ? "metric" : "imperial", pdfNames[tab],
                                  size.width(), size.height())
                        << metric << tab << size;
                }
            }
        }
    }
    void viewKeepsWordsWhole()
    {
        QFETCH(bool, metric);
        QFETCH(int, tab);
        QFETCH(QSize, size);
        ReportView *shown = reports(metric);
        QVERIFY(shown);
        ReportView view;
        void (ReportView::*const setters[ReportView::TabCount])(QTextDocument *) = {
            &ReportView::setGlass,   &ReportView::setDoor,    &ReportView::setHardware,
            &ReportView::setSummary, &ReportView::setCutList, &ReportView::setMaterial,
            &ReportView::setOverSize};
        // Through a copy, which GCC 12's bounds check reads right (see tst_reportview).
        const auto set = setters[tab];
        (view.*set)(shown->document(ReportView::Tab(tab))->clone());
        view.resize(size);
        view.tabs()->setCurrentIndex(tab);
        view.show();
        QVERIFY(QTest::qWaitForWindowExposed(&view));
        QTextEdit *text = view.textView(ReportView::Tab(tab));
        // Laid out whole, not only as far as the view shows.
        text->document()->documentLayout()->documentSize();
        const QStringList broken = brokenWords(text->document());
        QVERIFY2(broken.isEmpty(), qPrintable(broken.join(QStringLiteral(" | "))));
        QVERIFY2(hiddenWidth(text) <= 1, qPrintable(QString::number(hiddenWidth(text))));
    }

    // Nothing printed runs past the right margin, which mirrors the left one.
    void wordsInsideMargins_data() { unitsAndTabs(); }
    void wordsInsideMargins()
    {
        const PrintedRow row = printedRow();
        QVERIFY(row.view);
        const QList<PdfPage> &pages = row.text.pages;
        QVERIFY(!pages.isEmpty());
        double left = pages.first().width;
        for (const PdfPage &page : pages) {
            for (const PdfWord &word : page.words)
                left = qMin(left, word.xMin);
        }
        QVERIFY(left > 20);
        // The top margin is the left one; below the text only the page number, inside the
        // sheet's 2 mm edge.
        const double edge = 2 / 25.4 * 72;
        QStringList outside;
        for (const PdfPage &page : pages) {
            for (const PdfWord &word : page.words) {
                if (word.xMax > page.width - left + 0.5 || word.yMin < left - 0.5 ||
                    word.yMax > page.height - edge)
                    outside.append(QStringLiteral("%1 (%2, %3)")
                                       .arg(word.text)
                                       .arg(word.xMax)
                                       .arg(word.yMin));
            }
        }
        QVERIFY2(outside.isEmpty(),
                 qPrintable(QStringLiteral("right edge %1: ").arg(pages.first().width - left) +
                            outside.join(", ")));
        // And every word of the document is printed whole.
        const QStringList missing =
            missingWords(documentWords(row.view->document(row.tab)), row.text.texts());
        QVERIFY2(missing.isEmpty(), qPrintable(missing.join(" | ")));
    }

    // The smallest text of every report, measured on the page from the height poppler gives
    // each word's box.
    void noTextUnderSevenPoints_data() { unitsAndTabs(); }
    void noTextUnderSevenPoints()
    {
        const PrintedRow row = printedRow();
        QVERIFY(row.view);
        const PdfText &text = row.text;
        QVERIFY(!text.pages.isEmpty());
        QVERIFY(text.boxPerPoint > 1);
        QStringList small;
        double smallest = 100;
        for (const PdfPage &page : text.pages) {
            for (const PdfWord &word : page.words) {
                smallest = qMin(smallest, text.pointSize(word));
                if (text.pointSize(word) < 7 - 0.01)
                    small.append(
                        QStringLiteral("%1 (%2 pt)").arg(word.text).arg(text.pointSize(word)));
            }
        }
        QVERIFY2(small.isEmpty(), qPrintable(small.mid(0, 12).join(", ")));
        QVERIFY(smallest < 15);
    }

    // A part number, with its label and extension, and a column heading stand on one line.
    void partNumbersAndHeadingsWhole_data() { unitsAndTabs(); }
    void partNumbersAndHeadingsWhole()
    {
        const PrintedRow row = printedRow();
        QVERIFY(row.view);
        QStringList units = {"Stock #",   "GLASS TYPE:", "Total for", "Glass Area:",
                             "# Joints:", "# Anchor:",   "Part #",    "Total Length",
                             "# Units",   "Door Type:"};
        QSqlQuery query(materialDatabase());
        QVERIFY(query.exec("select distinct partnum from parts"));
        while (query.next())
            units.append(query.value(0).toString());
        const QStringList document = blockTexts(row.view->document(row.tab));
        const QStringList lines = lineTexts(row.text);
        QStringList split;
        int checked = 0;
        for (const QString &unit : std::as_const(units)) {
            if (!unit.contains(QLatin1Char(' ')))
                continue; // one word: printed whole, as every word is
            const int wanted = occurrences(unit, document);
            checked += wanted;
            if (occurrences(unit, lines) < wanted)
                split.append(unit);
        }
        QVERIFY2(split.isEmpty(), qPrintable(split.join(" | ")));
        if (row.tab == ReportView::GlassTab || row.tab == ReportView::CutListTab)
            QVERIFY(checked > 0);
    }

    // Each page after the first of a report starts with the headings of the table that
    // carries on there: its header row, or the part's two heading rows in a cut list; and no
    // row is printed half on one page and half on the next.
    void headingsOnEveryPage_data()
    {
        QTest::addColumn<QString>("report");
        QTest::addColumn<bool>("metric");
        QTest::newRow("sample imperial") << "sample" << false;
        QTest::newRow("sample metric") << "sample" << true;
        QTest::newRow("one part over pages") << "cut list" << true;
        QTest::newRow("a summary of many windows") << "summary" << false;
    }
    void headingsOnEveryPage()
    {
        QFETCH(QString, report);
        QFETCH(bool, metric);
        ReportView *view = reports(metric);
        QVERIFY(view);
        ReportView made;
        ReportBuilder builder;
        builder.jobName = currentJob()->jobname;
        builder.metric = metric;
        QList<StockBar> bars = m_wizard[metric ? 1 : 0]->stockBars();
        if (report == "cut list") {
            // A hundred bars of one part and length: a group that runs over two pages.
            StockBar bar = bars.first();
            bars = QList<StockBar>(100, bar);
            made.setCutList(builder.cutListReport(bars));
            view = &made;
        } else if (report == "summary") {
            for (int i = 0; i < 60; ++i) {
                ReportBuilder::WindowFacts facts = ReportBuilder::factsOf(*m_windows.at(i % 4));
                facts.id = QStringLiteral("Window %1").arg(i + 1);
                builder.windows.append(facts);
                builder.windowNames.append(facts.id);
            }
            made.setSummary(builder.summaryReport(builder.windowNames));
            view = &made;
        }
        QSet<QString> partnums;
        for (const StockBar &bar : std::as_const(bars))
            partnums.insert(bar.partnum);
        const QStringList headings = {"GLASS TYPE:", "Door Type:",        "Part#:", "Frame:",
                                      "Stock #",     "Supplier Category", "Part#:"};
        int continued = 0;
        QStringList bare;
        for (int tab = 0; tab < ReportView::TabCount; ++tab) {
            if (!view->document(ReportView::Tab(tab)))
                continue;
            for (bool portrait : {false, true}) {
                const QStringList starts =
                    pageStarts(printed(view, ReportView::Tab(tab), portrait));
                for (const QString &start : starts) {
                    ++continued;
                    const QString heading = headings[tab];
                    bool headed = start.startsWith(heading);
                    if (tab == ReportView::CutListTab) {
                        // The part number, then "Stock # Cuts Yield", then a bar from its
                        // number on: none carries on from the page before.
                        bool number = false;
                        start.section('\n', 2, 2).section(' ', 0, 0).toInt(&number);
                        headed = partnums.contains(start.section(' ', 0, 0)) &&
                                 start.section('\n', 1, 1).startsWith(heading) && number;
                    }
                    if (!headed)
                        bare.append(QStringLiteral("%1: %2").arg(
                            pdfNames[tab], QString(start).replace('\n', QStringLiteral(" / "))));
                }
            }
        }
        QVERIFY2(bare.isEmpty(), qPrintable(bare.join(" | ")));
        QVERIFY(continued > 0);
    }

    // Each group's part number, stock length and headings, and each bar's yield, whole.
    void cutListShowsEveryBar_data()
    {
        QTest::addColumn<bool>("metric");
        QTest::addColumn<bool>("portrait");
        for (bool metric : {false, true}) {
            for (bool portrait : {false, true}) {
                QTest::addRow("%s %s", metric ? "metric" : "imperial",
                              portrait ? "printed portrait" : "in the report set")
                    << metric << portrait;
            }
        }
    }
    void cutListShowsEveryBar()
    {
        QFETCH(bool, metric);
        QFETCH(bool, portrait);
        ReportView *view = reports(metric);
        QVERIFY(view);
        const QList<StockBar> &bars = m_wizard[metric ? 1 : 0]->stockBars();
        QVERIFY(bars.size() > 10);
        QStringList expected;
        for (int i = 0; i < bars.size(); ++i) {
            const StockBar &bar = bars.at(i);
            if (i == 0 || bar.partnum != bars.at(i - 1).partnum ||
                bar.stockLength != bars.at(i - 1).stockLength) {
                expected += QStringList{bar.partnum, "Stock", "#", "Cuts", "Yield"};
                expected << (metric ? QString::number(qRound(bar.stockLength)) + "mm"
                                    : mmToImperialText(bar.stockLength, 32));
            }
            expected << QString::number(bar.yield * 100, 'f', 2);
        }
        QVERIFY(expected.contains("NL-1005"));
        const QStringList words = printed(view, ReportView::CutListTab, portrait).texts();
        QCOMPARE(missingWords(expected, words), QStringList());
    }

    // A thousand frames of each window: perimeters of millions of millimetres, still written
    // out in full.
    void metricSummaryHasNoExponent()
    {
        QVERIFY(reports(true));
        ReportBuilder builder;
        builder.jobName = currentJob()->jobname;
        builder.metric = true;
        double total = 0;
        QStringList perimeters;
        for (Window *window : std::as_const(m_windows)) {
            ReportBuilder::WindowFacts facts = ReportBuilder::factsOf(*window);
            facts.count = 1000;
            builder.windows.append(facts);
            builder.windowNames.append(facts.id);
            const double perimeter = (2 * facts.width + 2 * facts.height) * facts.count;
            QVERIFY(perimeter > 1000000);
            perimeters.append(QString::number(qRound64(perimeter)));
            total += perimeter;
        }
        perimeters.append(QString::number(qRound64(total)));
        ReportView view;
        view.setSummary(builder.summaryReport(builder.windowNames));
        const QStringList words = printed(&view, ReportView::SummaryTab).texts();
        QVERIFY(words.contains("TOTALS"));
        QCOMPARE(missingWords(perimeters, words), QStringList());
        static const QRegularExpression exponent(QStringLiteral("\\d[eE][-+]?\\d"));
        QCOMPARE(words.filter(exponent), QStringList());
    }
};

FRAMOR_TEST_MAIN(SampleReportsTest)
#include "tst_samplereports.moc"
