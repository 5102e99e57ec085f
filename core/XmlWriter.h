#pragma once

#include <QString>
#include <QStringView>

#include <string>
#include <vector>

// Writes XML text into a string, character for character as QXmlStreamWriter (Qt 6.4) writes
// it for the same calls, at a fraction of its cost: that writer converts every fixed piece of
// markup from UTF-8 and builds a string per escaped text. Names are written as given; text and
// attribute values are escaped as that writer escapes them (&, <, >, " always; tab, line feed
// and carriage return in attribute values), and the characters XML cannot hold (control
// characters other than those three, U+FFFE, U+FFFF) are left out. With auto-formatting an
// element that is not preceded by text starts on a new line, indented four spaces a level.
// Each call adds its text to the output string in one append, whole once the call returns.
class XmlWriter
{
public:
    explicit XmlWriter(QString *output);

    void setAutoFormatting(bool on) { m_autoFormatting = on; }
    bool autoFormatting() const { return m_autoFormatting; }

    void writeStartDocument(QStringView version = u"1.0");
    void writeDTD(QStringView dtd);
    void writeStartElement(QStringView name);
    void writeEmptyElement(QStringView name);
    void writeAttribute(QStringView name, QStringView value);
    void writeCharacters(QStringView text);
    void writeTextElement(QStringView name, QStringView text);
    void writeEndElement();
    // Closes every open element, then ends the line.
    void writeEndDocument();

private:
    struct Tag
    {
        qsizetype start;
        qsizetype size;
    };

    bool finishStartElement(bool contents = true);
    void openElement(QStringView name);
    void characters(QStringView text);
    void endElement();
    void popTag();
    void indent(qsizetype level);
    void writeEscaped(QStringView text, bool escapeWhitespace);
    void put(QStringView text);
    void put(char16_t c);
    void flush();

    QString *m_out;
    // What the call in progress wrote so far, for the output.
    static constexpr qsizetype stageSize = 2048;
    char16_t m_stage[stageSize];
    qsizetype m_staged = 0;
    // The open elements' names, one after the other; m_tags says where each stands.
    std::u16string m_names;
    std::vector<Tag> m_tags;
    bool m_autoFormatting = false;
    bool m_inStartElement = false;
    bool m_inEmptyElement = false;
    bool m_lastWasStartElement = false;
    bool m_wroteSomething = false;
};
