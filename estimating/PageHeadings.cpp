#include "estimating/PageHeadings.h"

#include <QAbstractTextDocumentLayout>
#include <QList>
#include <QPair>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTextFrame>
#include <QTextTable>

#include <climits>
#include <cmath>
#include <limits>

namespace {

QList<QTextTable *> tablesIn(QTextFrame *frame)
{
    QList<QTextTable *> tables;
    for (QTextFrame *child : frame->childFrames()) {
        if (auto *table = qobject_cast<QTextTable *>(child))
            tables.append(table);
        else
            tables += tablesIn(child);
    }
    return tables;
}

QTextBlock firstBlockOf(const QTextTable *table, int row)
{
    return table->cellAt(row, 0).firstCursorPosition().block();
}

// No cell reaches over from the rows above `row` into it.
bool startsClean(const QTextTable *table, int row)
{
    for (int column = 0; column < table->columns(); ++column) {
        if (table->cellAt(row, column).row() != row)
            return false;
    }
    return true;
}

bool isEmptyRow(const QTextTable *table, int row)
{
    for (int column = 0; column < table->columns(); ++column) {
        const QTextTableCell cell = table->cellAt(row, column);
        if (cell.lastPosition() > cell.firstPosition())
            return false;
    }
    return true;
}

// Copies the rows from `first` on into a table of their own just after this one; null when
// there is none to be found. Not inside an edit block: the new table is found by its place.
QTextTable *copyRowsAfter(QTextTable *table, int first)
{
    QTextDocument *document = table->document();
    QTextCursor rows(document);
    rows.setPosition(table->cellAt(first, 0).firstPosition());
    rows.setPosition(table->cellAt(table->rows() - 1, table->columns() - 1).lastPosition(),
                     QTextCursor::KeepAnchor);
    const QTextDocumentFragment copied = rows.selection();
    // Put into the paragraph after the table, the rows become a table of their own between
    // two paragraphs; the cursor stands after it, its last cell just before.
    QTextCursor after(document);
    after.setPosition(table->lastPosition() + 1);
    after.insertFragment(copied);
    after.movePosition(QTextCursor::PreviousBlock);
    QTextTable *copy = after.currentTable();
    return copy != table ? copy : nullptr;
}

// Copies row `from` of `source` into the empty row `to` of `target`, cells, spans and
// formats.
void copyRow(const QTextTable *source, int from, QTextTable *target, int to)
{
    QTextDocument *document = source->document();
    for (int column = 0; column < source->columns(); ++column) {
        const QTextTableCell cell = source->cellAt(from, column);
        if (cell.row() != from || cell.column() != column)
            continue;
        if (cell.columnSpan() > 1)
            target->mergeCells(to, column, 1, cell.columnSpan());
        QTextCursor text(document);
        text.setPosition(cell.firstPosition());
        text.setPosition(cell.lastPosition(), QTextCursor::KeepAnchor);
        QTextCursor into = target->cellAt(to, column).firstCursorPosition();
        into.setBlockFormat(cell.firstCursorPosition().blockFormat());
        into.insertFragment(text.selection());
    }
}

// The top and bottom of a row as laid out.
QPair<qreal, qreal> rowExtent(const QTextTable *table, int row)
{
    const QAbstractTextDocumentLayout *layout = table->document()->documentLayout();
    qreal top = std::numeric_limits<qreal>::max();
    qreal bottom = std::numeric_limits<qreal>::lowest();
    for (int column = 0; column < table->columns(); ++column) {
        const QTextTableCell cell = table->cellAt(row, column);
        if (cell.row() != row || cell.column() != column)
            continue;
        top = qMin(top, layout->blockBoundingRect(cell.firstCursorPosition().block()).top());
        bottom =
            qMax(bottom, layout->blockBoundingRect(cell.lastCursorPosition().block()).bottom());
    }
    return {top, bottom};
}

// Empty paragraphs that end a frame print nothing; they take no room either, so that they
// cannot spill onto a page of their own.
void flattenEmptyEnds(QTextFrame *frame)
{
    QList<QTextBlock> blocks;
    for (QTextFrame::iterator it = frame->begin(); !it.atEnd(); ++it) {
        if (QTextFrame *child = it.currentFrame()) {
            blocks.clear();
            if (!qobject_cast<QTextTable *>(child))
                flattenEmptyEnds(child);
        } else if (it.currentBlock().text().isEmpty()) {
            blocks.append(it.currentBlock());
        } else {
            blocks.clear();
        }
    }
    QTextBlockFormat flat;
    flat.setLineHeight(0, QTextBlockFormat::FixedHeight);
    flat.setTopMargin(0);
    flat.setBottomMargin(0);
    for (const QTextBlock &block : std::as_const(blocks))
        QTextCursor(block).mergeBlockFormat(flat);
}

} // namespace

void PageHeadings::mark(QTextTable *table, int row, int rows)
{
    if (!table || row < 0 || row >= table->rows() || rows <= 0)
        return;
    QTextBlockFormat format;
    format.setProperty(HeadingRowsProperty, rows);
    QTextCursor(firstBlockOf(table, row)).mergeBlockFormat(format);
}

int PageHeadings::headingRows(const QTextTable *table, int row)
{
    if (!table || row < 0 || row >= table->rows())
        return 0;
    return firstBlockOf(table, row).blockFormat().intProperty(HeadingRowsProperty);
}

void PageHeadings::repeatOnEveryPage(QTextDocument *document)
{
    if (!document)
        return;
    for (QTextTable *table : tablesIn(document->rootFrame()))
        splitAtHeadings(table);
}

void PageHeadings::splitAtHeadings(QTextTable *table)
{
    QList<QPair<int, int>> headings;
    for (int row = 0; row < table->rows(); ++row) {
        const int rows = headingRows(table, row);
        if (rows > 0 && (row == 0 || startsClean(table, row)))
            headings.append({row, rows});
    }
    if (headings.isEmpty())
        return;
    // Empty rows at the end print nothing, but could carry the headings onto a page of their
    // own.
    int end = table->rows();
    while (end > headings.last().first + headings.last().second && isEmptyRow(table, end - 1))
        --end;
    if (end < table->rows())
        table->removeRows(end, table->rows() - end);
    const QTextTableFormat whole = table->format();
    // From the last group back, each moved into a table of its own just after this one.
    for (int i = int(headings.size()) - 1; i >= 0; --i) {
        const int first = headings.at(i).first;
        QTextTableFormat format = whole;
        format.setHeaderRowCount(headings.at(i).second);
        if (first == 0) {
            table->setFormat(format);
            break;
        }
        if (QTextTable *moved = copyRowsAfter(table, first))
            moved->setFormat(format);
        table->removeRows(first, table->rows() - first);
        // The paragraph between the tables stands for the empty row that parted the groups;
        // a table left with nothing but that row goes.
        if (table->rows() > 1 && isEmptyRow(table, table->rows() - 1)) {
            table->removeRows(table->rows() - 1, 1);
        } else if (i == 0 && table->rows() == 1 && isEmptyRow(table, 0)) {
            table->removeRows(0, 1);
            return;
        }
    }
}

void PageHeadings::keepRowsOnPages(QTextDocument *document)
{
    if (!document)
        return;
    const qreal page = document->pageSize().height();
    if (!(page > 0) || page >= INT_MAX)
        return;
    flattenEmptyEnds(document->rootFrame());
    const auto pageOf = [page](qreal y) { return int(std::floor(y / page)); };
    QTextBlockFormat breaking;
    breaking.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysAfter);
    const auto endsPage = [](const QTextBlock &block) {
        return bool(block.blockFormat().pageBreakPolicy() & QTextFormat::PageBreak_AlwaysAfter);
    };
    QList<QTextTable *> tables = tablesIn(document->rootFrame());
    for (int i = 0; i < tables.size(); ++i) {
        QTextTable *table = tables.at(i);
        const int headers = qMax(0, table->format().headerRowCount());
        // A table is put on a new page by the paragraph before it ending the page.
        const QTextBlock before = document->findBlock(table->firstPosition() - 1);
        // Headings keep their first row: headings at a page's foot whose row went over the
        // break would stand there alone and come again over the row. The table starts the next
        // page instead (the paragraph before does not move a table that follows it), unless
        // it starts one already or the two are too tall for most of a page.
        bool startsPage = endsPage(before);
        if (headers > 0 && headers < table->rows() && !startsPage) {
            const qreal top = rowExtent(table, 0).first;
            const QPair<qreal, qreal> first = rowExtent(table, headers);
            if (top <= first.first && pageOf(top) != pageOf(first.second - 1) &&
                first.second - top <= page / 2) {
                QTextTableFormat format = table->format();
                format.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
                table->setFormat(format);
                startsPage = true;
            }
        }
        for (int row = headers; row < table->rows(); ++row) {
            const QPair<qreal, qreal> extent = rowExtent(table, row);
            if (extent.first > extent.second || pageOf(extent.first) == pageOf(extent.second - 1))
                continue;
            // Already at the top of a page, or too tall for most of one: left to break.
            if ((row == headers && startsPage) || extent.second - extent.first > page / 2 ||
                !startsClean(table, row))
                continue;
            if (row == 0) {
                QTextCursor(before).mergeBlockFormat(breaking);
                break;
            }
            QTextTable *moved = copyRowsAfter(table, row);
            if (!moved)
                break;
            // The rest as one change, laid out once.
            QTextCursor edit(document);
            edit.beginEditBlock();
            moved->setFormat(table->format());
            table->removeRows(row, table->rows() - row);
            QTextCursor(document->findBlock(moved->firstPosition() - 1))
                .mergeBlockFormat(breaking);
            // The new page's table starts with its headings.
            if (headers > 0) {
                moved->insertRows(0, headers);
                for (int h = 0; h < headers; ++h)
                    copyRow(table, h, moved, h);
            }
            edit.endEditBlock();
            tables.insert(i + 1, moved);
            break;
        }
    }
}
