/*
 * Replays the same sequence of calls on both writers and requires equal strings. A sequence is
 * plain data, a list of Call, so apply() can run it on either writer and describe() can print it
 * when the results differ. The sequences are written by hand for particular edge cases, built by
 * deep() for nesting, or drawn by RandomCalls from a seed. sameAsQt() takes them row by row;
 * appendsToTheString() calls the writers directly, on a string that already has content.
 */
#include "tests/support/TestMain.h"

#include "core/XmlWriter.h"

#include <QXmlStreamWriter>

#include <random>

// XmlWriter against QXmlStreamWriter: the same calls must give the same text, character for
// character, since files and snapshots written by either are compared and read back alike.
namespace {

// One value for each writer call that apply() can make. The order has to match the names in
// describe(), which are looked up by value.
enum class Op {
    AutoFormatting,
    StartDocument,
    StartDocumentDefault,
    Dtd,
    StartElement,
    EmptyElement,
    Attribute,
    Characters,
    TextElement,
    EndElement,
    EndDocument,
};

// One recorded call. For elements and attributes, a is the name and b the text or value; for
// characters, a DTD or a document start, a is the text passed. Only AutoFormatting reads on.
struct Call
{
    Op op;
    QString a;
    QString b;
    bool on = false;
};

using Calls = QList<Call>;

// A template, since the two writers need no common base class: XmlWriter just has to offer the
// same method names, taking the same arguments.
template<typename Writer>
void apply(const Calls &calls, Writer &writer)
{
    for (const Call &c : calls) {
        switch (c.op) {
        case Op::AutoFormatting:
            writer.setAutoFormatting(c.on);
            break;
        case Op::StartDocument:
            writer.writeStartDocument(c.a);
            break;
        // Kept apart from StartDocument because it calls the overload without a version.
        case Op::StartDocumentDefault:
            writer.writeStartDocument();
            break;
        case Op::Dtd:
            writer.writeDTD(c.a);
            break;
        case Op::StartElement:
            writer.writeStartElement(c.a);
            break;
        case Op::EmptyElement:
            writer.writeEmptyElement(c.a);
            break;
        case Op::Attribute:
            writer.writeAttribute(c.a, c.b);
            break;
        case Op::Characters:
            writer.writeCharacters(c.a);
            break;
        case Op::TextElement:
            writer.writeTextElement(c.a, c.b);
            break;
        case Op::EndElement:
            writer.writeEndElement();
            break;
        case Op::EndDocument:
            writer.writeEndDocument();
            break;
        }
    }
}

QString ours(const Calls &calls)
{
    // The writer is given a pointer to this string, so the string is declared first and outlives
    // it.
    QString text;
    XmlWriter writer(&text);
    apply(calls, writer);
    return text;
}

QString qts(const Calls &calls)
{
    QString text;
    QXmlStreamWriter writer(&text);
    apply(calls, writer);
    return text;
}

// Code points written as \uXXXX, so that a failure shows what differs.
QString visible(const QString &text)
{
    QString out;
    for (QChar ch : text) {
        if (ch.unicode() >= 0x20 && ch.unicode() < 0x7F)
            out += ch;
        else if (ch == u'\n')
            out += QStringLiteral("\\n\n");
        else
            out += QStringLiteral("\\u%1").arg(int(ch.unicode()), 4, 16, QLatin1Char('0'));
    }
    return out;
}

QString describe(const Calls &calls)
{
    // Indexed by the value of Op, so a new operation needs its name at the same position here.
    static const char *const names[] = {
        "autoFormatting", "startDocument", "startDocument()", "dtd",
        "start",          "empty",         "attribute",       "characters",
        "text",           "end",           "endDocument"};
    // One line per call, such as "attribute off [version] [3.0]".
    QStringList lines;
    for (const Call &c : calls)
        lines << QStringLiteral("%1 %2 [%3] [%4]")
                     .arg(QLatin1String(names[int(c.op)]), c.on ? "on" : "off", visible(c.a),
                          visible(c.b));
    return lines.join(u'\n');
}

// Characters every escaping rule and every kind of text meets: markup, the three white-space
// controls, the other controls (left out), Latin-1 and beyond, a pair of surrogates and lone
// ones, the non-characters at the end of the plane.
const char16_t alphabet[] = {u'a',   u'Z',   u'0',   u'_',   u'-',   u'.',   u' ',   u'<',
                             u'>',   u'&',   u'"',   u'\'',  u';',   u'#',   u'\t',  u'\n',
                             u'\r',  0x0000, 0x0001, 0x0008, 0x000B, 0x000C, 0x001F, 0x007F,
                             0x0085, 0x00A0, 0x00E9, 0x00FF, 0x0100, 0x2028, 0x20AC, 0x6F22,
                             0xD83D, 0xDE00, 0xFFFD, 0xFFFE, 0xFFFF, u'=',   u'/',   u'?'};

// Draws sequences that depend on the seed alone. The standard fixes the output of std::mt19937,
// and below() uses a plain remainder instead of a library distribution, whose results may differ
// between implementations. A failing row can thus be repeated from its seed.
class RandomCalls
{
public:
    explicit RandomCalls(quint32 seed)
        : m_random(seed)
    {
    }

    // Starts and ends are not balanced: a sequence may close more than it opened or stop with
    // elements still open, and both writers have to agree on that too.
    Calls make(int count)
    {
        Calls calls;
        // True while a start tag can still take attributes. QXmlStreamWriter accepts an attribute
        // only there, so none is drawn elsewhere.
        bool inStart = false;
        for (int i = 0; i < count; ++i) {
            const int pick = below(100);
            Call c{Op::EndElement, {}, {}, false};
            // The bounds are cumulative. With no tag open, picks 7 to 34 give 28 starts in 100.
            // With a tag open, picks 0 to 29 go to attributes, so 30 to 34 leave 5 starts, and
            // formatting, document and DTD calls are not reached.
            if (inStart && pick < 30) {
                // A braced list is evaluated from left to right, so the name is drawn before the
                // text and the seed gives the same call with each compiler.
                c = {Op::Attribute, name(), text(), false};
            } else if (pick < 3) {
                // On three times out of four, so that most switches lead to formatted output.
                c = {Op::AutoFormatting, {}, {}, below(4) != 0};
            } else if (pick < 5) {
                c = {below(2) ? Op::StartDocument : Op::StartDocumentDefault, text(), {}, false};
            } else if (pick < 7) {
                c = {Op::Dtd, text(), {}, false};
            } else if (pick < 35) {
                c = {Op::StartElement, name(), {}, false};
            } else if (pick < 45) {
                c = {Op::EmptyElement, name(), {}, false};
            } else if (pick < 55) {
                c = {Op::Characters, text(), {}, false};
            } else if (pick < 75) {
                c = {Op::TextElement, name(), text(), false};
            } else if (pick < 99) {
                c = {Op::EndElement, {}, {}, false};
            } else {
                c = {Op::EndDocument, {}, {}, false};
            }
            // An attribute keeps the tag open for the next one; other calls end it. A text element
            // is not listed because it writes its own end tag.
            inStart = c.op == Op::StartElement || c.op == Op::EmptyElement ||
                      (inStart && c.op == Op::Attribute);
            calls << c;
        }
        return calls;
    }

private:
    // n must be above zero. The remainder favours low values very slightly, which does not matter
    // for choosing test input.
    int below(int n) { return int(m_random() % quint32(n)); }

    // Mostly plain names as the program writes them; now and then any text, written as given.
    QString name()
    {
        static const char *const plain[] = {"ITEM",       "Window",  "Position", "x",
                                            "objectName", "a.b-c_d", "VMullion"};
        // Four names in five come from the list. The fifth may be empty or contain markup, which
        // shows whether both writers treat such names alike.
        if (below(5) != 0)
            return QLatin1String(plain[below(int(std::size(plain)))]);
        return text();
    }

    QString text()
    {
        // Of ten kinds, 0 is a null string, 1 to 3 are plain words with a number, 4 to 8 are 1 to
        // 12 characters of the alphabet, and 9 is up to 200 of them.
        const int kind = below(10);
        if (kind == 0)
            return QString();
        if (kind < 4)
            return QStringLiteral("plain text %1").arg(below(1000));
        QString s;
        const int size = 1 + below(kind == 9 ? 200 : 12);
        // Each unit is drawn by itself, so the two surrogates form a pair only when they happen to
        // fall next to each other in the right order; otherwise they are lone ones.
        for (int i = 0; i < size; ++i)
            s += QChar(alphabet[below(int(std::size(alphabet)))]);
        return s;
    }

    std::mt19937 m_random;
};

// Nests the given number of elements, L0 outermost, with a text element and an empty one inside
// the last. No end calls follow: closing them all is left to EndDocument.
Calls deep(int levels)
{
    Calls calls{{Op::AutoFormatting, {}, {}, true}};
    for (int i = 0; i < levels; ++i)
        calls << Call{Op::StartElement, QStringLiteral("L%1").arg(i), {}, false};
    calls << Call{Op::TextElement, QStringLiteral("leaf"), QStringLiteral("x"), false};
    calls << Call{Op::EmptyElement, QStringLiteral("e"), {}, false};
    calls << Call{Op::EndDocument, {}, {}, false};
    return calls;
}

} // namespace

// Needed to use Calls as a data column. The macro specialises a Qt template, so it has to stand
// outside the unnamed namespace and before the first use.
Q_DECLARE_METATYPE(Calls)

class XmlWriterTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void sameAsQt_data()
    {
        QTest::addColumn<Calls>("calls");
        const Call on{Op::AutoFormatting, {}, {}, true};
        const Call end{Op::EndElement, {}, {}, false};
        const Call endDocument{Op::EndDocument, {}, {}, false};
        auto start = [](const char *name) { return Call{Op::StartElement, name, {}, false}; };
        auto empty = [](const char *name) { return Call{Op::EmptyElement, name, {}, false}; };
        auto text = [](const char *name, const QString &t) {
            return Call{Op::TextElement, name, t, false};
        };
        auto chars = [](const QString &t) { return Call{Op::Characters, t, {}, false}; };
        auto attribute = [](const char *name, const QString &v) {
            return Call{Op::Attribute, name, v, false};
        };
        // Markup and white space, then characters in turn that XML 1.0 does not allow (U+0001,
        // U+FFFE), that lie beyond ASCII, and a surrogate without its partner.
        const QString special = QStringLiteral("<a & \"b\">\t\n\r") + QChar(0x1) + QChar(0xFFFE) +
                                QChar(0xE9) + QChar(0x20AC) + QChar(0xD800);

        QTest::newRow("job file head") << Calls{on,
                                                {Op::StartDocument, "1.0", {}, false},
                                                {Op::Dtd, "<!DOCTYPE Framor>", {}, false},
                                                start("Framor"),
                                                attribute("version", "3.0"),
                                                start("Job"),
                                                text("jobname", "Lobby"),
                                                text("address2", QString()),
                                                start("GlassTypes"),
                                                empty("Type"),
                                                attribute("Detail", "G-1"),
                                                empty("Type"),
                                                end,
                                                start("Windows"),
                                                endDocument};
        QTest::newRow("escaping in text and attributes") << Calls{
            on,         start("a"), attribute("v", special), text("t", special), chars(special),
            endDocument};
        QTest::newRow("no formatting")
            << Calls{start("a"), start("b"), text("c", "x"), end, empty("d"), end, endDocument};
        QTest::newRow("mixed content") << Calls{
            on,         start("a"),       chars("text"), start("b"), end,        chars(QString()),
            start("c"), chars(QString()), end,           empty("d"), chars("t"), endDocument};
        // Formatting begins with two elements already open and stops before the last ones are
        // closed, so the writers must agree on indentation for levels they did not format from the
        // start.
        QTest::newRow("formatting switched midway") << Calls{
            start("a"), start("b"), on,  start("c"), end, end, {Op::AutoFormatting, {}, {}, false},
            start("d"), end,        end, end};
        QTest::newRow("ends with nothing open")
            << Calls{on, end, empty("x"), end, end, start("y"), endDocument, endDocument};
        // The empty element needs no end of its own, so the end call closes p, not x.
        QTest::newRow("an empty element closing its parent")
            << Calls{on, start("p"), empty("x"), attribute("a", "1"), end, endDocument};
        QTest::newRow("document after elements")
            << Calls{on,
                     start("a"),
                     {Op::StartDocumentDefault, {}, {}, false},
                     {Op::Dtd, "d", {}, false},
                     chars("c"),
                     {Op::Dtd, "d", {}, false},
                     endDocument};
        // Gives 40 nested levels, L0 to L39, with the leaf below them.
        QTest::newRow("deeper than 16 levels") << deep(40);
        QTest::newRow("empty names and text")
            << Calls{on, start(""), attribute("", ""), text("", ""), empty(""), endDocument};

        // Of the 400 seeds, the 40 that divide by 10 give 2000 calls each and the other 360 give
        // 80. The row's name carries the seed.
        for (quint32 seed = 1; seed <= 400; ++seed) {
            RandomCalls random(seed);
            QTest::addRow("random %u", seed) << random.make(seed % 10 == 0 ? 2000 : 80);
        }
    }

    void sameAsQt()
    {
        QFETCH(Calls, calls);
        const QString expected = qts(calls);
        const QString actual = ours(calls);
        // Printed before the comparison, since a failing QCOMPARE returns at once and shows the
        // two texts but not the calls behind them.
        if (actual != expected)
            qWarning().noquote() << "calls:\n" << describe(calls);
        // Compared in visible form, so that a difference in a control character or a surrogate can
        // be read in the failure message.
        QCOMPARE(visible(actual), visible(expected));
    }

    // Text already in the string stays; the document follows it, as with Qt's writer.
    void appendsToTheString()
    {
        QString text = QStringLiteral("before");
        XmlWriter writer(&text);
        writer.setAutoFormatting(true);
        writer.writeTextElement(u"a", u"b");
        // Qt's writer starts from the same content, so the comparison covers how each goes on
        // after existing text as well as the element itself.
        QString expected = QStringLiteral("before");
        QXmlStreamWriter qt(&expected);
        qt.setAutoFormatting(true);
        qt.writeTextElement(QStringLiteral("a"), QStringLiteral("b"));
        QCOMPARE(text, expected);
    }
};

FRAMOR_TEST_MAIN(XmlWriterTest)
#include "tst_xmlwriter.moc"
