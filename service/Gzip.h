#pragma once

#include <QtGlobal>

class QByteArray;
class QString;

// The program's one way of using the compressor: gzip framing, level 6, over memory.
QByteArray gzipCompress(const QByteArray &data);

enum class Gunzip { Whole, Damaged, PastLimit };

// The most a stream is unpacked to: 256 MB, a dozen times the largest job or catalogue we know
// (a job of 1,000 windows is 12 MB of XML, the gzip benchmark's job 21 MB, a catalogue of
// 100,000 lines 11 MB); a download of 1 MB can unpack to 1 GB of nothing.
qsizetype gzipUnpackLimit();
// Tests shorten it; a value below 1 restores the standard limit.
void setGzipUnpackLimitForTests(qsizetype bytes);

// Whole, or not at all, with the reason in *error: a stream that is damaged or cut short (zlib's
// words), or that would unpack past gzipUnpackLimit() ("unpacks to more than 256 MB"; it stops
// there, and nothing is handed back).
Gunzip gunzip(const QByteArray &compressed, QByteArray *out, QString *error);
// True when gunzip gives the data whole.
bool gzipDecompress(const QByteArray &compressed, QByteArray *out, QString *error);
