#pragma once

#include <QByteArray>
#include <QString>

// The cached copy of each catalogue ("frm-<name>" in the private directory, still gzip, as
// downloaded) and the catalogue date it stands for (settings "Catalog/<name>/date"). Names
// come from the server and are made safe for both.
class CatalogueCache
{
public:
    // Empty when there is no private directory.
    static QString filePath(const QString &name);
    static QString settingsKey(const QString &name);

    // "0" when none is stored.
    static QString storedDate(const QString &name);
    static void storeDate(const QString &name, const QString &date);
    static void forgetDate(const QString &name);

    // Whole or not at all: a failed write leaves the old copy as it was.
    static bool write(const QString &name, const QByteArray &gzip, QString *error);

    enum class Copy { Whole, Unreadable, Broken };
    // The decompressed SQL of the cached copy. Broken when the file is empty, does not
    // decompress, or is no file of its own (a link, a pipe): such a copy is not to be trusted.
    static Copy read(const QString &name, QByteArray *sql);

    // The SQL of a downloaded catalogue; false, with the text of the box that says why, when it
    // is empty, damaged or too large.
    static bool unpackDownload(const QString &name, const QByteArray &gzip, QByteArray *sql,
                               QString *why);

    // The SQL text of a decompressed catalogue (UTF-8 when valid, else Latin-1), each line
    // ending at a NUL it holds.
    static QString sqlText(const QByteArray &sql);
};
