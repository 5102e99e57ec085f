#include "service/JobReader.h"

#include "core/HeapTrim.h"
#include "core/Messages.h"
#include "core/XmlLimits.h"
#include "scene/FigureCheck.h"
#include "scene/Window.h"
#include "service/Gzip.h"
#include "service/Job.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDomElement>
#include <QIODevice>
#include <QLocale>
#include <QRegularExpression>
#include <QTextStream>
#include <QXmlStreamReader>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <future>
#include <utility>

// How far a parse has come, told to another thread, and its way to stop it there.
struct JobReader::ParseWatch
{
    std::atomic<qint64> read{0}; // bytes the parser took, over both passes
    std::atomic<qint64> total{0};
    std::atomic<bool> stop{false};

    double done() const
    {
        const qint64 all = total.load();
        return all > 0 ? double(read.load()) / double(all) : 0.0;
    }
};

namespace {

// The encoding named by the XML declaration, empty when there is none. A byte order mark
// counts as a declaration: the parser then knows best.
QByteArray declaredEncoding(const QByteArray &bytes)
{
    if (bytes.startsWith("\xEF\xBB\xBF") || bytes.startsWith("\xFE\xFF") ||
        bytes.startsWith("\xFF\xFE"))
        return QByteArrayLiteral("BOM");
    if (!bytes.startsWith("<?xml"))
        return QByteArray();
    const qsizetype end = bytes.indexOf("?>");
    if (end < 0)
        return QByteArray();
    static const QRegularExpression encoding(
        QStringLiteral("\\sencoding\\s*=\\s*([\"'])([A-Za-z][A-Za-z0-9._-]*)\\1"));
    const QRegularExpressionMatch match = encoding.match(QString::fromLatin1(bytes.left(end)));
    return match.hasMatch() ? match.captured(2).toLatin1() : QByteArray();
}

// Whether the bytes can be XML at all: after a byte order mark and blanks comes a '<'. Told from
// the first bytes, before any of them are decoded: a job that unpacked to hundreds of megabytes
// of something else is turned away at once. Where it is not, *line and *column say where the
// first other character stands; text that is blank to its end passes, for the parser to name.
bool beginsLikeXml(const QByteArray &bytes, qint64 *line, qint64 *column)
{
    qsizetype at = 0;
    int unit = 1; // bytes per character
    int low = 0;  // where in a UTF-16 unit its value stands
    if (bytes.startsWith("\xEF\xBB\xBF")) {
        at = 3;
    } else if (bytes.startsWith("\xFE\xFF") || bytes.startsWith("\xFF\xFE")) {
        at = 2;
        unit = 2;
        low = bytes.at(0) == '\xFE' ? 1 : 0;
    }
    *line = 1;
    *column = 1;
    for (; at + unit <= bytes.size(); at += unit) {
        if (unit == 2 && bytes.at(at + 1 - low) != '\0')
            return false;
        switch (bytes.at(at + low)) {
        case '<':
            return true;
        case '\n':
            ++*line;
            *column = 1;
            break;
        case ' ':
        case '\t':
        case '\r':
            ++*column;
            break;
        default:
            return false;
        }
    }
    return true;
}

// The document as the parser reads it, counting what it takes; once asked to stop it gives no
// more, and the parse ends there.
class WatchedSource : public QBuffer
{
public:
    WatchedSource(const QByteArray &data, std::atomic<qint64> *read, const std::atomic<bool> *stop)
        : m_data(data)
        , m_read(read)
        , m_stop(stop)
    {
        setBuffer(&m_data);
        open(QIODevice::ReadOnly);
    }

protected:
    qint64 readData(char *data, qint64 maxSize) override
    {
        if (m_stop->load())
            return -1;
        const qint64 taken = QBuffer::readData(data, maxSize);
        if (taken > 0)
            *m_read += taken;
        return taken;
    }

private:
    QByteArray m_data;
    std::atomic<qint64> *m_read;
    const std::atomic<bool> *m_stop;
};

// Latin-1 text as UTF-8, at its exact size (the conversion through a QString holds the text
// twice more, and reserves three bytes a character); text of ASCII alone is already UTF-8.
QByteArray latin1ToUtf8(const QByteArray &latin1)
{
    const auto high = [](char c) { return static_cast<unsigned char>(c) >= 0x80; };
    const qsizetype extra = std::count_if(latin1.begin(), latin1.end(), high);
    if (extra == 0)
        return latin1;
    QByteArray utf8(latin1.size() + extra, Qt::Uninitialized);
    char *out = utf8.data();
    for (const char c : latin1) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x80) {
            *out++ = c;
        } else {
            *out++ = char(0xC0 | (byte >> 6));
            *out++ = char(0x80 | (byte & 0x3F));
        }
    }
    return utf8;
}

// Of a read, the share its parse takes; the windows take the rest.
constexpr double parseShare = 0.3;
// Below this many windows a job's document is small enough to stay until the read ends.
constexpr int trimWindows = 500;

QDate readClosingDate(const QString &text)
{
    const QDate date = QDate::fromString(text, Qt::TextDate);
    if (date.isValid() || text.isEmpty())
        return date;
    // Older files have the short day and month names of the writer's locale.
    return QLocale::system().toDate(text, QStringLiteral("ddd MMM d yyyy"));
}

} // namespace

JobReader::JobReader(QObject *parent)
    : QObject(parent)
    , m_pace([](double) {
        QCoreApplication::processEvents();
        return true;
    })
{
}

JobReader::~JobReader()
{
    qDeleteAll(m_windows);
}

QList<Window *> JobReader::takeWindows()
{
    return std::exchange(m_windows, {});
}

bool JobReader::pace(double done)
{
    if (!m_stopped && m_pace && !m_pace(done))
        m_stopped = true;
    return !m_stopped;
}

bool JobReader::parse(const QByteArray &bytes, QDomDocument *document, QString *error,
                      ParseWatch *watch)
{
    const auto parseError = [error](qint64 line, qint64 column, const QString &message) {
        *error = QStringLiteral("Parse error at line %1, column %2:\n%3")
                     .arg(line)
                     .arg(column)
                     .arg(Messages::excerpt(message));
        return false;
    };
    qint64 firstLine = 0;
    qint64 firstColumn = 0;
    if (!beginsLikeXml(bytes, &firstLine, &firstColumn))
        return parseError(firstLine, firstColumn,
                          QStringLiteral("The text does not begin with an XML tag."));
    // The check sees the text the parser will: Latin-1 unless the file says otherwise. Both
    // read it as UTF-8, which is what the parser makes of text without a declared encoding.
    const bool latin1 = declaredEncoding(bytes).isEmpty();
    const QByteArray data = latin1 ? latin1ToUtf8(bytes) : bytes;
    ParseWatch unwatched;
    if (!watch)
        watch = &unwatched;
    watch->total = 2 * data.size();
    XmlLimits limits;
    WatchedSource checked(data, &watch->read, &watch->stop);
    if (!limits.check(&checked))
        return parseError(limits.lineNumber(), limits.columnNumber(), limits.errorString());

    QString message;
    int line = 0;
    int column = 0;
    WatchedSource source(data, &watch->read, &watch->stop);
    QXmlStreamReader reader(&source);
    reader.setNamespaceProcessing(true);
    if (!document->setContent(&reader, true, &message, &line, &column))
        return parseError(line, column, message);
    const QDomElement root = document->documentElement();
    if (root.tagName() != QLatin1String("Framor")) {
        *error = QStringLiteral("The file is not an Framor Job file.");
        return false;
    }
    if (root.hasAttribute(QStringLiteral("version")) &&
        root.attribute(QStringLiteral("version")) != QLatin1String("3.0")) {
        *error = QStringLiteral("The file is not an Framor Job version 3.0 file.");
        return false;
    }
    return true;
}

bool JobReader::check(const QByteArray &bytes, QString *error)
{
    QDomDocument document;
    QString problem;
    const bool ok = parse(bytes, &document, &problem);
    if (error)
        *error = problem;
    return ok;
}

bool JobReader::unpack(const QByteArray &gzip, QByteArray *text, QString *error)
{
    QString gzipError;
    switch (gunzip(gzip, text, &gzipError)) {
    case Gunzip::Whole:
        return true;
    case Gunzip::Damaged:
        *error =
            QStringLiteral("The job from the server is not valid gzip data: %1").arg(gzipError);
        break;
    case Gunzip::PastLimit:
        *error = QStringLiteral("The job from the server %1, more than any job: it was not read.")
                     .arg(gzipError);
        break;
    }
    return false;
}

bool JobReader::read(QIODevice *device, Job *job)
{
    if (!device->isOpen() && !device->open(QIODevice::ReadOnly)) {
        m_error =
            QStringLiteral("Parse error at line 0, column 0:\n%1").arg(device->errorString());
        return false;
    }
    return read(device->readAll(), job);
}

QString JobReader::leftOutText() const
{
    // A long list says no more than its start.
    const auto listed = [](const QStringList &all) {
        constexpr int named = 10;
        QStringList lines = all.mid(0, named);
        if (all.size() > named)
            lines << QStringLiteral("and %1 more").arg(all.size() - named);
        return lines.join(QLatin1Char('\n'));
    };
    QStringList parts;
    if (!m_leftOut.isEmpty())
        parts << QStringLiteral("Items with a figure no window can have (not a number, or beyond "
                                "10 km) were left out; the rest of the job was read:\n") +
                     listed(m_leftOut);
    if (!m_refused.isEmpty())
        parts << QStringLiteral("Values no window can have (a text size that is no number, 0 or "
                                "less, or above %1 points) were not taken; each window keeps "
                                "its own:\n")
                         .arg(FigureCheck::TextSizeBound) +
                     listed(m_refused);
    return parts.join(QStringLiteral("\n\n"));
}

bool JobReader::parseWhilePacing(const QByteArray &bytes)
{
    ParseWatch watch;
    QDomDocument document;
    QString error;
    std::future<bool> parsed =
        std::async(std::launch::async, [&] { return parse(bytes, &document, &error, &watch); });
    while (parsed.wait_for(std::chrono::milliseconds(10)) != std::future_status::ready) {
        if (!pace(parseShare * watch.done()))
            watch.stop = true;
    }
    const bool ok = parsed.get();
    if (m_stopped)
        return false;
    m_document = std::move(document);
    m_error = error;
    return ok;
}

bool JobReader::read(const QByteArray &bytes, Job *job)
{
    m_error.clear();
    m_leftOut.clear();
    m_refused.clear();
    m_stopped = false;
    m_document = QDomDocument();
    if (!parseWhilePacing(bytes))
        return false;
    const QDomElement root = m_document.documentElement();
    for (QDomElement e = root.firstChildElement(QStringLiteral("Job")); !e.isNull() && !m_stopped;
         e = e.nextSiblingElement(QStringLiteral("Job")))
        readJob(e, job);
    m_document = QDomDocument();
    return !m_stopped;
}

void JobReader::readJob(const QDomElement &element, Job *job)
{
    const QDomElement properties = element.firstChildElement(QStringLiteral("Properties"));
    if (!properties.isNull())
        readProperties(properties, job);
    // Every window read carries the job's id (the file's, until the caller sets its own).
    m_jobId = job->jobId;
    const QDomElement windows = element.firstChildElement(QStringLiteral("Windows"));
    if (!windows.isNull())
        readWindows(windows);
}

void JobReader::readProperties(const QDomElement &element, Job *job)
{
    for (QDomElement e = element.firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
        const QString name = e.tagName();
        const QString text = e.text();
        if (name == QLatin1String("jobname"))
            job->jobname = text;
        else if (name == QLatin1String("address1"))
            job->address1 = text;
        else if (name == QLatin1String("address2"))
            job->address2 = text;
        else if (name == QLatin1String("contact"))
            job->contact = text;
        else if (name == QLatin1String("city"))
            job->city = text;
        else if (name == QLatin1String("jobid"))
            job->jobId = text.toInt(); // 0 when it is no decimal integer
        else if (name == QLatin1String("status"))
            job->status = text;
        else if (name == QLatin1String("phone"))
            job->phone = text;
        else if (name == QLatin1String("closingdate"))
            job->closingDate = readClosingDate(text);
        else if (name == QLatin1String("supplier"))
            job->supplier = text;
    }
    m_jobName = job->jobname;

    const QDomElement glassTypes = element.firstChildElement(QStringLiteral("GlassTypes"));
    for (QDomElement e = glassTypes.firstChildElement(); !e.isNull(); e = e.nextSiblingElement()) {
        QString detail;
        QString label;
        if (e.tagName() == QLatin1String("Type")) {
            detail = e.attribute(QStringLiteral("Detail"));
            label = e.attribute(QStringLiteral("Label"));
        } else {
            // The older form: the detail as element name, the label as text, '_' for blanks.
            detail = e.tagName().replace(QLatin1Char('_'), QLatin1Char(' '));
            label = e.text().replace(QLatin1Char('_'), QLatin1Char(' '));
        }
        job->glassTypes.append(QStringLiteral("%1::%2").arg(detail, label));
    }
}

void JobReader::readWindows(QDomElement element)
{
    const QString tag = QStringLiteral("Window");
    int total = 0;
    for (QDomElement e = element.firstChildElement(tag); !e.isNull();
         e = e.nextSiblingElement(tag))
        ++total;
    // The document was built on the parse's thread: what its windows free goes back to the
    // system a tenth of a long job at a time (a trim costs in proportion to the heap, so ten
    // for any job keep the time per window the same), else the job would take its memory twice.
    const int trimEvery = std::max(trimWindows, total / 10);
    int read = 0;
    for (QDomElement e = element.firstChildElement(tag); !e.isNull() && !m_stopped;) {
        const QDomElement next = e.nextSiblingElement(tag);
        readWindow(e);
        // The window holds what it read: a long job's document goes as its windows come.
        element.removeChild(e);
        e = next;
        if (++read % trimEvery == 0)
            trimHeap();
        pace(parseShare + (1 - parseShare) * read / total);
    }
}

void JobReader::readWindow(const QDomElement &element)
{
    QString text;
    {
        QTextStream stream(&text);
        element.save(stream, 3);
    }

    auto *window = new Window;
    // Id, series (and so its supplier), options, frame count (at least 1) and notes.
    window->readJobAttributes(element);
    window->setJobName(m_jobName);
    window->setJobID(m_jobId);

    window->pushUndo(text);
    window->pullState();
    for (const QString &item : window->takeLeftOutItems())
        m_leftOut
            << QStringLiteral("Window %1, %2").arg(Messages::excerpt(window->windowID()), item);
    // The window did not take it (Window::rebuild).
    const QString size = element.attribute(QStringLiteral("fontSize"));
    double points = 0;
    if (!size.isEmpty() && !FigureCheck::readTextSize(size, &points))
        m_refused << QStringLiteral("Window %1, fontSize \"%2\"")
                         .arg(Messages::excerpt(window->windowID()), Messages::excerpt(size));
    window->setSceneRect(window->itemsBoundingRect().adjusted(-100, -100, 100, 100));

    m_windows.append(window);
    Q_EMIT windowRead(window);
}
