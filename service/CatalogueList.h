#pragma once

#include <QList>
#include <QString>

class QByteArray;

struct CatalogueEntry
{
    QString name;
    QString date; // opaque, only compared
};

// The answer to the catalogue-list request: the newest program version, then one line per
// catalogue of the user.
struct CatalogueList
{
    // No line at all.
    bool isEmpty() const { return versionLine.isEmpty() && catalogues.isEmpty(); }

    QString versionLine;
    QList<CatalogueEntry> catalogues;
};

// Pure: the body up to its first NUL, in lines (CR LF, or a bare LF), empty lines dropped.
// The first line is the version line; each further line is "name<TAB>date", fields after the
// second ignored; a line without a TAB or without a name is skipped.
CatalogueList parseCatalogueList(const QByteArray &body);

// Text from the server: UTF-8 when it is valid UTF-8, else Latin-1.
QString decodeServerText(const QByteArray &bytes);
