#include "app/WindowSet.h"
#include "service/CatalogueList.h"
#include "service/Gzip.h"
#include "service/Job.h"
#include "service/JobEncoder.h"
#include "service/JobReader.h"
#include "service/JobWriter.h"
#include "core/XmlText.h"
#include "scene/ElevationView.h"
#include "scene/FrameItem.h"
#include "scene/Material.h"
#include "scene/Window.h"
#include "tests/support/Catalogue.h"
#include "tests/support/TestMain.h"

#include <QTabWidget>

#include <memory>

// The job file and the windows' snapshots of the sample job and the fixture job, written as the
// program writes them, against the text written before the writer was replaced
// (tests/fixtures/written/): every byte the same.
namespace {

const QString sourceDir = QStringLiteral(FRAMOR_TEST_SOURCE_DIR "/..");

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool loadCatalogue(const QString &path, QString *error)
{
    if (path.startsWith(QLatin1String("fixture:")))
        return FramorTest::loadFixtureCatalogue(path.mid(8), error);
    Material::close();
    if (!Material::open(error))
        return false;
    const QList<Material::LineError> errors =
        Material::runScript(decodeServerText(readFile(sourceDir + path)));
    if (!errors.isEmpty())
        *error = errors.first().error;
    return errors.isEmpty();
}

// Line by line, so that a failure names the first line that differs.
void compareLines(const QByteArray &actual, const QByteArray &expected)
{
    const QList<QByteArray> a = actual.split('\n');
    const QList<QByteArray> e = expected.split('\n');
    for (int i = 0; i < std::min(a.size(), e.size()); ++i) {
        if (a.at(i) != e.at(i))
            QFAIL(
                qPrintable(QStringLiteral("line %1:\n  %2\nwas\n  %3")
                               .arg(i + 1)
                               .arg(QString::fromLatin1(a.at(i)), QString::fromLatin1(e.at(i)))));
    }
    QCOMPARE(a.size(), e.size());
}

} // namespace

class WrittenXmlTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void sameAsBefore_data()
    {
        QTest::addColumn<QString>("job");
        QTest::addColumn<QString>("catalogue");
        QTest::addColumn<QString>("written");
        QTest::newRow("sample job") << "/server/sample/jobs/1001.xml"
                                    << "/server/sample/catalogs/NorthlineSF200.sql"
                                    << "sample-1001";
        QTest::newRow("fixture job") << "/tests/fixtures/job.xml"
                                     << "fixture:members.sql"
                                     << "fixture-job";
    }

    void sameAsBefore()
    {
        QFETCH(QString, job);
        QFETCH(QString, catalogue);
        QFETCH(QString, written);
        // Measurements made on reading take generated names: the same ones on every run.
        quint32 draw = 0;
        FrameItem::setRandomSource([&draw] { return draw++ * 7919u; });
        QString error;
        QVERIFY2(loadCatalogue(catalogue, &error), qPrintable(error));
        Job *current = replaceCurrentJob();
        WindowSet tabs;
        JobReader reader;
        QVERIFY2(tabs.readJob(reader, readFile(sourceDir + job), current),
                 qPrintable(reader.errorString()));
        QList<Window *> windows;
        for (int i = 0; i < tabs.count(); ++i)
            windows << tabs.view(i)->window();
        QVERIFY(!windows.isEmpty());

        const QString before = QStringLiteral(FRAMOR_FIXTURES_DIR "/written/") + written;
        const QByteArray file = readFile(before + QStringLiteral(".xml"));
        compareLines(JobWriter::toBytes(JobWriter::toXml(*current, windows)), file);
        // As the save sends it: a piece after every window, encoded while the rest is written.
        JobEncoder encoder;
        const auto add = [&encoder](QString piece) { encoder.add(std::move(piece)); };
        JobWriter::write(*current, windows, add, 1);
        compareLines(encoder.text(), file);
        QCOMPARE(encoder.gzip(), gzipCompress(file));
        // The snapshots that undo, the recovery file and window copies take.
        QByteArray snapshots;
        for (Window *window : windows)
            snapshots += toLatin1WithCharRefs(window->toXml());
        compareLines(snapshots, readFile(before + QStringLiteral("-windows.xml")));
        clearCurrentJob();
    }

    void cleanup() { FrameItem::setRandomSource({}); }

    void cleanupTestCase()
    {
        clearCurrentJob();
        Material::close();
    }
};

FRAMOR_TEST_MAIN(WrittenXmlTest)
#include "tst_writtenxml.moc"
