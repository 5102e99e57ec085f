/*
 * Turns a sequence of element, attribute and text calls into XML text appended to the caller's
 * string. Public calls put their pieces into the fixed buffer m_stage and flush it before they
 * return. A start tag stays pending without its closing bracket, so attributes can still follow;
 * the next call that writes text or markup settles it through finishStartElement(). The names of
 * open elements lie end to end in m_names, with m_tags as the stack over them. Flags carried from
 * call to call decide whether an element or end tag gets a new line.
 */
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
// The array also holds the line feed and the terminating null, hence minus 2: 66 - 2 = 64 = 4 *
// 16.
static_assert(sizeof newLineAndSpaces / sizeof(char16_t) - 2 == IndentWidth * IndentedLevels);

} // namespace

XmlWriter::XmlWriter(QString *output)
    : m_out(output)
{
}

void XmlWriter::writeStartDocument(QStringView version)
{
    // Passing false marks that no content was written, so with auto-formatting the first element
    // after the declaration starts on a new line.
    finishStartElement(false);
    put(u"<?xml version=\"");
    put(version);
    put(u"\"?>");
    flush();
}

void XmlWriter::writeDTD(QStringView dtd)
{
    // Counts as content, so an element right after the DTD adds no line feed of its own; the one
    // put below already ends the line.
    finishStartElement();
    if (m_autoFormatting)
        put(u'\n');
    put(dtd);
    if (m_autoFormatting)
        put(u'\n');
    flush();
}

void XmlWriter::writeStartElement(QStringView name)
{
    openElement(name);
    flush();
}

void XmlWriter::writeEmptyElement(QStringView name)
{
    openElement(name);
    // The name is on the stack like that of an open element until finishStartElement() closes and
    // pops it.
    m_inEmptyElement = true;
    flush();
}

void XmlWriter::writeAttribute(QStringView name, QStringView value)
{
    // Must come while the start tag is pending; this is not checked.
    put(u' ');
    put(name);
    put(u"=\"");
    writeEscaped(value, true);
    put(u'"');
    flush();
}

void XmlWriter::writeCharacters(QStringView text)
{
    characters(text);
    flush();
}

void XmlWriter::writeTextElement(QStringView name, QStringView text)
{
    openElement(name);
    // Even an empty text settles the start tag, so the element gets a separate end tag, not the
    // short empty form.
    characters(text);
    endElement();
    flush();
}

void XmlWriter::writeEndElement()
{
    endElement();
    flush();
}

void XmlWriter::writeEndDocument()
{
    // A pass pops one name, or two when a pending empty element is closed along with its parent.
    while (!m_tags.empty())
        endElement();
    put(u'\n');
    flush();
}

void XmlWriter::characters(QStringView text)
{
    finishStartElement();
    writeEscaped(text, false);
}

void XmlWriter::endElement()
{
    if (m_tags.empty())
        return;
    // Nothing written inside: closed as an empty element.
    if (m_inStartElement && !m_inEmptyElement) {
        put(u"/>");
        m_lastWasStartElement = m_inStartElement = false;
        popTag();
        return;
    }
    // finishStartElement() has to run first: it may pop a pending empty element and clear
    // m_lastWasStartElement, which the rest of the condition and the level depend on. If that
    // element was the outermost, the level is -1 and no end tag is left to write.
    if (!finishStartElement(false) && !m_lastWasStartElement && m_autoFormatting)
        indent(qsizetype(m_tags.size()) - 1);
    if (m_tags.empty())
        return;
    m_lastWasStartElement = false;
    const Tag tag = m_tags.back();
    put(u"</");
    put(QStringView(m_names.data() + tag.start, tag.size));
    put(u'>');
    popTag();
}

// Ends a pending start tag, as empty when so asked; says whether text or markup was written
// since the last element began or ended, and notes whether this call writes any.
bool XmlWriter::finishStartElement(bool contents)
{
    // The flag moves on by one call: after text an element sees true and stays on the line, but
    // leaves false behind, so its next sibling starts a new line.
    const bool hadSomethingWritten = m_wroteSomething;
    m_wroteSomething = contents;
    if (!m_inStartElement)
        return hadSomethingWritten;
    if (m_inEmptyElement) {
        put(u"/>");
        popTag();
        m_lastWasStartElement = false;
    } else {
        put(u'>');
    }
    m_inStartElement = m_inEmptyElement = false;
    return hadSomethingWritten;
}

void XmlWriter::openElement(QStringView name)
{
    // Runs before the push, so the level is the number of enclosing elements: 0 for the root.
    if (!finishStartElement(false) && m_autoFormatting)
        indent(qsizetype(m_tags.size()));
    // The start is taken before the name is appended: with "ab" open, "cde" gets start 2 and size
    // 3, and popTag() cuts back to 2.
    m_tags.push_back({qsizetype(m_names.size()), name.size()});
    m_names.append(name.utf16(), size_t(name.size()));
    put(u'<');
    put(name);
    m_inStartElement = m_lastWasStartElement = true;
}

void XmlWriter::popTag()
{
    m_names.resize(size_t(m_tags.back().start));
    m_tags.pop_back();
}

// A new line at the level's depth; a negative level is a bare line feed.
void XmlWriter::indent(qsizetype level)
{
    level = std::max<qsizetype>(level, 0);
    const qsizetype first = std::min<qsizetype>(level, IndentedLevels);
    put(QStringView(newLineAndSpaces, 1 + first * IndentWidth));
    // Level 18 takes 16 levels from the first piece and two more pieces of four spaces.
    for (qsizetype i = first; i < level; ++i)
        put(QStringView(newLineAndSpaces + 1, IndentWidth));
}

void XmlWriter::writeEscaped(QStringView text, bool escapeWhitespace)
{
    // run marks the first character not yet written; characters that need no change merely extend
    // it and go out in one piece.
    const char16_t *run = text.utf16();
    const char16_t *const end = run + text.size();
    for (const char16_t *p = run; p != end; ++p) {
        const char16_t c = *p;
        // Everything past '>' stands as it is, but for the two non-characters.
        if (c > u'>' && c < 0xFFFE)
            continue;
        QStringView replacement;
        switch (c) {
        case u'<':
            replacement = u"&lt;";
            break;
        case u'>':
            replacement = u"&gt;";
            break;
        case u'&':
            replacement = u"&amp;";
            break;
        case u'"':
            replacement = u"&quot;";
            break;
        case u'\t':
            // A parser turns a raw tab or line break in an attribute value into a space, so there
            // it has to be a character reference. The continue belongs to the loop and keeps the
            // character in the run.
            if (!escapeWhitespace)
                continue;
            replacement = u"&#9;";
            break;
        case u'\n':
            if (!escapeWhitespace)
                continue;
            replacement = u"&#10;";
            break;
        case u'\r':
            if (!escapeWhitespace)
                continue;
            replacement = u"&#13;";
            break;
        default:
            if (c >= 0x20 && c < 0xFFFE)
                continue;
            break; // left out
        }
        put(QStringView(run, p));
        // Empty for a forbidden character, which is dropped because the new run starts behind it.
        put(replacement);
        run = p + 1;
    }
    put(QStringView(run, end));
}

void XmlWriter::put(QStringView text)
{
    const qsizetype size = text.size();
    // Staged text goes out first to keep the order: with 2000 characters staged, 100 more cause a
    // flush and are then staged from the start.
    if (m_staged + size > stageSize) {
        flush();
        // Too long to stage: straight to the output.
        if (size > stageSize) {
            m_out->append(text);
            return;
        }
    }
    std::copy_n(text.utf16(), size, m_stage + m_staged);
    m_staged += size;
}

void XmlWriter::put(char16_t c)
{
    if (m_staged == stageSize)
        flush();
    m_stage[m_staged++] = c;
}

void XmlWriter::flush()
{
    if (m_staged == 0)
        return;
    m_out->append(QStringView(m_stage, m_staged));
    m_staged = 0;
}
