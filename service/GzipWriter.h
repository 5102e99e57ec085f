#pragma once

#include <QByteArray>

#include <memory>

class QBuffer;
class QtIOCompressor;

// The gzip stream of gzipCompress, made from the data in pieces as they come: the same bytes
// as the whole data in one go would give. Lives and works on one thread.
class GzipWriter
{
public:
    GzipWriter();
    ~GzipWriter();
    GzipWriter(const GzipWriter &) = delete;
    GzipWriter &operator=(const GzipWriter &) = delete;

    // The program's one way of using the compressor, both ways.
    static constexpr int compressionLevel = 6;
    static constexpr int bufferSize = 65500;

    // False once a write failed; finish then gives nothing.
    bool write(const QByteArray &data);
    // Ends the stream and hands it over; empty after a failure.
    QByteArray finish();

private:
    QByteArray m_result;
    std::unique_ptr<QBuffer> m_buffer;
    std::unique_ptr<QtIOCompressor> m_compressor;
    bool m_ok = false;
};
