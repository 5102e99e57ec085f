#include "core/XmlWriter.h"

#include <QString>

#include <algorithm>

namespace {

constexpr int IndentWidth = 4;
constexpr int IndentedLevels = 16;

// A line feed and the indentation of the deepest level written in one piece.
constexpr char16_t newLineAndSpaces[] = u"\n"
                                        u"                                "
                                        u"                                ";
static_assert(sizeof newLineAndSpaces / sizeof(char16_t) - 2 == IndentWidth * IndentedLevels);

} // namespace

XmlWriter::XmlWriter(QString *output)
    : m_out(output)
{
}

void XmlWriter::writeStartDocument(QStringView version)
{
    finishStartElement(false);
    m_out->append(QLatin1String("<?xml version=\""));
    m_out->append(version);
    m_out->append(QLatin1String("\"?>"));
}

void XmlWriter::writeDTD(QStringView dtd)
{
    finishStartElement();
    if (m_autoFormatting)
        m_out->append(u'\n');
    m_out->append(dtd);
    if (m_autoFormatting)
        m_out->append(u'\n');
}

void XmlWriter::writeStartElement(QStringView name)
{
    openElement(name);
}

void XmlWriter::writeEmptyElement(QStringView name)
{
    openElement(name);
    m_inEmptyElement = true;
}

void XmlWriter::writeAttribute(QStringView name, QStringView value)
{
    m_out->append(u' ');
    m_out->append(name);
    m_out->append(QLatin1String("=\""));
    writeEscaped(value, true);
    m_out->append(u'"');
}

void XmlWriter::writeCharacters(QStringView text)
{
    finishStartElement();
    writeEscaped(text, false);
}

void XmlWriter::writeTextElement(QStringView name, QStringView text)
{
    writeStartElement(name);
    writeCharacters(text);
    writeEndElement();
}

void XmlWriter::writeEndElement()
{
    if (m_tags.empty())
        return;
    // Nothing written inside: closed as an empty element.
    if (m_inStartElement && !m_inEmptyElement) {
        m_out->append(QLatin1String("/>"));
        m_lastWasStartElement = m_inStartElement = false;
        popTag();
        return;
    }
    if (!finishStartElement(false) && !m_lastWasStartElement && m_autoFormatting)
        indent(qsizetype(m_tags.size()) - 1);
    if (m_tags.empty())
        return;
    m_lastWasStartElement = false;
    const Tag tag = m_tags.back();
    m_out->append(QLatin1String("</"));
    m_out->append(QStringView(m_names).mid(tag.start, tag.size));
    m_out->append(u'>');
    popTag();
}

void XmlWriter::writeEndDocument()
{
    while (!m_tags.empty())
        writeEndElement();
    m_out->append(u'\n');
}

// Ends a pending start tag, as empty when so asked; says whether text or markup was written
// since the last element began or ended, and notes whether this call writes any.
bool XmlWriter::finishStartElement(bool contents)
{
    const bool hadSomethingWritten = m_wroteSomething;
    m_wroteSomething = contents;
    if (!m_inStartElement)
        return hadSomethingWritten;
    if (m_inEmptyElement) {
        m_out->append(QLatin1String("/>"));
        popTag();
        m_lastWasStartElement = false;
    } else {
        m_out->append(u'>');
    }
    m_inStartElement = m_inEmptyElement = false;
    return hadSomethingWritten;
}

void XmlWriter::openElement(QStringView name)
{
    if (!finishStartElement(false) && m_autoFormatting)
        indent(qsizetype(m_tags.size()));
    m_tags.push_back({m_names.size(), name.size()});
    m_names.append(name);
    m_out->append(u'<');
    m_out->append(name);
    m_inStartElement = m_lastWasStartElement = true;
}

void XmlWriter::popTag()
{
    m_names.truncate(m_tags.back().start);
    m_tags.pop_back();
}

// A new line at the level's depth; a negative level is a bare line feed.
void XmlWriter::indent(qsizetype level)
{
    level = std::max<qsizetype>(level, 0);
    const qsizetype first = std::min<qsizetype>(level, IndentedLevels);
    m_out->append(QStringView(newLineAndSpaces, 1 + first * IndentWidth));
    for (qsizetype i = first; i < level; ++i)
        m_out->append(QStringView(newLineAndSpaces + 1, IndentWidth));
}

void XmlWriter::writeEscaped(QStringView text, bool escapeWhitespace)
{
    const char16_t *run = text.utf16();
    const char16_t *const end = run + text.size();
    for (const char16_t *p = run; p != end; ++p) {
        const char16_t c = *p;
        // Everything past '>' stands as it is, but for the two non-characters.
        if (c > u'>' && c < 0xFFFE)
            continue;
        QLatin1String replacement;
        switch (c) {
        case u'<':
            replacement = QLatin1String("&lt;");
            break;
        case u'>':
            replacement = QLatin1String("&gt;");
            break;
        case u'&':
            replacement = QLatin1String("&amp;");
            break;
        case u'"':
            replacement = QLatin1String("&quot;");
            break;
        case u'\t':
            if (!escapeWhitespace)
                continue;
            replacement = QLatin1String("&#9;");
            break;
        case u'\n':
            if (!escapeWhitespace)
                continue;
            replacement = QLatin1String("&#10;");
            break;
        case u'\r':
            if (!escapeWhitespace)
                continue;
            replacement = QLatin1String("&#13;");
            break;
        default:
            if (c >= 0x20 && c < 0xFFFE)
                continue;
            break; // left out
        }
        m_out->append(QStringView(run, p));
        m_out->append(replacement);
        run = p + 1;
    }
    m_out->append(QStringView(run, end));
}
