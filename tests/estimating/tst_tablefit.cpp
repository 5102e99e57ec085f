/*
 * Checks how table columns and font sizes are fitted to a given room, both as bare arithmetic and
 * on real one-row text documents. Most document tests follow one path: build the row, fit it
 * against a shared PDF writer, then read the shares, font size and text back from the same table.
 * That writer has to exist before any row is measured, because several data functions derive their
 * rooms from text widths taken on it. Rooms, widths and column sizes are all in its pixels, while
 * shares are percentages of the table's width.
 */
#include "tests/support/TestMain.h"

#include "estimating/TableFit.h"

#include <QBuffer>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QPdfWriter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextTable>

#include <memory>

namespace {

// Looks only at the direct children of the root frame and returns the first table there, or null
// if there is none. The document owns the table, so the pointer is valid only as long as the
// document lives.
QTextTable *tableOf(QTextDocument *document)
{
    for (QTextFrame *frame : document->rootFrame()->childFrames()) {
        if (auto *table = qobject_cast<QTextTable *>(frame))
            return table;
    }
    return nullptr;
}

// One row of cells in columns of the given percentages, all text at one size.
std::unique_ptr<QTextDocument> oneRow(const QList<qreal> &shares, const QStringList &cells,
                                      qreal pointSize, bool unbreakable = false)
{
    // The caller owns the document and has to keep it alive while it uses the table inside.
    auto document = std::make_unique<QTextDocument>();
    QTextCursor cursor(document.get());
    QTextTableFormat format;
    QList<QTextLength> widths;
    for (qreal share : shares)
        widths.append(QTextLength(QTextLength::PercentageLength, share));
    format.setColumnWidthConstraints(widths);
    // At full width, a column's share of the room is also its width in pixels: 20 percent of 600
    // is 120.
    format.setWidth(QTextLength(QTextLength::PercentageLength, 100));
    // Without border, padding and spacing the whole column is left to its text. The tests count on
    // this when they compare a text's width directly with share / 100 * room.
    format.setBorder(0);
    format.setCellPadding(0);
    format.setCellSpacing(0);
    QTextTable *table = cursor.insertTable(1, int(shares.size()), format);
    QTextCharFormat size;
    size.setFontPointSize(pointSize);
    QTextBlockFormat block;
    block.setNonBreakableLines(unbreakable);
    // Runs over the cells, not the shares, so an empty list leaves a blank table for the caller to
    // fill. There must not be more cells than shares.
    for (int i = 0; i < cells.size(); ++i) {
        QTextCursor cell = table->cellAt(0, i).firstCursorPosition();
        cell.setBlockFormat(block);
        cell.insertText(cells.at(i), size);
    }
    return document;
}

// Drops the unit of each length. The callers divide by 100, which is right only while the
// constraints are percentages.
QList<qreal> sharesOf(QTextTable *table)
{
    QList<qreal> shares;
    for (const QTextLength &length : table->format().columnWidthConstraints())
        shares.append(length.rawValue());
    return shares;
}

// Reads the cell in row 0 through a selection, in which a line break inside a block shows up as
// QChar::LineSeparator. That is how the tests see where a text was broken.
QString cellText(QTextTable *table, int column)
{
    const QTextTableCell cell = table->cellAt(0, column);
    QTextCursor cursor = cell.firstCursorPosition();
    cursor.setPosition(cell.lastCursorPosition().position(), QTextCursor::KeepAnchor);
    return cursor.selectedText();
}

// Reports the size of the first run of text in the cell's first block, so the cell must hold text,
// and a later run of another size would go unnoticed.
qreal sizeIn(QTextTable *table, int column)
{
    const QTextBlock block = table->cellAt(0, column).firstCursorPosition().block();
    return block.begin().fragment().charFormat().fontPointSize();
}

} // namespace

// Rooms that depend on text are written as multiples of a measured width, not as fixed pixel
// counts, so that they scale with the font in use.
class TableFitTest : public QObject
{
    Q_OBJECT

private:
    // Measured as on a PDF page at 96 dpi, so that document lengths are device pixels.
    QBuffer m_buffer;
    // Declared after the buffer it writes to, so it is destroyed before it.
    std::unique_ptr<QPdfWriter> m_device;

    // Measures on the PDF writer, not the screen, whose resolution would give other widths for the
    // same point size.
    qreal widthOf(const QString &text, qreal pointSize)
    {
        QFont font;
        font.setPointSizeF(pointSize);
        return QFontMetricsF(font, m_device.get()).horizontalAdvance(text);
    }

private Q_SLOTS:
    // Qt Test runs this ahead of the data functions too, so they can already call widthOf.
    void initTestCase()
    {
        m_device = std::make_unique<QPdfWriter>(&m_buffer);
        m_device->setResolution(96);
    }

    void columnWidths_data()
    {
        QTest::addColumn<QList<qreal>>("shares");
        QTest::addColumn<QList<qreal>>("needs");
        QTest::addColumn<qreal>("room");
        QTest::addColumn<QList<qreal>>("widths");
        QTest::newRow("shares hold")
            << QList<qreal>{50, 50} << QList<qreal>{10, 10} << 100.0 << QList<qreal>{50, 50};
        // The first column's share gives 10 where it needs 20. Held at 20, it leaves 80 for the
        // others, split 18 to 72: 16 and 64.
        QTest::newRow("narrow column widened, the rest in proportion")
            << QList<qreal>{10, 18, 72} << QList<qreal>{20, 0, 0} << 100.0
            << QList<qreal>{20, 16, 64};
        // Held at its need, the first leaves the second too little of its share.
        QTest::newRow("one widened column squeezes the next")
            << QList<qreal>{10, 45, 45} << QList<qreal>{40, 31, 0} << 100.0
            << QList<qreal>{40, 31, 29};
        // The boundary case: 70 + 30 uses up the room and still counts as fitting.
        QTest::newRow("needs exactly the room")
            << QList<qreal>{50, 50} << QList<qreal>{70, 30} << 100.0 << QList<qreal>{70, 30};
        // One more than the room, 101 against 100, is answered with an empty list instead of
        // widths that are too small.
        QTest::newRow("needs more than the room")
            << QList<qreal>{50, 50} << QList<qreal>{70, 31} << 100.0 << QList<qreal>{};
        // With no shares to go by, the 40 left after the needs is split 10 to 30, which gives 10 +
        // 10 and 30 + 30.
        QTest::newRow("no shares: what is left goes by need")
            << QList<qreal>{0, 0} << QList<qreal>{10, 30} << 80.0 << QList<qreal>{20, 60};
    }
    void columnWidths()
    {
        QFETCH(QList<qreal>, shares);
        QFETCH(QList<qreal>, needs);
        QFETCH(qreal, room);
        QFETCH(QList<qreal>, widths);
        const QList<qreal> found = TableFit::columnWidths(shares, needs, room);
        // Compared first, so that the loop cannot index past a shorter result. For the row that
        // expects an empty list this is the whole check.
        QCOMPARE(found.size(), widths.size());
        for (int i = 0; i < widths.size(); ++i)
            QVERIFY2(qAbs(found.at(i) - widths.at(i)) < 1e-9,
                     qPrintable(QStringLiteral("column %1: %2").arg(i).arg(found.at(i))));
    }

    // Every column already holds its word at 10 points in a room of 600, so neither shares, size
    // nor text may change.
    void sharesThatHoldStay()
    {
        const auto document = oneRow({20, 30, 50}, {"NL-1005", "914", "Jamb"}, 10);
        TableFit(m_device.get(), 1).fitDocument(document.get(), 600);
        QTextTable *table = tableOf(document.get());
        QCOMPARE(sharesOf(table), (QList<qreal>{20, 30, 50}));
        QCOMPARE(sizeIn(table, 0), 10.0);
        QCOMPARE(cellText(table, 0), QString("NL-1005"));
    }

    // Five percent of 600 is 30 pixels, too narrow for the word. The column has to grow at the
    // others' expense, and since there is room for that, the font stays at 10 points.
    void narrowColumnTakesItsWord()
    {
        const QString word = QStringLiteral("NL-2011:U-HD-SR-ML-MR");
        const auto document = oneRow({5, 25, 70}, {word, "1", "2"}, 10);
        TableFit(m_device.get(), 1).fitDocument(document.get(), 600);
        QTextTable *table = tableOf(document.get());
        const QList<qreal> shares = sharesOf(table);
        QCOMPARE(shares.size(), 3);
        QVERIFY(shares.at(0) / 100 * 600 >= widthOf(word, 10));
        QCOMPARE(qRound(shares.at(0) + shares.at(1) + shares.at(2)), 100);
        // The other two columns give way in proportion, so their ratio is still 25 to 70.
        QVERIFY(qAbs(shares.at(1) / shares.at(2) - 25.0 / 70.0) < 1e-9);
        QCOMPARE(sizeIn(table, 0), 10.0);
    }

    // Text drawn in whole pixels: the smallest size that prints at 7 points or more.
    void smallestSize_data()
    {
        QTest::addColumn<int>("dpi");
        QTest::addColumn<qreal>("size");
        // Seven points are 9.33 pixels here, rounded up to 10, and 10 * 72 / 96 is 7.5 points. The
        // other rows work the same way: at 300 dpi, 29.17 becomes 30 pixels, or 7.2 points.
        QTest::newRow("96 dpi: 10 pixels") << 96 << 7.5;
        QTest::newRow("72 dpi: 7 pixels") << 72 << 7.0;
        QTest::newRow("300 dpi: 30 pixels") << 300 << 7.2;
        QTest::newRow("1200 dpi: 117 pixels") << 1200 << 117 * 72 / 1200.0;
    }
    void smallestSize()
    {
        QFETCH(int, dpi);
        QFETCH(qreal, size);
        QBuffer buffer;
        QPdfWriter device(&buffer);
        device.setResolution(dpi);
        QCOMPARE(TableFit::smallestSize(&device), size);
        QFont font;
        font.setPointSizeF(size);
        // Asks for the pixel size the font really gets on the device and turns it back into
        // points, which checks the expected value itself and not just the function's answer.
        QVERIFY(QFontInfo(QFont(font, &device)).pixelSize() * 72.0 / dpi >= 7 - 1e-9);
    }

    // The largest whole step at which the words fit, never below 7 points as printed (7.5
    // at 96 dpi); smaller text is raised to that.
    void fontStepsDown_data()
    {
        QTest::addColumn<qreal>("size");
        QTest::addColumn<qreal>("room");
        QTest::addColumn<qreal>("fitted");
        // The room in which two equal columns each just hold the word at 8 points. Widths grow
        // roughly with the size, so 1.1 times this would suit about 8.8 points: 9 is too large and
        // 8 fits.
        const qreal at8 = 2 * widthOf(QStringLiteral("MMMMMMMMMM"), 8);
        QTest::newRow("fits as it is") << 10.0 << 4 * at8 << 10.0;
        QTest::newRow("fits at 8 points") << 10.0 << 1.1 * at8 << 8.0;
        QTest::newRow("fits at the smallest size") << 10.0 << 7.6 / 8 * at8 << 7.5;
        // Room for about 2.4 points, so the size stops at the smallest one and the word still has
        // to stay in one piece.
        QTest::newRow("fits nowhere") << 10.0 << 0.3 * at8 << 7.5;
        QTest::newRow("small text raised") << 6.0 << 4 * at8 << 7.5;
        // At 96 dpi 7 points are 9.33 pixels, drawn as 9, which is 6.75 points and so under the
        // limit.
        QTest::newRow("7 points print as 6.75") << 7.0 << 4 * at8 << 7.5;
    }
    void fontStepsDown()
    {
        QFETCH(qreal, size);
        QFETCH(qreal, room);
        QFETCH(qreal, fitted);
        const auto document = oneRow({50, 50}, {"MMMMMMMMMM", "MMMMMMMMMM"}, size);
        TableFit(m_device.get(), 1).fitDocument(document.get(), room);
        QTextTable *table = tableOf(document.get());
        QCOMPARE(sizeIn(table, 0), fitted);
        QCOMPARE(sizeIn(table, 1), fitted);
        QCOMPARE(cellText(table, 0), QString("MMMMMMMMMM"));
    }

    // Lines that may not wrap stay whole while a smaller size holds them; after that they
    // are broken at blanks only.
    void unbreakableLines_data()
    {
        QTest::addColumn<qreal>("room");
        QTest::addColumn<qreal>("fitted");
        QTest::addColumn<bool>("broken");
        const QString line = QStringLiteral("2438mm Entrance Bay R-HJL-HJ");
        // Each column gets 1.1 times the line at 8 points, too little for 9 points but enough for
        // 8.
        QTest::newRow("whole at 8 points") << 2.2 * widthOf(line, 8) << 8.0 << false;
        // A column of 0.6 times the line at 8 points cannot hold it even at 7.5. Since the line
        // has to break anyway, it keeps its 10 points, at which the single words fit.
        QTest::newRow("broken between words") << 1.2 * widthOf(line, 8) << 10.0 << true;
    }
    void unbreakableLines()
    {
        QFETCH(qreal, room);
        QFETCH(qreal, fitted);
        QFETCH(bool, broken);
        const QString line = QStringLiteral("2438mm Entrance Bay R-HJL-HJ");
        const auto document = oneRow({50, 50}, {line, line}, 10, true);
        TableFit(m_device.get(), 1).fitDocument(document.get(), room);
        QTextTable *table = tableOf(document.get());
        QCOMPARE(sizeIn(table, 0), fitted);
        const QString text = cellText(table, 0);
        QCOMPARE(text.contains(QChar::LineSeparator), broken);
        // Putting blanks back for the separators must restore the line exactly, which shows that
        // each break replaced a blank and that no text was lost.
        QCOMPARE(QString(text).replace(QChar::LineSeparator, ' '), line);
        const qreal column = sharesOf(table).at(0) / 100 * room;
        for (const QString &part : text.split(QChar::LineSeparator))
            QVERIFY2(widthOf(part, fitted) <= column, qPrintable(part));
    }

    // What cannot fit at the smallest size keeps it and every word whole: the table grows
    // past the room instead.
    void tooWideGrowsPastTheRoom()
    {
        const QString word = QStringLiteral("MMMMMMMMMM");
        // The room holds the word once at the smallest size, but the two columns need it twice.
        const qreal room = widthOf(word, 7.5);
        const auto document = oneRow({50, 50}, {word, word}, 10);
        TableFit(m_device.get(), 1).fitDocument(document.get(), room);
        QTextTable *table = tableOf(document.get());
        QCOMPARE(cellText(table, 0), word);
        QCOMPARE(cellText(table, 1), word);
        QCOMPARE(sizeIn(table, 1), 7.5);
        const QTextLength width = table->format().width();
        // The table started at 100 percent, so a fixed width shows that it was allowed to outgrow
        // the room. The shares are now percentages of that new width.
        QCOMPARE(width.type(), QTextLength::FixedLength);
        QVERIFY(width.rawValue() >= 2 * room);
        const QList<qreal> shares = sharesOf(table);
        QCOMPARE(qRound(shares.at(0) + shares.at(1)), 100);
        for (qreal share : shares)
            QVERIFY(share / 100 * width.rawValue() >= room);
    }

    // A part number marked whole keeps its blank, at any size that can hold it; at the
    // smallest size it breaks after its last ':', and nowhere else. The next column holds the
    // same, so that neither can take room from the other.
    void wholeText_data()
    {
        QTest::addColumn<QString>("whole");
        QTest::addColumn<qreal>("room");
        QTest::addColumn<qreal>("fitted");
        QTest::addColumn<QString>("lines");
        const QString part = QStringLiteral("Spandrel Grey:U-TD-SR-ML-J");
        const QString heading = QStringLiteral("GLASS TYPE: ");
        // The wider of the two pieces left when the part number is cut after its colon, at full
        // size.
        const qreal piece = qMax(widthOf(QStringLiteral("Spandrel Grey:"), 10),
                                 widthOf(QStringLiteral("U-TD-SR-ML-J"), 10));
        QTest::newRow("one line") << part << 3 * widthOf(heading + part, 10) << 10.0
                                  << QString(heading + part);
        // The column is 1.2 times the part number: enough for it alone, but not with the heading
        // in front, so the heading gets its own line.
        QTest::newRow("the heading apart")
            << part << 2.4 * widthOf(part, 10) << 10.0 << QString("GLASS TYPE:|" + part);
        QTest::newRow("smaller rather than broken")
            << part << 2.12 * widthOf(part, 8) << 8.0 << QString("GLASS TYPE:|" + part);
        // A column of 1.1 times the wider piece is too narrow for the uncut part number even at
        // 7.5 points. Both pieces fit at 10, so the size is not reduced.
        QTest::newRow("broken after the colon")
            << part << 2.2 * piece << 10.0 << QString("GLASS TYPE:|Spandrel Grey:|U-TD-SR-ML-J");
        // A break after this colon would leave nothing for the next line, so the text keeps its
        // blank, goes down to the smallest size and makes the table grow.
        QTest::newRow("a colon at the end is no break")
            << QStringLiteral("Spandrel Grey:") << 2.2 * widthOf("Spandrel", 10) << 7.5
            << QString("GLASS TYPE:|Spandrel Grey:");
    }
    void wholeText()
    {
        QFETCH(QString, whole);
        QFETCH(qreal, room);
        QFETCH(qreal, fitted);
        QFETCH(QString, lines);
        const auto document = oneRow({50, 50}, {}, 10);
        QTextTable *table = tableOf(document.get());
        QTextCharFormat format;
        format.setFontPointSize(10);
        QTextCursor cell = table->cellAt(0, 0).firstCursorPosition();
        cell.insertText(QStringLiteral("GLASS TYPE: "), format);
        // Set after the heading is inserted, so only the part number is marked whole and the
        // heading may still be parted from it.
        format.setProperty(TableFit::WholeProperty, true);
        cell.insertText(whole, format);
        table->cellAt(0, 1).firstCursorPosition().insertText(whole, format);
        TableFit(m_device.get(), 1).fitDocument(document.get(), room);
        QCOMPARE(sizeIn(table, 0), fitted);
        // A break at the heading's blank takes the blank's place, while one after a colon is added
        // between two characters.
        QCOMPARE(cellText(table, 0).replace(QChar::LineSeparator, '|'), lines);
        // What is left on each line fits the column, which grows only where nothing else can.
        const QTextLength width = table->format().width();
        // A percentage width means the table still fills the room; a fixed one means it grew, and
        // the column has to be worked out from that.
        const qreal tableWidth =
            width.type() == QTextLength::FixedLength ? width.rawValue() : room;
        const qreal column = sharesOf(table).at(0) / 100 * tableWidth;
        for (const QString &line : cellText(table, 0).split(QChar::LineSeparator))
            QVERIFY2(widthOf(line.trimmed(), fitted) <= column, qPrintable(line));
    }

    // A fixed width of 1000 in a room of 600 is turned into 100 percent. The shares stay at 33
    // each, although they add up to 99.
    void wideTableHeldToWidth()
    {
        const auto document = oneRow({33, 33, 33}, {"a", "b", "c"}, 10);
        QTextTable *table = tableOf(document.get());
        QTextTableFormat format = table->format();
        format.setWidth(QTextLength(QTextLength::FixedLength, 1000));
        table->setFormat(format);
        TableFit(m_device.get(), 1).fitDocument(document.get(), 600);
        QCOMPARE(table->format().width(), QTextLength(QTextLength::PercentageLength, 100));
        QCOMPARE(sharesOf(table), (QList<qreal>{33, 33, 33}));

        // One that fits keeps its width.
        format.setWidth(QTextLength(QTextLength::FixedLength, 500));
        // Puts the earlier copy of the format back with its new width, replacing what the first
        // fit set, so the same table can be fitted again.
        table->setFormat(format);
        TableFit(m_device.get(), 1).fitDocument(document.get(), 600);
        QCOMPARE(table->format().width(), QTextLength(QTextLength::FixedLength, 500));
    }
};

FRAMOR_TEST_MAIN(TableFitTest)
#include "tst_tablefit.moc"
