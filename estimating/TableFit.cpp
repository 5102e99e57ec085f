#include "estimating/TableFit.h"

#include <QFontInfo>
#include <QFontMetricsF>
#include <QHash>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextTable>

#include <algorithm>
#include <cmath>
#include <numeric>

namespace {

bool isBlank(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\n') ||
           c == QChar::LineSeparator || c == QChar::ParagraphSeparator;
}

bool isLineBreak(QChar c)
{
    return c == QLatin1Char('\n') || c == QChar::LineSeparator || c == QChar::ParagraphSeparator;
}

qreal pointSizeOf(const QFont &font)
{
    return font.pointSizeF() > 0 ? font.pointSizeF() : QFontInfo(font).pointSizeF();
}

// A text of `size` points `step` points down, never under `smallest`.
qreal steppedSize(qreal size, int step, qreal smallest)
{
    return qMax(smallest, size - step);
}

bool isWhole(const QTextFragment &fragment)
{
    return fragment.charFormat().boolProperty(TableFit::WholeProperty);
}

// Where a whole text may break when it must: after its last ':', with text behind it.
int pieceBreak(const QString &text)
{
    const int colon = int(text.lastIndexOf(QLatin1Char(':')));
    return colon >= 0 && colon + 1 < text.size() ? colon + 1 : -1;
}

} // namespace

// The fonts of a document's character formats at each step down, and the widths of texts in
// them, each measured once: a cut list repeats its formats and words thousands of times.
class TextWidths
{
public:
    struct Font
    {
        QFont font;
        QHash<QString, qreal> widths;
    };

    TextWidths(const QPaintDevice *device, qreal smallest)
        : m_device(device)
        , m_smallest(smallest)
    {
    }

    Font &fontOf(const QTextFragment &fragment, const QFont &base, int step);
    qreal smallest() const { return m_smallest; }

    qreal width(Font &font, const QString &text) const
    {
        const auto found = font.widths.constFind(text);
        if (found != font.widths.cend())
            return *found;
        const qreal width = QFontMetricsF(font.font, m_device).horizontalAdvance(text);
        font.widths.insert(text, width);
        return width;
    }

private:
    const QPaintDevice *m_device;
    qreal m_smallest;
    QHash<qint64, Font> m_fonts;
};

TextWidths::Font &TextWidths::fontOf(const QTextFragment &fragment, const QFont &base, int step)
{
    const qint64 key = (qint64(fragment.charFormatIndex()) << 16) | step;
    auto found = m_fonts.find(key);
    if (found == m_fonts.end()) {
        QFont font = fragment.charFormat().font().resolve(base);
        font.setPointSizeF(steppedSize(pointSizeOf(font), step, m_smallest));
        found = m_fonts.insert(key, Font{font, {}});
    }
    return *found;
}

namespace {

qreal lengthIn(const QTextLength &length, qreal available, qreal scale)
{
    switch (length.type()) {
    case QTextLength::FixedLength:
        return length.rawValue() * scale;
    case QTextLength::PercentageLength:
        return available * length.rawValue() / 100;
    case QTextLength::VariableLength:
        break;
    }
    return available;
}

// The blocks a cell holds directly.
QList<QTextBlock> blocksOf(const QTextTableCell &cell)
{
    QList<QTextBlock> blocks;
    for (QTextFrame::iterator it = cell.begin(); !it.atEnd(); ++it) {
        if (it.currentBlock().isValid())
            blocks.append(it.currentBlock());
    }
    return blocks;
}

// The cells of a table, each once, with the columns they start in.
QList<QTextTableCell> cellsOf(const QTextTable *table)
{
    QList<QTextTableCell> cells;
    for (int row = 0; row < table->rows(); ++row) {
        for (int column = 0; column < table->columns(); ++column) {
            const QTextTableCell cell = table->cellAt(row, column);
            if (cell.row() == row && cell.column() == column)
                cells.append(cell);
        }
    }
    return cells;
}

// One word of a block as printed: where it is, how wide, and what follows it.
struct Word
{
    int position = 0;
    qreal width = 0;
    // A blank in the word's font: what keeps it apart from the next column.
    qreal gap = 0;
    // The blanks after it, up to the next word; none where a whole text breaks after ':'.
    int blankPosition = -1;
    qreal blankWidth = 0;
    bool lineBreakAfter = false;
};

// A place where a line ends: a blank made a line break, or one put after a ':'.
struct LineBreak
{
    int position;
    bool inserted;
};

// A run of a fragment's text: blanks, or text; `joined` is false for the text after a
// whole text's break.
struct Run
{
    int start;
    int end;
    bool blank;
    bool joined;
};

// The runs of a fragment. A whole text is one run between its outer blanks; in pieces, two
// at its break.
QList<Run> runsOf(const QString &text, bool whole, bool pieces)
{
    QList<Run> runs;
    if (whole) {
        int first = 0;
        while (first < text.size() && isBlank(text.at(first)))
            ++first;
        int last = int(text.size());
        while (last > first && isBlank(text.at(last - 1)))
            --last;
        if (first > 0)
            runs.append({0, first, true, true});
        const int at = pieces ? pieceBreak(text.mid(first, last - first)) : -1;
        if (at > 0) {
            runs.append({first, first + at, false, true});
            runs.append({first + at, last, false, false});
        } else if (last > first) {
            runs.append({first, last, false, true});
        }
        if (last < text.size())
            runs.append({last, int(text.size()), true, true});
        return runs;
    }
    int start = 0;
    while (start < text.size()) {
        const bool blank = isBlank(text.at(start));
        int end = start;
        while (end < text.size() && isBlank(text.at(end)) == blank)
            ++end;
        runs.append({start, end, blank, true});
        start = end;
    }
    return runs;
}

class BlockText
{
public:
    BlockText(const QTextBlock &block, TextWidths &widths, int step, bool pieces)
    {
        const QFont base = block.document()->defaultFont();
        bool inWord = false;
        for (QTextBlock::iterator it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (!fragment.isValid())
                continue;
            TextWidths::Font &font = widths.fontOf(fragment, base, step);
            m_shrinkable = m_shrinkable || font.font.pointSizeF() > widths.smallest();
            const QString text = fragment.text();
            for (const Run &run : runsOf(text, isWhole(fragment), pieces)) {
                const QString piece = text.mid(run.start, run.end - run.start);
                const int position = fragment.position() + run.start;
                if (!run.blank) {
                    if (!run.joined && inWord) {
                        m_words.last().blankPosition = position;
                        inWord = false;
                    }
                    if (!inWord) {
                        m_words.append(Word{position, 0, 0, -1, 0, false});
                        inWord = true;
                    }
                    m_words.last().width += widths.width(font, piece);
                    m_words.last().gap = widths.width(font, QStringLiteral(" "));
                } else if (!m_words.isEmpty()) {
                    Word &last = m_words.last();
                    if (last.blankPosition < 0)
                        last.blankPosition = position;
                    last.blankWidth += widths.width(font, piece);
                    last.lineBreakAfter = last.lineBreakAfter ||
                                          std::any_of(piece.cbegin(), piece.cend(), isLineBreak);
                    inWord = false;
                } else {
                    inWord = false;
                }
            }
        }
    }

    // Some of its text is larger than the smallest size.
    bool shrinkable() const { return m_shrinkable; }

    // The widest word, with the blank that keeps it off its neighbour.
    qreal longestWord() const
    {
        qreal widest = 0;
        for (const Word &word : m_words)
            widest = qMax(widest, word.width + word.gap);
        return widest;
    }

    // The widest line as the block's own line breaks leave it, with the blank after it.
    qreal longestLine() const
    {
        qreal widest = 0;
        qreal line = 0;
        for (int i = 0; i < m_words.size(); ++i) {
            const Word &word = m_words.at(i);
            line += word.width;
            const bool ends = word.lineBreakAfter || i + 1 == m_words.size();
            if (ends) {
                widest = qMax(widest, line + word.gap);
                line = 0;
            } else {
                line += word.blankWidth;
            }
        }
        return widest;
    }

    // Where lines must end so that none is wider than `width`.
    QList<LineBreak> breaksFor(qreal width) const
    {
        QList<LineBreak> breaks;
        qreal line = 0;
        for (int i = 0; i < m_words.size(); ++i) {
            const Word &word = m_words.at(i);
            if (i > 0) {
                const Word &previous = m_words.at(i - 1);
                if (previous.lineBreakAfter) {
                    line = 0;
                } else if (line + previous.blankWidth + word.width + word.gap > width) {
                    // A break after ':' has no blank to take its place.
                    breaks.append(
                        {previous.blankPosition, previous.blankPosition == word.position});
                    line = 0;
                } else {
                    line += previous.blankWidth;
                }
            }
            line += word.width;
        }
        return breaks;
    }

private:
    QList<Word> m_words;
    bool m_shrinkable = false;
};

bool isUnbreakable(const QTextBlock &block)
{
    return block.blockFormat().nonBreakableLines();
}

} // namespace

// What one attempt at fitting a table works out.
struct TableFit::Layout
{
    Units units = Units::Words;
    int step = 0;
    // The table's outer width, and the part of it its columns share.
    qreal tableWidth = 0;
    qreal room = 0;
    qreal padding = 0;
    qreal between = 0;
    QList<qreal> shares;
    QList<qreal> needs;
    QList<qreal> widths;
    // Some text of the table is still larger than the smallest size.
    bool shrinkable = false;
};

TableFit::TableFit(const QPaintDevice *device, qreal scale)
    : m_device(device)
    , m_scale(scale)
    , m_smallest(smallestSize(device))
    , m_widths(std::make_unique<TextWidths>(device, m_smallest))
{
}

TableFit::~TableFit() = default;

qreal TableFit::smallestSize(const QPaintDevice *device)
{
    const qreal dpi = device ? device->logicalDpiY() : 72;
    if (dpi <= 0)
        return smallestPointSize;
    return std::ceil(smallestPointSize * dpi / 72 - 1e-6) * 72 / dpi;
}

void TableFit::fitDocument(QTextDocument *document, qreal textWidth) const
{
    if (!document || !m_device)
        return;
    raiseSmallText(document);
    fitFrame(document->rootFrame(), textWidth);
}

void TableFit::raiseSmallText(QTextDocument *document) const
{
    QFont base = document->defaultFont();
    if (pointSizeOf(base) < m_smallest) {
        base.setPointSizeF(m_smallest);
        document->setDefaultFont(base);
    }
    QTextCharFormat larger;
    larger.setFontPointSize(m_smallest);
    QTextCursor cursor(document);
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        for (QTextBlock::iterator it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (pointSizeOf(fragment.charFormat().font().resolve(base)) >= m_smallest)
                continue;
            cursor.setPosition(fragment.position());
            cursor.setPosition(fragment.position() + fragment.length(), QTextCursor::KeepAnchor);
            cursor.mergeCharFormat(larger);
        }
    }
}

QList<qreal> TableFit::columnWidths(const QList<qreal> &shares, const QList<qreal> &needs,
                                    qreal room)
{
    const int columns = int(qMin(shares.size(), needs.size()));
    if (std::accumulate(needs.cbegin(), needs.cbegin() + columns, qreal(0)) > room)
        return {};
    // Columns whose share is too small take their need, until the others' shares hold.
    QList<bool> held(columns, false);
    qreal restShare = 0;
    qreal restRoom = room;
    for (bool settled = false; !settled;) {
        settled = true;
        restShare = 0;
        restRoom = room;
        for (int i = 0; i < columns; ++i) {
            if (held.at(i))
                restRoom -= needs.at(i);
            else
                restShare += qMax(qreal(0), shares.at(i));
        }
        for (int i = 0; i < columns; ++i) {
            if (held.at(i))
                continue;
            const qreal share = qMax(qreal(0), shares.at(i));
            if (restShare <= 0 || share / restShare * restRoom < needs.at(i)) {
                held[i] = true;
                settled = false;
            }
        }
    }
    const qreal needed = std::accumulate(needs.cbegin(), needs.cbegin() + columns, qreal(0));
    QList<qreal> widths;
    for (int i = 0; i < columns; ++i) {
        if (!held.at(i))
            widths.append(qMax(qreal(0), shares.at(i)) / restShare * restRoom);
        else if (restShare > 0 || needed <= 0)
            widths.append(needs.at(i));
        else
            // Every column held: what is left over goes by need.
            widths.append(needs.at(i) + (room - needed) * needs.at(i) / needed);
    }
    return widths;
}

void TableFit::fitFrame(QTextFrame *frame, qreal width) const
{
    for (QTextFrame *child : frame->childFrames()) {
        if (auto *table = qobject_cast<QTextTable *>(child)) {
            fitTable(table, width);
            continue;
        }
        const QTextFrameFormat format = child->frameFormat();
        const qreal outer = qMin(width, lengthIn(format.width(), width, m_scale));
        const qreal sides =
            format.leftMargin() + format.rightMargin() + 2 * (format.border() + format.padding());
        fitFrame(child, outer - sides * m_scale);
    }
}

void TableFit::fitTable(QTextTable *table, qreal width) const
{
    QTextTableFormat format = table->format();
    qreal tableWidth = lengthIn(format.width(), width, m_scale);
    if (tableWidth > width) {
        format.setWidth(QTextLength(QTextLength::PercentageLength, 100));
        tableWidth = width;
        table->setFormat(format);
    }
    const QList<QTextLength> constraints = format.columnWidthConstraints();
    const int columns = table->columns();
    if (constraints.size() != columns)
        return;
    Layout layout;
    for (const QTextLength &constraint : constraints) {
        // Columns the toolkit sizes itself are left to it.
        if (constraint.type() != QTextLength::PercentageLength)
            return;
        layout.shares.append(constraint.rawValue());
    }
    const qreal border = format.border();
    const qreal spacing = format.cellSpacing();
    layout.between = (2 * border + spacing) * m_scale;
    layout.padding = 2 * format.cellPadding() * m_scale;
    layout.tableWidth = tableWidth;
    layout.room = tableWidth -
                  (format.leftMargin() + format.rightMargin() + 2 * (border + format.padding()) +
                   columns * 2 * border + (columns + 1) * spacing) *
                      m_scale;

    bool unbreakable = false;
    bool pieces = false;
    for (const QTextTableCell &cell : cellsOf(table)) {
        for (const QTextBlock &block : blocksOf(cell)) {
            unbreakable = unbreakable || isUnbreakable(block);
            for (QTextBlock::iterator it = block.begin(); !pieces && !it.atEnd(); ++it)
                pieces = isWhole(it.fragment()) && pieceBreak(it.fragment().text().trimmed()) > 0;
        }
    }
    QList<Units> tries;
    if (unbreakable)
        tries.append(Units::Lines);
    tries.append(Units::Words);
    if (pieces)
        tries.append(Units::Pieces);
    for (Units units : std::as_const(tries)) {
        layout.units = units;
        for (layout.step = 0;; ++layout.step) {
            if (measure(table, layout)) {
                apply(table, layout);
                return;
            }
            if (!layout.shrinkable)
                break;
        }
    }
    // Not even the words fit at the smallest size: each column takes what it needs and the
    // table grows past the width, so that no word is broken and no text made smaller.
    layout.widths = layout.needs;
    apply(table, layout);
}

bool TableFit::measure(const QTextTable *table, Layout &layout) const
{
    const int columns = int(layout.shares.size());
    layout.needs = QList<qreal>(columns, 0);
    layout.shrinkable = false;
    for (const QTextTableCell &cell : cellsOf(table)) {
        qreal need = 0;
        for (const QTextBlock &block : blocksOf(cell)) {
            const BlockText text(block, *m_widths, layout.step, layout.units == Units::Pieces);
            const bool whole = layout.units == Units::Lines && isUnbreakable(block);
            need = qMax(need, whole ? text.longestLine() : text.longestWord());
            layout.shrinkable = layout.shrinkable || text.shrinkable();
        }
        if (need <= 0)
            continue;
        need += layout.padding;
        // A cell over several columns needs from each its share.
        const int first = cell.column();
        const int last = qMin(columns, first + cell.columnSpan());
        qreal spanShare = 0;
        for (int c = first; c < last; ++c)
            spanShare += layout.shares.at(c);
        const qreal spanNeed = need - (last - first - 1) * layout.between;
        for (int c = first; c < last; ++c) {
            const qreal part =
                spanShare > 0 ? layout.shares.at(c) / spanShare : qreal(1) / (last - first);
            layout.needs[c] = qMax(layout.needs.at(c), spanNeed * part);
        }
    }
    layout.widths = columnWidths(layout.shares, layout.needs, layout.room);
    return !layout.widths.isEmpty();
}

void TableFit::apply(QTextTable *table, const Layout &layout) const
{
    const int columns = int(layout.shares.size());
    const qreal total = std::accumulate(layout.shares.cbegin(), layout.shares.cend(), qreal(0));
    const qreal used = std::accumulate(layout.widths.cbegin(), layout.widths.cend(), qreal(0));
    // The toolkit gives a column its percentage of the room.
    bool sharesHold = true;
    for (int c = 0; c < columns; ++c) {
        sharesHold = sharesHold && layout.room * layout.shares.at(c) / qMax(qreal(100), total) >=
                                       layout.needs.at(c);
    }
    QList<qreal> widths = layout.widths;
    if (sharesHold) {
        widths.clear();
        for (int c = 0; c < columns; ++c)
            widths.append(layout.room * layout.shares.at(c) / qMax(qreal(100), total));
    } else if (used > 0) {
        QTextTableFormat format = table->format();
        QList<QTextLength> constraints;
        for (qreal width : std::as_const(widths))
            constraints.append(QTextLength(QTextLength::PercentageLength, width / used * 100));
        format.setColumnWidthConstraints(constraints);
        // Wider than the room: the table grows by what its columns need beyond it.
        if (used > layout.room)
            format.setWidth(QTextLength(QTextLength::FixedLength,
                                        (layout.tableWidth + used - layout.room) / m_scale));
        table->setFormat(format);
    }

    struct Resize
    {
        int position;
        int length;
        qreal size;
    };
    QList<Resize> resizes;
    QList<LineBreak> breaks;
    const QFont base = table->document()->defaultFont();
    const bool pieces = layout.units == Units::Pieces;
    for (const QTextTableCell &cell : cellsOf(table)) {
        const int first = cell.column();
        const int last = qMin(columns, first + cell.columnSpan());
        qreal cellWidth = (last - first - 1) * layout.between - layout.padding;
        for (int c = first; c < last; ++c)
            cellWidth += widths.at(c);
        for (const QTextBlock &block : blocksOf(cell)) {
            // Broken here, the toolkit has no line to break, so it never breaks one after a
            // hyphen inside a part number or label.
            breaks += BlockText(block, *m_widths, layout.step, pieces).breaksFor(cellWidth);
            if (layout.step == 0)
                continue;
            for (QTextBlock::iterator it = block.begin(); !it.atEnd(); ++it) {
                const QTextFragment fragment = it.fragment();
                const qreal size = pointSizeOf(fragment.charFormat().font().resolve(base));
                const qreal stepped = steppedSize(size, layout.step, m_smallest);
                if (stepped != size)
                    resizes.append({fragment.position(), fragment.length(), stepped});
            }
        }
    }
    // Sizes first, which move no position; then the breaks from the end back, since one put
    // after a ':' moves what follows it.
    QTextCursor cursor(table->document());
    for (const Resize &resize : std::as_const(resizes)) {
        cursor.setPosition(resize.position);
        cursor.setPosition(resize.position + resize.length, QTextCursor::KeepAnchor);
        QTextCharFormat format;
        format.setFontPointSize(resize.size);
        cursor.mergeCharFormat(format);
    }
    std::sort(breaks.begin(), breaks.end(),
              [](const LineBreak &a, const LineBreak &b) { return a.position > b.position; });
    for (const LineBreak &lineBreak : std::as_const(breaks)) {
        if (lineBreak.inserted) {
            cursor.setPosition(lineBreak.position);
            cursor.insertText(QString(QChar::LineSeparator), cursor.charFormat());
            continue;
        }
        cursor.setPosition(lineBreak.position + 1);
        const QTextCharFormat format = cursor.charFormat();
        cursor.setPosition(lineBreak.position, QTextCursor::KeepAnchor);
        cursor.insertText(QString(QChar::LineSeparator), format);
    }
}
