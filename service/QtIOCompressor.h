#pragma once

#include <QByteArray>
#include <QIODevice>

#include <memory>

struct z_stream_s;

// A sequential device over another one: what is written to it is compressed onto the other
// device, what is read from it is decompressed from the other device (zlib, gzip or raw
// deflate framing).
class QtIOCompressor : public QIODevice
{
    Q_OBJECT
public:
    enum StreamFormat { ZlibFormat, GzipFormat, RawZipFormat };

    explicit QtIOCompressor(QIODevice *device, int compressionLevel = 6, int bufferSize = 65500);
    ~QtIOCompressor() override;

    // Takes effect at the next open.
    void setStreamFormat(StreamFormat format);
    StreamFormat streamFormat() const { return m_streamFormat; }

    static bool isGzipSupported();

    bool isSequential() const override { return true; }
    // Exactly one of ReadOnly and WriteOnly; Unbuffered may be added.
    bool open(QIODeviceBase::OpenMode mode) override;
    void close() override;
    // Only tells whether something can be read (1) or not (0), never how much.
    qint64 bytesAvailable() const override;

protected:
    qint64 readData(char *data, qint64 maxSize) override;
    qint64 writeData(const char *data, qint64 size) override;

private:
    enum class State {
        NotReadFirstByte,
        InStream,
        EndOfStream,
        NoBytesWritten,
        BytesWritten,
        Closed,
        Error
    };

    void abandonOpen();
    void setZlibError(const QString &prefix, int code);
    bool writeBuffer(qint64 count);
    bool finishStream();

    QIODevice *m_device;
    int m_compressionLevel;
    QByteArray m_buffer;
    StreamFormat m_streamFormat = ZlibFormat;
    State m_state = State::Closed;
    bool m_openedDevice = false;
    bool m_streamActive = false;
    std::unique_ptr<z_stream_s> m_stream;
};
