/*
 * Builds a drawing with the DXF classes, writes it to a temporary file, has a Python script read
 * that file, and compares the two views of it. The expected side comes from the section's own
 * group code lines, which a small parser turns into JSON of the same shape as the script's output,
 * so entities can be compared key by key and in order. The checks run from coarse to fine, since
 * comparing single values relies on a successful write, script run and JSON parse.
 */
#include "tests/support/TestMain.h"

#include "dxf/DXF_Item.h"
#include "dxf/DXF_Section.h"
#include "dxf/MvDxf.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>

#include <functional>

// Debian's interpreter: the first python3 on PATH may be another installation without
// Debian's modules.
static const char pythonProgram[] = "/usr/bin/python3";

namespace {

QJsonArray point(double x, double y, double z)
{
    return QJsonArray{x, y, z};
}

// What a reader should find, taken from the group codes the entities wrote, in the form the
// reading script prints.
QJsonArray entitiesFromLines(const QStringList &lines)
{
    QJsonArray entities;
    QJsonObject entity;
    QJsonArray vertices;
    // These carry over from one entity to the next; the writer gives a TEXT all six coordinates,
    // so each is overwritten before finish() reads it.
    double x = 0, y = 0, z = 0, ax = 0, ay = 0, az = 0;
    QString kind;
    // Stores the entity collected so far; called at each code 0 that opens a new one and once
    // after the loop. Kinds such as SECTION and ENDSEC fail both tests and add nothing.
    auto finish = [&]() {
        if (kind == QLatin1String("TEXT")) {
            entity.insert("insert", point(x, y, z));
            entity.insert("align", point(ax, ay, az));
        }
        if (kind == QLatin1String("POLYLINE") || kind == QLatin1String("TEXT"))
            entities.append(entity);
    };
    // The section's own framing is a code 0 / 2 pair before the first entity.
    for (int i = 0; i + 1 < lines.size(); i += 2) {
        bool ok = false;
        const int code = lines.at(i).trimmed().toInt(&ok);
        const QString value = lines.at(i + 1);
        // A code line that is no number means codes and values are out of step, so parsing stops.
        // The single string returned then fails the caller's size check, which expects 9 polylines
        // and 2 texts.
        if (!ok)
            return QJsonArray{QStringLiteral("bad code line %1: '%2'").arg(i).arg(lines.at(i))};
        if (code == 0) {
            // A VERTEX belongs to the open POLYLINE, so neither finish() nor a new entity is due
            // here. While kind is VERTEX, its layer and other codes are skipped and leave the
            // polyline's values alone.
            if (value == QLatin1String("VERTEX")) {
                kind = value;
                continue;
            }
            // SEQEND ends the vertex list. Switching kind back to POLYLINE lets the next finish()
            // store the entity.
            if (value == QLatin1String("SEQEND")) {
                entity.insert("vertices", vertices);
                kind = QStringLiteral("POLYLINE");
                continue;
            }
            finish();
            kind = value;
            entity = QJsonObject{{"type", value}};
            vertices = QJsonArray();
            continue;
        }
        const double number = value.toDouble();
        if (kind == QLatin1String("VERTEX")) {
            if (code == 10)
                vertices.append(QJsonArray{number});
            else if (code == 20 || code == 30) {
                // JSON arrays hold values, so the last vertex is copied out, extended and put
                // back: codes 10, 20, 30 with 10, -200, 0 grow it from [10] to [10,-200] to
                // [10,-200,0]. Code 10 has to come first, since last() needs an element.
                QJsonArray last = vertices.last().toArray();
                last.append(number);
                vertices.replace(vertices.size() - 1, last);
            }
            continue;
        }
        switch (code) {
        case 8:
            entity.insert("layer", value);
            break;
        case 70:
            if (kind == QLatin1String("POLYLINE"))
                entity.insert("closed", (value.toInt() & 1) != 0);
            break;
        case 1:
            entity.insert("text", value);
            break;
        case 7:
            entity.insert("style", value);
            break;
        case 10:
            x = number;
            break;
        case 20:
            y = number;
            break;
        case 30:
            z = number;
            break;
        case 11:
            ax = number;
            break;
        case 21:
            ay = number;
            break;
        case 31:
            az = number;
            break;
        case 40:
            entity.insert("height", number);
            break;
        case 72:
            entity.insert("halign", value.trimmed().toInt());
            break;
        default:
            break;
        }
    }
    finish();
    return entities;
}

} // namespace

class ReadBackTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void ezdxfReadsWhatWasWritten()
    {
        QVERIFY2(QFileInfo(pythonProgram).isExecutable(),
                 "/usr/bin/python3 is missing; install python3 and python3-ezdxf");

        MvDxf doc;
        DXF_Section *entities = doc.buildStandardDocument();
        QVERIFY(entities);
        int polylines = 0;
        int texts = 0;
        // Each build gets a new DXF_Item, because an item accepts one entity and refuses a second.
        auto add = [&](const std::function<bool(DXF_Item *)> &build) {
            return build(new DXF_Item(entities));
        };
        QVERIFY(add([](DXF_Item *i) { return i->rectangle(10, -200, 110, -20); }));
        ++polylines;
        // Type 2 yields a POLYLINE without vertices, so the script has to report an empty vertex
        // list for it too.
        for (int type : {0, 1, 2, 3, 4}) {
            QVERIFY(
                add([type](DXF_Item *i) { return i->ventSymbol(120, -400, 520, -210, type); }));
            ++polylines;
        }
        for (int type : {0, 1, 2}) {
            QVERIFY(
                add([type](DXF_Item *i) { return i->doorSymbol(-900.5, -2100, -10, 0, type); }));
            ++polylines;
        }
        QVERIFY(add([](DXF_Item *i) { return i->text(-450.25, -1050.75, "D1 left", 60); }));
        ++texts;
        QVERIFY(add([](DXF_Item *i) {
            return i->text(320, 305.5, QString::fromUtf8("Glas Ä 6mm"), 12.5);
        }));
        ++texts;

        const QString path = QDir::temp().filePath(QStringLiteral("readback.dxf"));
        QString error;
        QVERIFY2(doc.write(path, &error), qPrintable(error));

        QProcess python;
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.remove(QStringLiteral("PYTHONPATH"));
        env.remove(QStringLiteral("PYTHONHOME"));
        python.setProcessEnvironment(env);
        // -I: neither the environment nor the user's site directory may pick another ezdxf.
        python.start(pythonProgram,
                     {"-I", QStringLiteral(FRAMOR_TEST_SOURCE_DIR "/dxf/read_dxf.py"), path});
        // Fails when the interpreter could not be started as well as after two minutes;
        // errorString() tells which.
        QVERIFY2(python.waitForFinished(120000), qPrintable(python.errorString()));
        const QByteArray out = python.readAllStandardOutput();
        const QByteArray err = python.readAllStandardError();
        QVERIFY2(python.exitStatus() == QProcess::NormalExit && python.exitCode() == 0,
                 (QByteArray("reading script failed: ") + err).constData());

        QJsonParseError parseError;
        const QJsonObject read = QJsonDocument::fromJson(out, &parseError).object();
        QVERIFY2(parseError.error == QJsonParseError::NoError, out.constData());
        QCOMPARE(read.value("version").toString(), QStringLiteral("AC1009"));
        // A missing key gives -1 here, so a script that reports no audit count fails instead of
        // passing.
        QVERIFY2(read.value("auditErrors").toInt(-1) == 0,
                 QJsonDocument(read.value("auditMessages").toArray()).toJson().constData());

        const QJsonArray expected = entitiesFromLines(entities->toStringList());
        QCOMPARE(expected.size(), polylines + texts);
        for (const QJsonValue &value : expected) {
            const QJsonObject entity = value.toObject();
            QCOMPARE(entity.value("layer").toString(), QStringLiteral("0"));
            if (entity.value("type") == QLatin1String("POLYLINE")) {
                QCOMPARE(entity.value("closed").toBool(), true);
            } else {
                QCOMPARE(entity.value("halign").toInt(), 1);
                QCOMPARE(entity.value("align"), entity.value("insert"));
            }
        }

        const QJsonArray found = read.value("entities").toArray();
        QCOMPARE(found.size(), expected.size());
        for (int i = 0; i < expected.size(); ++i) {
            const QJsonObject want = expected.at(i).toObject();
            const QJsonObject got = found.at(i).toObject();
            // Goes through the expected keys, so additional keys in the script's output are
            // ignored, while a key it lacks reads as undefined and differs.
            for (auto it = want.begin(); it != want.end(); ++it) {
                QVERIFY2(got.value(it.key()) == it.value(),
                         qPrintable(QStringLiteral("entity %1 (%2), %3: wrote %4, read %5")
                                        .arg(i)
                                        .arg(want.value("type").toString(), it.key(),
                                             QJsonDocument(QJsonArray{it.value()})
                                                 .toJson(QJsonDocument::Compact),
                                             QJsonDocument(QJsonArray{got.value(it.key())})
                                                 .toJson(QJsonDocument::Compact))));
            }
        }
        // The loop above takes its text from the writer's lines; this check uses the literal, so a
        // character changed before those lines were made shows up too.
        QCOMPARE(found.last().toObject().value("text").toString(),
                 QString::fromUtf8("Glas Ä 6mm"));
    }
};

FRAMOR_TEST_MAIN(ReadBackTest)
#include "tst_readback.moc"
