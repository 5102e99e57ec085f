/*
 * Prepares text for XML output and reads element text back. xmlSafeText() drops characters that
 * XML 1.0 does not allow, and toLatin1WithCharRefs() turns finished XML into Latin-1 bytes, with
 * numeric references for characters beyond them. Both first look for a unit that needs work and
 * take a short path when there is none.
 */
#include "core/XmlText.h"

#include <QDomElement>

#include <algorithm>

namespace {

bool allowedInXml(char32_t c)
{
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) ||
           (c >= 0xE000 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0x10FFFF);
}

} // namespace

QString xmlSafeText(const QString &text)
{
    bool clean = true;
    for (QChar ch : text) {
        const char16_t u = ch.unicode();
        // Any surrogate sends the text to the slow pass, even one in a proper pair, which that
        // pass then keeps.
        if ((u < 0x20 && u != 0x9 && u != 0xA && u != 0xD) || u == 0xFFFE || u == 0xFFFF ||
            QChar::isSurrogate(u)) {
            clean = false;
            break;
        }
    }
    if (clean)
        return text;

    QString out;
    out.reserve(text.size());
    for (int i = 0; i < text.size(); ++i) {
        const QChar ch = text.at(i);
        if (ch.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) {
            out.append(ch);
            out.append(text.at(++i));
            continue;
        }
        if (ch.isSurrogate())
            continue;
        if (allowedInXml(ch.unicode()))
            out.append(ch);
    }
    return out;
}

bool isPlainXmlName(const QString &name)
{
    if (name.isEmpty())
        return false;
    for (int i = 0; i < name.size(); ++i) {
        const char16_t c = name.at(i).unicode();
        const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
        const bool other = (c >= '0' && c <= '9') || c == '.' || c == '-';
        // A digit, dot or hyphen may not come first: "x2" passes, "2x" does not. A colon fails
        // anywhere, so prefixed names are refused.
        if (!(letter || (i > 0 && other)))
            return false;
    }
    return true;
}

QByteArray toLatin1WithCharRefs(const QString &xml)
{
    // Most text is Latin-1 throughout: converted in one go.
    const auto beyond =
        std::find_if(xml.cbegin(), xml.cend(), [](QChar ch) { return ch.unicode() > 0xFF; });
    if (beyond == xml.cend())
        return xml.toLatin1();
    QByteArray out;
    out.reserve(xml.size() + 16);
    out.append(QStringView(xml).left(beyond - xml.cbegin()).toLatin1());
    for (qsizetype i = beyond - xml.cbegin(); i < xml.size(); ++i) {
        const QChar ch = xml.at(i);
        if (ch.unicode() <= 0xFF) {
            out.append(char(ch.unicode()));
            continue;
        }
        // A pair becomes one reference to the whole character: the euro sign gives &#8364; and the
        // units D83D DE00 give &#128512; together.
        char32_t code = ch.unicode();
        if (ch.isHighSurrogate() && i + 1 < xml.size() && xml.at(i + 1).isLowSurrogate())
            code = QChar::surrogateToUcs4(ch, xml.at(++i));
        else if (ch.isSurrogate())
            continue; // a lone surrogate has no character to refer to
        out.append("&#");
        out.append(QByteArray::number(quint32(code)));
        out.append(';');
    }
    return out;
}

QString elementText(const QDomElement &element)
{
    // text() joins the element's text and CDATA nodes, and the text of its elements, into a
    // new string; alone, a text node's value (never empty from the parser) is that text.
    const QDomNode child = element.firstChild();
    if (child.isText() && child.nextSibling().isNull()) {
        QString value = child.nodeValue();
        if (!value.isEmpty())
            return value;
    }
    // An element without children has a null first child, fails the test above and gets its empty
    // text here.
    return element.text();
}
