/*
 * Decodes server text and splits the catalogue list into a version line and name-date pairs; the
 * body is cut at its first NUL before decoding, so bytes behind it cannot affect the choice of
 * encoding.
 */
#include "service/CatalogueList.h"

#include <QByteArray>
#include <QStringDecoder>

QString decodeServerText(const QByteArray &bytes)
{
    // Stateless makes a sequence cut off at the end an error too, instead of bytes kept for a next
    // call.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8.decode(bytes);
    if (utf8.hasError())
        return QString::fromLatin1(bytes);
    return text;
}

CatalogueList parseCatalogueList(const QByteArray &body)
{
    QByteArray bytes = body;
    const qsizetype nul = bytes.indexOf('\0');
    if (nul >= 0)
        bytes.truncate(nul);

    CatalogueList list;
    bool first = true;
    const QString text = decodeServerText(bytes);
    for (QStringView line : QStringView(text).split(u'\n')) {
        if (line.endsWith(u'\r'))
            line.chop(1);
        if (line.isEmpty())
            continue;
        if (first) {
            list.versionLine = line.toString();
            first = false;
            continue;
        }
        const QList<QStringView> fields = line.split(u'\t');
        // The date may be empty: "a" followed by a TAB is kept, "a" alone is skipped.
        if (fields.size() < 2 || fields.at(0).isEmpty())
            continue;
        list.catalogues.append({fields.at(0).toString(), fields.at(1).toString()});
    }
    return list;
}
