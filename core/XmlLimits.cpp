/*
 * Checks a document's size first, then streams through it once and counts open elements, building
 * no tree. The check() overloads differ only in how they measure the size and feed the reader;
 * checkDepth() does the counting for all. checkSize() also clears the previous error and position,
 * so it has to run first.
 */
#include "core/XmlLimits.h"

#include <QByteArray>
#include <QIODevice>
#include <QXmlStreamReader>

XmlLimits::XmlLimits(int maxDepth, qint64 maxSize)
    : m_maxDepth(maxDepth)
    , m_maxSize(maxSize)
{
}

bool XmlLimits::check(const QByteArray &bytes)
{
    if (!checkSize(bytes.size(), "bytes"))
        return false;
    QXmlStreamReader reader(bytes);
    return checkDepth(&reader);
}

bool XmlLimits::check(const QString &text)
{
    if (!checkSize(text.size(), "characters"))
        return false;
    QXmlStreamReader reader(text);
    return checkDepth(&reader);
}

bool XmlLimits::check(QIODevice *device)
{
    // Only the rest from the current position counts. The pass reads from the device, so a caller
    // that parses it afterwards must seek back.
    if (!checkSize(device->size() - device->pos(), "bytes"))
        return false;
    QXmlStreamReader reader(device);
    return checkDepth(&reader);
}

bool XmlLimits::checkSize(qint64 size, const char *unit)
{
    m_error.clear();
    m_line = 0;
    m_column = 0;
    if (m_maxSize < 0 || size <= m_maxSize)
        return true;
    m_error = QStringLiteral("The document is larger than %1 %2.")
                  .arg(m_maxSize)
                  .arg(QLatin1String(unit));
    return false;
}

bool XmlLimits::checkDepth(QXmlStreamReader *reader)
{
    // Without namespace processing an undeclared prefix is no fault, so the pass goes at
    // least as far as either kind of DOM parse would.
    reader->setNamespaceProcessing(false);
    int depth = 0;
    while (!reader->atEnd()) {
        const QXmlStreamReader::TokenType token = reader->readNext();
        if (token == QXmlStreamReader::StartElement) {
            // With a limit of 2, c inside b inside a raises the depth to 3 and stops the pass.
            if (++depth > m_maxDepth) {
                m_error = QStringLiteral("Elements are nested more than %1 deep.").arg(m_maxDepth);
                m_line = reader->lineNumber();
                m_column = reader->columnNumber();
                return false;
            }
        } else if (token == QXmlStreamReader::EndElement) {
            --depth;
        }
    }
    return true;
}
