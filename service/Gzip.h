#pragma once

class QByteArray;
class QString;

// The program's one way of using the compressor: gzip framing, level 6, over memory.
QByteArray gzipCompress(const QByteArray &data);

// False, with the reason in *error, when the stream is damaged or cut short: a partial
// result is never handed back as the data.
bool gzipDecompress(const QByteArray &compressed, QByteArray *out, QString *error);
