#pragma once

#include <QList>
#include <QTextFormat>
#include <QtGlobal>

#include <memory>

class QPaintDevice;
class QTextDocument;
class QTextFrame;
class QTextTable;
class TextWidths;

// Fits the tables of a document into the width it is printed in, so that no table runs off
// the page and no word is broken inside. A column whose share of the table cannot hold its
// longest word gets the width that word needs and the other columns share the rest in their
// proportions; when even that is too wide, the table's text steps down a point at a time, to
// no less than 7 points as printed. Paragraphs that may not wrap keep their lines whole while
// that can fit; otherwise they are broken between words. Text marked whole (part numbers,
// headings) stays on one line while any size can hold it, and is then broken only after its
// last ':'. A table that cannot fit at the smallest size keeps it and grows past the width
// rather than break a word.
class TableFit
{
public:
    static constexpr qreal smallestPointSize = 7;
    // A bool character property: the fragment's text is one word to the fitter, its blanks
    // included (a part number with its label and extension, a column heading).
    static constexpr int WholeProperty = QTextFormat::UserProperty + 1;

    // `device` is what the document is laid out on; `scale` turns the document's own lengths
    // (fixed widths, padding, spacing) into the device's pixels.
    TableFit(const QPaintDevice *device, qreal scale);
    ~TableFit();
    TableFit(const TableFit &) = delete;
    TableFit &operator=(const TableFit &) = delete;

    // The smallest text size the device prints at 7 points or more: it draws text in whole
    // pixels, so 7 points are 7.5 at 96 dots an inch.
    static qreal smallestSize(const QPaintDevice *device);

    // Raises text under the smallest size to it, then fits every table of `document`, whose
    // body is `textWidth` device pixels wide.
    void fitDocument(QTextDocument *document, qreal textWidth) const;

    // Widths for columns that share `room` in the proportions `shares`, none narrower than
    // its need; empty when the needs add up to more than `room`.
    static QList<qreal> columnWidths(const QList<qreal> &shares, const QList<qreal> &needs,
                                     qreal room);

private:
    // What a word is to a try: unbreakable lines whole, then words, then whole text that
    // may break after its last ':'.
    enum class Units { Lines, Words, Pieces };
    struct Layout;

    void raiseSmallText(QTextDocument *document) const;
    void fitFrame(QTextFrame *frame, qreal width) const;
    void fitTable(QTextTable *table, qreal width) const;
    bool measure(const QTextTable *table, Layout &layout) const;
    void apply(QTextTable *table, const Layout &layout) const;

    const QPaintDevice *m_device;
    qreal m_scale;
    qreal m_smallest;
    std::unique_ptr<TextWidths> m_widths;
};
