#include "service/Gzip.h"

#include "service/GzipWriter.h"
#include "service/QtIOCompressor.h"

#include <QBuffer>
#include <QByteArray>
#include <QString>

#include <algorithm>
#include <atomic>

namespace {

constexpr qsizetype standardUnpackLimit = qsizetype(256) * 1024 * 1024;

// Set from a test's thread, read on the in-process server's as well.
std::atomic<qsizetype> &unpackLimitForTests()
{
    static std::atomic<qsizetype> bytes{0};
    return bytes;
}

QString pastLimit(qsizetype limit)
{
    constexpr qsizetype mb = 1024 * 1024;
    const QString size = limit % mb == 0 ? QStringLiteral("%1 MB").arg(limit / mb)
                                         : QStringLiteral("%1 bytes").arg(limit);
    return QStringLiteral("unpacks to more than %1").arg(size);
}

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

qsizetype gzipUnpackLimit()
{
    const qsizetype forTests = unpackLimitForTests();
    return forTests > 0 ? forTests : standardUnpackLimit;
}

void setGzipUnpackLimitForTests(qsizetype bytes)
{
    unpackLimitForTests() = bytes;
}

Gunzip gunzip(const QByteArray &compressed, QByteArray *out, QString *error)
{
    out->clear();
    QByteArray input = compressed;
    QBuffer buffer(&input);
    QtIOCompressor compressor(&buffer, GzipWriter::compressionLevel, GzipWriter::bufferSize);
    compressor.setStreamFormat(QtIOCompressor::GzipFormat);
    if (!compressor.open(QIODevice::ReadOnly | QIODevice::Unbuffered)) {
        if (error)
            *error = compressor.errorString();
        return Gunzip::Damaged;
    }

    // Decompress straight into the result, growing it when it is full, up to one byte past
    // the limit: that byte tells a stream that goes on.
    const qsizetype limit = gzipUnpackLimit();
    QByteArray result;
    result.resize(std::min(
        std::max<qsizetype>(expectedSize(compressed) + 1, GzipWriter::bufferSize), limit + 1));
    qsizetype length = 0;
    for (;;) {
        if (length == result.size()) {
            if (length > limit) {
                if (error)
                    *error = pastLimit(limit);
                return Gunzip::PastLimit;
            }
            result.resize(std::min(result.size() * 2, limit + 1));
        }
        const qint64 got = compressor.read(result.data() + length, result.size() - length);
        if (got < 0) {
            if (error)
                *error = compressor.errorString();
            return Gunzip::Damaged;
        }
        if (got == 0)
            break;
        length += got;
    }
    result.truncate(length);
    *out = result;
    return Gunzip::Whole;
}

bool gzipDecompress(const QByteArray &compressed, QByteArray *out, QString *error)
{
    return gunzip(compressed, out, error) == Gunzip::Whole;
}
