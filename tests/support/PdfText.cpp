/*
 * Runs pdftotext on a file and turns its XML into pages of words with boxes, which can then be
 * grouped into printed lines. The font size of a word is worked out from its box height and a
 * ratio read separately from the PDF's own font descriptors. Without that ratio the words are
 * still returned, but sizes come out as 0.
 */
#include "tests/support/PdfText.h"

#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QXmlStreamReader>

#include <algorithm>

namespace FramorTest {

QString PdfLine::text() const
{
    QStringList texts;
    for (const PdfWord &word : words)
        texts.append(word.text);
    return texts.join(QLatin1Char(' '));
}

QList<PdfLine> PdfPage::lines() const
{
    QList<PdfWord> sorted = words;
    // Sorts by the middle of the box; the sum of both edges is twice the middle, which gives the
    // same order.
    std::stable_sort(sorted.begin(), sorted.end(), [](const PdfWord &a, const PdfWord &b) {
        return a.yMin + a.yMax < b.yMin + b.yMax;
    });
    QList<PdfLine> lines;
    double bottom = 0;
    for (const PdfWord &word : std::as_const(sorted)) {
        // Say a line starts with a word from y 10 to 20. A word from 12 to 24 has its middle at 18
        // and joins, which moves the bottom to 24; one from 22 to 34 has its middle at 28 and
        // starts a new line.
        if (lines.isEmpty() || (word.yMin + word.yMax) / 2 > bottom) {
            lines.append(PdfLine{});
            bottom = word.yMax;
        }
        lines.last().words.append(word);
        bottom = std::max(bottom, word.yMax);
    }
    for (PdfLine &line : lines) {
        std::stable_sort(line.words.begin(), line.words.end(),
                         [](const PdfWord &a, const PdfWord &b) { return a.xMin < b.xMin; });
    }
    return lines;
}

QStringList PdfText::texts() const
{
    QStringList texts;
    for (const PdfPage &page : pages) {
        for (const PdfWord &word : page.words)
            texts.append(word.text);
    }
    return texts;
}

double PdfText::pointSize(const PdfWord &word) const
{
    // A box 12 points high at 1.2 per point gives size 10.
    return boxPerPoint > 0 ? (word.yMax - word.yMin) / boxPerPoint : 0;
}

namespace {

// The largest ascent less descent of the file's font descriptors, per point of size.
double fontBoxPerPoint(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    // Latin-1 maps each byte to one character, so binary data passes through and the plain text
    // between it can be searched.
    const QString pdf = QString::fromLatin1(file.readAll());
    static const QRegularExpression descriptor(
        QStringLiteral("/Ascent\\s+([-0-9.]+)\\s*/Descent\\s+([-0-9.]+)"));
    double box = 0;
    for (auto it = descriptor.globalMatch(pdf); it.hasNext();) {
        const QRegularExpressionMatch match = it.next();
        // Font descriptors count in thousandths of the font size: ascent 900 and descent -200 give
        // 1.1.
        box = std::max(box, (match.captured(1).toDouble() - match.captured(2).toDouble()) / 1000);
    }
    return box;
}

} // namespace

PdfText readPdf(const QString &path, QString *error)
{
    PdfText text;
    QProcess process;
    process.start(QStringLiteral("pdftotext"),
                  {QStringLiteral("-bbox"), path, QStringLiteral("-")});
    if (!process.waitForFinished(60000) || process.exitCode() != 0) {
        *error = QStringLiteral("pdftotext %1: %2")
                     .arg(path, QString::fromLocal8Bit(process.readAllStandardError()));
        return text;
    }
    QXmlStreamReader xml(process.readAllStandardOutput());
    while (!xml.atEnd()) {
        if (xml.readNext() != QXmlStreamReader::StartElement)
            continue;
        const auto number = [&xml](const char *name) {
            return xml.attributes().value(QLatin1String(name)).toDouble();
        };
        if (xml.name() == QLatin1String("page")) {
            text.pages.append(PdfPage{number("width"), number("height"), {}});
        } else if (xml.name() == QLatin1String("word") && !text.pages.isEmpty()) {
            // The attributes are read before the text, since readElementText() moves the reader on
            // to the end tag.
            PdfWord word{QString(), number("xMin"), number("yMin"), number("xMax"),
                         number("yMax")};
            // Ligatures ("fl") read back as one character.
            word.text = xml.readElementText().normalized(QString::NormalizationForm_KC);
            text.pages.last().words.append(word);
        }
    }
    if (xml.hasError())
        *error = xml.errorString();
    text.boxPerPoint = fontBoxPerPoint(path);
    // An earlier error is kept. `error` must point to a string, empty at the call, as success does
    // not clear it.
    if (text.boxPerPoint <= 0 && error->isEmpty())
        *error = QStringLiteral("%1 names no font ascent and descent").arg(path);
    return text;
}

} // namespace FramorTest
