#include "service/Gzip.h"

#include "service/GzipWriter.h"
#include "service/QtIOCompressor.h"

#include <QBuffer>
#include <QByteArray>
#include <QString>

#include <algorithm>

namespace {

// The gzip trailer ends with the data's length modulo 2^32: a good first guess for the
// output size. Capped, so that a damaged trailer cannot make us reserve gigabytes.
qsizetype expectedSize(const QByteArray &compressed)
{
    const qsizetype n = compressed.size();
    if (n < 18)
        return 0;
    const auto *tail = reinterpret_cast<const unsigned char *>(compressed.constData() + n - 4);
    const qint64 size =
        qint64(tail[0]) | qint64(tail[1]) << 8 | qint64(tail[2]) << 16 | qint64(tail[3]) << 24;
    // Deflate cannot expand by more than about 1032 to 1.
    return qsizetype(std::min<qint64>(size, qint64(n) * 1032));
}

} // namespace

QByteArray gzipCompress(const QByteArray &data)
{
    GzipWriter writer;
    return writer.write(data) ? writer.finish() : QByteArray();
}

bool gzipDecompress(const QByteArray &compressed, QByteArray *out, QString *error)
{
    out->clear();
    QByteArray input = compressed;
    QBuffer buffer(&input);
    QtIOCompressor compressor(&buffer, GzipWriter::compressionLevel, GzipWriter::bufferSize);
    compressor.setStreamFormat(QtIOCompressor::GzipFormat);
    if (!compressor.open(QIODevice::ReadOnly | QIODevice::Unbuffered)) {
        if (error)
            *error = compressor.errorString();
        return false;
    }

    // Decompress straight into the result, growing it when it is full.
    QByteArray result;
    result.resize(std::max<qsizetype>(expectedSize(compressed) + 1, GzipWriter::bufferSize));
    qsizetype length = 0;
    for (;;) {
        if (length == result.size())
            result.resize(result.size() * 2);
        const qint64 got = compressor.read(result.data() + length, result.size() - length);
        if (got < 0) {
            if (error)
                *error = compressor.errorString();
            return false;
        }
        if (got == 0)
            break;
        length += got;
    }
    result.truncate(length);
    *out = result;
    return true;
}
