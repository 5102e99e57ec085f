#pragma once

#include <QTextFormat>

class QTextDocument;
class QTextTable;

// A table that carries on over a page break repeats its headings at the top of the new page:
// its header row, or the heading rows of the group (a cut-list part, a glass type) that the
// rows carrying on belong to. The report builders mark where headings start; printing turns
// the marks into the toolkit's repeated header rows, on its own copy of the document.
class PageHeadings
{
public:
    // An int block property of a row's first cell: the row and the ones after it, this many
    // in all, head the rows that follow, up to the next heading.
    static constexpr int HeadingRowsProperty = QTextFormat::UserProperty + 2;

    static void mark(QTextTable *table, int row, int rows);
    // How many rows head from `row`; 0 when it starts no headings.
    static int headingRows(const QTextTable *table, int row);

    // Makes every marked table repeat its headings on each page it runs onto. A table headed
    // once, at its top, gets header rows; one with several headed groups becomes a table per
    // group, each with its header rows and the columns of the whole.
    static void repeatOnEveryPage(QTextDocument *document);

    // For a document laid out in pages: a table row that would run over a page break starts
    // the next page instead, under its table's header rows, so that no row is printed half
    // on one page and half on the next. Empty paragraphs at the end of the document or of a
    // frame take no room, so that they make no page of their own.
    static void keepRowsOnPages(QTextDocument *document);

private:
    static void splitAtHeadings(QTextTable *table);
};
