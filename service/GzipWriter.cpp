/*
 * Chains a compressor onto a buffer over m_result, so that each write adds deflated bytes there
 * and finish closes the compressor before taking them.
 */
#include "service/GzipWriter.h"

#include "service/QtIOCompressor.h"

#include <QBuffer>

#include <utility>

GzipWriter::GzipWriter()
    : m_buffer(std::make_unique<QBuffer>(&m_result))
    , m_compressor(std::make_unique<QtIOCompressor>(m_buffer.get(), compressionLevel, bufferSize))
{
    m_compressor->setStreamFormat(QtIOCompressor::GzipFormat);
    m_ok = m_compressor->open(QIODevice::WriteOnly | QIODevice::Unbuffered);
}

GzipWriter::~GzipWriter() = default;

bool GzipWriter::write(const QByteArray &data)
{
    // Deflate without flushing does not care how its input is cut.
    if (m_ok && !data.isEmpty())
        m_ok = m_compressor->write(data) == data.size();
    return m_ok;
}

QByteArray GzipWriter::finish()
{
    if (!m_ok)
        return {};
    // Spent from here on: a later write returns false and a second finish gives empty bytes.
    m_ok = false;
    m_compressor->close();
    return std::exchange(m_result, QByteArray());
}
