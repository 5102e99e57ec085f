/*
 * Runs zlib between the caller and another device. open fixes the direction and sets up the zlib
 * stream; after that QIODevice calls readData or writeData, which pass the compressed side through
 * m_buffer in pieces. m_state tells how far the stream has come, and m_streamActive whether zlib
 * still holds memory to be freed. A written stream is complete only after close, which the
 * destructor also calls, so the other device must outlive this object.
 */
#include "service/QtIOCompressor.h"

#include <QtGlobal>

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <limits>

namespace {

// zlib counts in uInt; larger requests are served in several rounds.
constexpr qint64 MaxZlibChunk = qint64(1) << 30;

// zlib reads the framing from this number: 16 added to the window size means gzip, a negative size
// means raw deflate with no header or checksum. With the usual MAX_WBITS of 15 that gives 31 and
// -15. ZlibFormat must not come here, as it would be taken for raw; open handles it apart.
int windowBits(QtIOCompressor::StreamFormat format)
{
    return format == QtIOCompressor::GzipFormat ? MAX_WBITS + 16 : -MAX_WBITS;
}

QString zlibMessage(const z_stream &stream, int code)
{
    if (stream.msg)
        return QString::fromLatin1(stream.msg);
    // zError indexes a table: only codes zlib defines may be passed.
    if (code >= Z_VERSION_ERROR && code <= Z_NEED_DICT) {
        // The text for Z_OK is empty, so such a code falls through to the numbered message below.
        const char *text = zError(code);
        if (text && *text)
            return QString::fromLatin1(text);
    }
    return QStringLiteral(" Unknown error, code ") + QString::number(code);
}

} // namespace

// The device is only borrowed and is not deleted here. The buffer has at least one byte, because
// with none the loops below could make no progress.
QtIOCompressor::QtIOCompressor(QIODevice *device, int compressionLevel, int bufferSize)
    : m_device(device)
    , m_compressionLevel(compressionLevel)
    , m_buffer(std::max(bufferSize, 1), Qt::Uninitialized)
    , m_stream(std::make_unique<z_stream>())
{
    std::memset(m_stream.get(), 0, sizeof(z_stream));
}

QtIOCompressor::~QtIOCompressor()
{
    close();
}

void QtIOCompressor::setStreamFormat(StreamFormat format)
{
    m_streamFormat = format;
}

bool QtIOCompressor::isGzipSupported()
{
    const char *version = zlibVersion();
    if (!version || std::strlen(version) <= 2 || version[0] == '0')
        return false;
    // 1.0.x and 1.1.x cannot read or write gzip framing.
    return !(version[0] == '1' && (version[2] == '0' || version[2] == '1'));
}

bool QtIOCompressor::open(QIODeviceBase::OpenMode mode)
{
    if (isOpen()) {
        qWarning("QtIOCompressor::open: device already open");
        return false;
    }
    // Unbuffered is dropped only for this comparison; the opens below get the mode as it was
    // given.
    const OpenMode direction = mode & ~OpenMode(Unbuffered);
    const bool read = direction == ReadOnly;
    if (!read && direction != WriteOnly) {
        qWarning("QtIOCompressor::open: QtIOCompressor can only be opened in the ReadOnly or "
                 "WriteOnly modes");
        return false;
    }

    if (m_device->isOpen()) {
        const OpenMode deviceMode = m_device->openMode();
        if (!(deviceMode & (read ? ReadOnly : WriteOnly))) {
            qWarning("QtIOCompressor::open: underlying device must be open in one of the "
                     "ReadOnly or WriteOnly modes");
            return false;
        }
        // A device that was already open belongs to the caller, so close leaves it open.
        m_openedDevice = false;
    } else {
        if (!m_device->open(mode)) {
            setErrorString(QStringLiteral("Error opening underlying device: ") +
                           m_device->errorString());
            return false;
        }
        m_openedDevice = true;
    }

    // Clears what an earlier run left behind. Null allocator fields make zlib use its own, and
    // avail_in at 0 makes the first readData fetch input.
    std::memset(m_stream.get(), 0, sizeof(z_stream));
    int status = Z_OK;
    if (read) {
        m_state = State::NotReadFirstByte;
        if (m_streamFormat == ZlibFormat) {
            status = inflateInit(m_stream.get());
        } else if (!isGzipSupported()) {
            setErrorString(
                QStringLiteral("The gzip format not supported in this version of zlib."));
            abandonOpen();
            return false;
        } else {
            status = inflateInit2(m_stream.get(), windowBits(m_streamFormat));
        }
    } else {
        m_state = State::NoBytesWritten;
        if (m_streamFormat == ZlibFormat)
            status = deflateInit(m_stream.get(), m_compressionLevel);
        else
            status = deflateInit2(m_stream.get(), m_compressionLevel, Z_DEFLATED,
                                  windowBits(m_streamFormat), 8, Z_DEFAULT_STRATEGY);
    }
    if (status != Z_OK) {
        setZlibError(QStringLiteral("Internal zlib error: "), status);
        // The zlib setup failed, so there is no stream to end, only the device to give back.
        abandonOpen();
        return false;
    }
    m_streamActive = true;
    // Comes last, so that isOpen stays false after each failure above and open can be tried again.
    return QIODevice::open(mode);
}

void QtIOCompressor::close()
{
    if (!isOpen())
        return;

    // The base class is closed last, since openMode is needed here to pick the matching zlib end
    // call, and the rest of the stream must go out while the other device is still open.
    if (openMode() & ReadOnly) {
        if (m_streamActive)
            inflateEnd(m_stream.get());
    } else {
        // Nothing written means nothing at all reaches the device, not even a header.
        if (m_state == State::BytesWritten)
            finishStream();
        if (m_streamActive)
            deflateEnd(m_stream.get());
    }
    m_streamActive = false;
    m_state = State::Closed;

    if (m_openedDevice) {
        m_device->close();
        m_openedDevice = false;
    }
    QIODevice::close();
}

qint64 QtIOCompressor::bytesAvailable() const
{
    if (!(openMode() & ReadOnly))
        return 0;
    qint64 count = 0;
    // Before the first byte the other device decides. Within the stream the decoded size cannot be
    // known ahead, so it counts as 1, and a read that follows may still give 0. After the end only
    // what QIODevice has buffered counts.
    if (m_state == State::NotReadFirstByte)
        count = m_device->bytesAvailable();
    else if (m_state == State::InStream)
        count = 1;
    count += QIODevice::bytesAvailable();
    return count > 0 ? 1 : 0;
}

qint64 QtIOCompressor::readData(char *data, qint64 maxSize)
{
    if (m_state == State::EndOfStream)
        return 0;
    if (m_state == State::Error)
        return -1;
    if (maxSize <= 0)
        return 0;

    z_stream &stream = *m_stream;
    qint64 produced = 0;
    // Holds for this call only: a device with nothing now may have more at the next read.
    bool deviceDry = false;
    for (;;) {
        if (stream.avail_in == 0 && !deviceDry) {
            const qint64 got = m_device->read(m_buffer.data(), m_buffer.size());
            if (got < 0) {
                m_state = State::Error;
                setErrorString(QStringLiteral("Error reading data from underlying device: ") +
                               m_device->errorString());
                return -1;
            }
            if (got == 0) {
                // An empty device reads as an empty stream.
                if (m_state == State::NotReadFirstByte)
                    return produced;
                deviceDry = true;
            } else {
                m_state = State::InStream;
            }
            stream.next_in = reinterpret_cast<Bytef *>(m_buffer.data());
            stream.avail_in = uInt(got);
        }

        const qint64 room = std::min(maxSize - produced, MaxZlibChunk);
        stream.next_out = reinterpret_cast<Bytef *>(data + produced);
        stream.avail_out = uInt(room);
        // Called even when the device gave nothing, because zlib may still hold output from input
        // it took earlier.
        const int status = inflate(&stream, Z_SYNC_FLUSH);
        produced += room - stream.avail_out;

        switch (status) {
        case Z_NEED_DICT:
        case Z_DATA_ERROR:
        case Z_MEM_ERROR:
            m_state = State::Error;
            setZlibError(QStringLiteral("Internal zlib error when decompressing: "), status);
            return -1;
        case Z_STREAM_END:
            m_state = State::EndOfStream;
            return produced;
        case Z_OK:
        // Z_BUF_ERROR only says that no progress was possible, for instance with no input left, so
        // it is not a failure.
        case Z_BUF_ERROR:
            break;
        default:
            m_state = State::Error;
            setZlibError(QStringLiteral("Internal zlib error when decompressing: "), status);
            return -1;
        }

        if (produced == maxSize)
            return produced;
        // Either zlib ran out of input or this round's chunk was filled; the next round reads more
        // only when avail_in is 0.
        if (!deviceDry)
            continue;

        // zlib has used all input and still wants more; the device has none at the moment.
        if (m_device->atEnd()) {
            m_state = State::Error;
            setErrorString(QStringLiteral("Unexpected end of compressed data"));
            // What was decoded is handed out; the next read reports the error.
            return produced > 0 ? produced : -1;
        }
        return produced;
    }
}

qint64 QtIOCompressor::writeData(const char *data, qint64 size)
{
    if (size <= 0)
        return 0;
    if (m_state == State::Error)
        return -1;

    z_stream &stream = *m_stream;
    qint64 consumed = 0;
    while (consumed < size) {
        const qint64 chunk = std::min(size - consumed, MaxZlibChunk);
        stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data + consumed));
        stream.avail_in = uInt(chunk);
        do {
            stream.next_out = reinterpret_cast<Bytef *>(m_buffer.data());
            stream.avail_out = uInt(m_buffer.size());
            const int status = deflate(&stream, Z_NO_FLUSH);
            if (status != Z_OK && status != Z_BUF_ERROR) {
                m_state = State::Error;
                setZlibError(QStringLiteral("Internal zlib error when compressing: "), status);
                return -1;
            }
            if (!writeBuffer(m_buffer.size() - stream.avail_out))
                return -1;
            // Set even if zlib kept all the input to itself and nothing went out yet, so that
            // close knows there is a stream to finish.
            m_state = State::BytesWritten;
        } while (stream.avail_out == 0);
        consumed += chunk;
    }
    return size;
}

bool QtIOCompressor::writeBuffer(qint64 count)
{
    const char *from = m_buffer.constData();
    while (count > 0) {
        const qint64 written = m_device->write(from, count);
        // The device may take less than offered, and the rest is offered again. Taking nothing
        // counts as a failure, as the loop would otherwise never end.
        if (written <= 0) {
            m_state = State::Error;
            setErrorString(QStringLiteral("Error writing to underlying device: ") +
                           m_device->errorString());
            return false;
        }
        from += written;
        count -= written;
    }
    return true;
}

bool QtIOCompressor::finishStream()
{
    z_stream &stream = *m_stream;
    stream.next_in = nullptr;
    stream.avail_in = 0;
    int status = Z_OK;
    // Z_OK here means the buffer was too small for the rest, so the same call is repeated until
    // Z_STREAM_END. With 150000 bytes still to come and a buffer of 65500, the rounds write 65500,
    // 65500 and 19000.
    do {
        stream.next_out = reinterpret_cast<Bytef *>(m_buffer.data());
        stream.avail_out = uInt(m_buffer.size());
        status = deflate(&stream, Z_FINISH);
        if (status != Z_OK && status != Z_STREAM_END) {
            m_state = State::Error;
            setZlibError(QStringLiteral("Internal zlib error when compressing: "), status);
            return false;
        }
        if (!writeBuffer(m_buffer.size() - stream.avail_out))
            return false;
    } while (status != Z_STREAM_END);
    return true;
}

// Undoes a failed open. It does not end a zlib stream, so it may be called only before
// m_streamActive is set.
void QtIOCompressor::abandonOpen()
{
    m_state = State::Closed;
    if (m_openedDevice) {
        m_device->close();
        m_openedDevice = false;
    }
}

void QtIOCompressor::setZlibError(const QString &prefix, int code)
{
    // Reads the message out of the stream, so it has to run before the stream is ended or cleared.
    setErrorString(prefix + zlibMessage(*m_stream, code));
}
