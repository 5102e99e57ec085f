#pragma once

#include <QList>
#include <QString>

namespace FramorTest {

// The text of a PDF as poppler's `pdftotext -bbox` finds it: each word with its box, in points.
struct PdfWord
{
    QString text;
    double xMin = 0;
    double yMin = 0;
    double xMax = 0;
    double yMax = 0;
};

// The words of one printed line, left to right.
struct PdfLine
{
    QList<PdfWord> words;
    // The words joined by single blanks.
    QString text() const;
};

struct PdfPage
{
    double width = 0;
    double height = 0;
    QList<PdfWord> words;
    // The words in lines, top to bottom: a word joins the line its middle lies in.
    QList<PdfLine> lines() const;
};

struct PdfText
{
    QList<PdfPage> pages;
    // How many points of a word box's height a point of font size makes: poppler draws the
    // box from the font's ascent to its descent. The largest of the file's fonts, so that a
    // size worked out from it is never too large.
    double boxPerPoint = 0;

    // The words of every page, in order.
    QStringList texts() const;
    // The font size of the word, in points.
    double pointSize(const PdfWord &word) const;
};

// Reads the file with pdftotext; empty pages and the reason in `error` when it cannot.
PdfText readPdf(const QString &path, QString *error);

} // namespace FramorTest
