/*
 * Gives benchmarks their common ground: timing of rival pieces of work, a private home, a job
 * server, and catalogues and elevations to work on. ServerRun registers the item kinds, counts
 * message boxes and starts the server, whose CA certificate becomes trusted through SSL_CERT_FILE.
 * An elevation is written as XML from a Details, given to a Window by pushUndo() and pullState(),
 * and then measured or glazed. loadGlassCatalogue() fills the Details that buildGlassElevation()
 * relies on.
 */
#include "bench/BenchSupport.h"

#include "app/ItemKinds.h"
#include "core/Messages.h"
#include "infills/Glass.h"
#include "members/GridLine.h"
#include "members/HMullion.h"
#include "scene/Material.h"
#include "scene/Window.h"
#include "server/JobServer.h"
#include "service/TrustedCertificates.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QSqlQuery>
#include <QXmlStreamWriter>

namespace Bench {

std::vector<double> interleavedBest(int runs, const std::vector<Side> &sides)
{
    const int n = int(sides.size());
    // Larger than any real time, so the first round replaces it.
    std::vector<double> best(sides.size(), 1e300);
    runs = std::max(runs, 5);
    for (int round = 0; round < runs; ++round) {
        for (int k = 0; k < n; ++k) {
            // Each round starts one side further on: three sides run as 0 1 2, then 1 2 0, then 2
            // 0 1. Warming up or a slow spell of the machine thus does not always fall on the same
            // side.
            const int i = (round + k) % n;
            const Side &side = sides[size_t(i)];
            if (side.prepare)
                side.prepare();
            double ms = 0;
            // A side with `timed` reports its own milliseconds; otherwise the clock runs around
            // work() alone, with prepare() and finish() left out.
            if (side.timed) {
                ms = side.timed();
            } else {
                QElapsedTimer timer;
                timer.start();
                side.work();
                ms = timer.nsecsElapsed() / 1e6;
            }
            best[size_t(i)] = std::min(best[size_t(i)], ms);
            if (side.finish)
                side.finish();
        }
    }
    return best;
}

bool loadCatalogue(const QString &fixture)
{
    QString error;
    if (!Material::open(&error)) {
        std::fprintf(stderr, "Material: %s\n", qPrintable(error));
        return false;
    }
    QFile file(QStringLiteral(FRAMOR_SOURCE_DIR "/tests/fixtures/") + fixture);
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "%s: %s\n", qPrintable(file.fileName()),
                     qPrintable(file.errorString()));
        return false;
    }
    const auto errors = Material::runScript(QString::fromUtf8(file.readAll()));
    if (!errors.isEmpty()) {
        // Only the first error is printed, though the script may have given more.
        std::fprintf(stderr, "catalogue line %d: %s\n", errors.first().line,
                     qPrintable(errors.first().error));
        return false;
    }
    return true;
}

void useHome(const QTemporaryDir &home, bool privateDirs)
{
    QList<const char *> names = {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_CACHE_HOME"};
    if (privateDirs)
        names.append({"XDG_RUNTIME_DIR", "TMPDIR"});
    for (const char *name : std::as_const(names)) {
        // Each variable gets a directory of its own below the temporary home, named like it in
        // lower case: HOME becomes "home".
        const QString path = home.filePath(QString::fromLatin1(name).toLower());
        QDir().mkpath(path);
        // XDG_RUNTIME_DIR has to be accessible to its owner alone.
        if (privateDirs)
            QFile::setPermissions(path, QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                            QFileDevice::ExeOwner);
        qputenv(name, QFile::encodeName(path));
    }
}

void countBoxes(int *boxes)
{
    // The handler keeps the pointer, so the counter must live as long as boxes can come. Answering
    // with the default lets a run go on without a user.
    Messages::setHandler([boxes](const Messages::Box &box) {
        std::fprintf(stderr, "box: %s / %s\n", qPrintable(box.title), qPrintable(box.text));
        ++*boxes;
        return Messages::defaultAnswer(box);
    });
}

bool startServer(JobServer &server, const QString &session)
{
    server.addSession(session);
    QString error;
    if (!server.start(0, &error)) {
        std::fprintf(stderr, "jobserver: %s\n", qPrintable(error));
        return false;
    }
    // Set before the next call, which reads the variable to learn what to trust.
    qputenv("SSL_CERT_FILE", QFile::encodeName(server.caCertificatePath()));
    addEnvironmentCaCertificates();
    return true;
}

bool waitFor(const std::function<bool()> &done, int ms)
{
    const QDeadlineTimer deadline(ms);
    while (!done() && !deadline.hasExpired())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    // Asked once more, so a condition met during the last slice of events counts even though the
    // time is up.
    return done();
}

ServerRun::ServerRun(int &argc, char **argv, const QString &session, bool privateDirs)
    : m_home(privateDirs)
    , m_app(argc, argv)
    , server(filePath(QStringLiteral("server")))
    , m_session(session)
{
    registerProgramItemKinds();
    countBoxes(&boxes);
    m_started = startServer(server, session);
}

QString ServerRun::writeBootstrap(const QString &reference) const
{
    const QString path = filePath(QStringLiteral("bootstrap.xml"));
    QFile file(path);
    // An empty path tells the caller that the file could not be written.
    if (!file.open(QIODevice::WriteOnly))
        return QString();
    file.write("<b><host>" + server.hostText().toUtf8() + "</host><encryptionCode>" +
               m_session.toUtf8() + "</encryptionCode><reference>" + reference.toUtf8() +
               "</reference></b>");
    return path;
}

namespace {

// One frame member before it is written. `lower` and `upper` name the members at its ends; an
// empty name leaves the element out, as for the jambs.
struct Member
{
    QString tag;
    QString name;
    QString type;
    QString detail;
    double x, y, w, h;
    QString lower;
    QString upper;
};

void writeMember(QXmlStreamWriter &xml, const Member &m)
{
    xml.writeStartElement(QStringLiteral("ITEM"));
    xml.writeStartElement(m.tag);
    if (!m.upper.isEmpty())
        xml.writeTextElement(QStringLiteral("UpperEnd"), m.upper);
    if (!m.lower.isEmpty())
        xml.writeTextElement(QStringLiteral("LowerEnd"), m.lower);
    xml.writeTextElement(QStringLiteral("objectName"), m.name);
    xml.writeTextElement(QStringLiteral("componenttype"), m.type);
    xml.writeTextElement(QStringLiteral("detail"), m.detail);
    xml.writeTextElement(QStringLiteral("lock"), QStringLiteral("false"));
    xml.writeStartElement(QStringLiteral("Position"));
    xml.writeAttribute(QStringLiteral("X"), QString::number(m.x));
    xml.writeAttribute(QStringLiteral("Y"), QString::number(m.y));
    xml.writeAttribute(QStringLiteral("H"), QString::number(m.h));
    xml.writeAttribute(QStringLiteral("W"), QString::number(m.w));
    xml.writeEndElement();
    xml.writeTextElement(QStringLiteral("componentType"), m.type);
    xml.writeEndElement();
    xml.writeEndElement();
}

} // namespace

QString elevationXml(int bays, int *members, const Details &d)
{
    const double bay = 1000;
    // Verticals 50 wide stand at every multiple of 1000, with one more of them than bays: three
    // bays have them at 0, 1000, 2000 and 3000, so the width is 3050.
    const double width = bays * bay + 50;
    const double height = 3000;
    QString text;
    QXmlStreamWriter xml(&text);
    xml.setAutoFormatting(true);
    xml.writeStartElement(QStringLiteral("Window"));
    xml.writeAttribute(QStringLiteral("SeriesName"), d.series);
    xml.writeAttribute(QStringLiteral("Metric"), QStringLiteral("Yes"));
    QList<Member> list;
    list.append({"VMullion", "JambL", "Jamb", d.jamb, 0, 0, 50, height, {}, {}});
    list.append({"VMullion", "JambR", "Jamb", d.jamb, width - 50, 0, 50, height, {}, {}});
    list.append({"HMullion", "Head", "Head", d.head, 50, 0, width - 100, 50, "JambL", "JambR"});
    list.append(
        {"HMullion", "Sill", "Sill", d.sill, 50, height - 50, width - 100, 50, "JambL", "JambR"});
    // Only the verticals between bays, so a single bay has none. They fit between head and sill,
    // hence 100 less than the full height.
    for (int i = 1; i < bays; ++i)
        list.append({"VMullion", QStringLiteral("VM%1").arg(i), "VMullion", d.mullion, i * bay, 50,
                     50, height - 100, "Head", "Sill"});
    for (int i = 0; i < bays; ++i) {
        // Bay i lies between VMi and VMi+1, with the jambs standing in at the two ends: for three
        // bays JambL to VM1, VM1 to VM2, VM2 to JambR.
        const QString lower = i == 0 ? QStringLiteral("JambL") : QStringLiteral("VM%1").arg(i);
        const QString upper =
            i == bays - 1 ? QStringLiteral("JambR") : QStringLiteral("VM%1").arg(i + 1);
        // The clear opening between two verticals: bay 1 of three runs from 1050 to 2000, so its
        // transom is 950 long.
        const double left = i == 0 ? 50 : i * bay + 50;
        const double right = i == bays - 1 ? width - 50 : (i + 1) * bay;
        // Staggered heights, so no two transoms line up.
        list.append({"HMullion", QStringLiteral("TR%1").arg(i), "HMullion", d.transom, left,
                     d.staggered ? 1000.0 + (i % 7) * 100 : 1475.0, right - left, 50, lower,
                     upper});
    }
    for (const Member &m : list)
        writeMember(xml, m);
    xml.writeEndElement();
    // Always 2 * bays + 3: two jambs, head, sill, bays - 1 mullions and a transom for each bay.
    // Three bays make 9.
    if (members)
        *members = list.size();
    return text;
}

bool loadMemberCatalogue()
{
    registerProgramItemKinds();
    return loadCatalogue(QStringLiteral("members.sql"));
}

bool loadGlassCatalogue(Details *details)
{
    registerProgramItemKinds();
    // On failure `details` is left as it was.
    if (!loadCatalogue(QStringLiteral("glass.sql")))
        return false;
    // Panes over a transom shorten its profile through the same connection set as the sill's.
    QSqlQuery(materialDatabase())
        .exec(QStringLiteral("insert into attributeconnections values ('SUP', 'G100', 'Glass', "
                             "'HMullion', 'Down', 1, 'GL-SILL', 7)"));
    details->series = QStringLiteral("G100");
    details->jamb = QStringLiteral("J-400");
    details->head = QStringLiteral("H-200");
    details->sill = QStringLiteral("S-300");
    details->mullion = QStringLiteral("V-100");
    details->transom = QStringLiteral("T-100");
    // Puts each transom at 1475, which the fixed pane heights in buildGlassElevation() count on.
    details->staggered = false;
    return true;
}

std::unique_ptr<Window> measuredElevation(const QString &xml, QList<HMullion *> *transoms)
{
    auto window = std::make_unique<Window>();
    window->pushUndo(xml);
    window->pullState();
    for (QGraphicsItem *item : window->items()) {
        if (auto *member = dynamic_cast<Mullion *>(item)) {
            member->createMeasurement();
            // The cast relies on the naming in elevationXml(), where only horizontal members begin
            // with "TR"; other XML passed in must keep to it.
            if (transoms && member->objectName().startsWith(QLatin1String("TR")))
                transoms->append(static_cast<HMullion *>(member));
        }
    }
    // items() follows the stacking order, so the transoms are put in order from left to right.
    if (transoms)
        std::sort(transoms->begin(), transoms->end(),
                  [](HMullion *a, HMullion *b) { return a->left() < b->left(); });
    window->restackMeasurements();
    return window;
}

GlassElevation buildGlassElevation(Window &window, int bays, const Details &details)
{
    GlassElevation built;
    window.setSeriesName(details.series);
    window.pushUndo(elevationXml(bays, nullptr, details));
    window.pullState();
    // Gathered before the glazing, so `members` holds the frame without the panes.
    for (QGraphicsItem *item : window.items()) {
        if (auto *frameItem = dynamic_cast<FrameItem *>(item))
            built.members.append(frameItem);
    }
    for (int bay = 0; bay < bays; ++bay) {
        // The middle of the bay's opening: bay 0 is clear from 50 to 1000, which gives 525.
        const qreal x = bay * 1000.0 + 525;
        // One point below and one above the transom's band from 1475 to 1525, so each bay is tried
        // for two panes.
        for (qreal y : {750.0, 2237.5}) {
            // An opening that yields no pane is passed over, so `panes` can hold fewer than two
            // for each bay.
            if (Glass *pane = Glass::createInOpening(&window, QStringLiteral("Glass"),
                                                     QStringLiteral("GL1"), QPointF(x, y)))
                built.panes.append(pane);
        }
    }
    return built;
}

} // namespace Bench
