/*
 * Tests a door through its XML, undo steps, dialogs, context menu and DXF drawing. Apart from the
 * DXF test, which places free doors by XML, the tests use the door of a DoorFixture. State is
 * mostly compared as the window's whole XML text, so an undo has to restore more than the one
 * value changed. Dialog answers are queued before the call that opens the dialog, and rebuilt
 * windows are searched by item name because their doors are new objects.
 */
#include "tests/infills/DoorFixture.h"
#include "tests/support/Catalogue.h"
#include "tests/support/DialogAnswer.h"
#include "tests/support/DxfReader.h"
#include "tests/support/MessageRecorder.h"
#include "tests/support/Rebuild.h"
#include "tests/support/TestMain.h"

#include "scene/ItemFactory.h"

#include <QAbstractButton>
#include <QDomDocument>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMenu>
#include <QRadioButton>
#include <QSlider>
#include <QUndoStack>

#include <memory>

using FramorTest::DialogAnswer;
using Fields = QMap<QString, QString>;

namespace {

// Gives null both when no item has the name and when the item is not a door.
Door *doorNamed(Window *window, const QString &name)
{
    return qobject_cast<Door *>(window->findItem(name));
}

QStringList entries(QMenu *menu)
{
    QStringList texts;
    for (QAction *action : menu->actions())
        texts << action->text();
    return texts;
}

// Finds the submenu by its title, so the check does not depend on its place in the menu; null when
// there is none.
QMenu *styleMenu(QMenu *menu)
{
    for (QAction *action : menu->actions()) {
        if (action->menu() && action->text() == QLatin1String("Door Style"))
            return action->menu();
    }
    return nullptr;
}

// A door with no neighbours, where its XML Position puts it.
Door *freeDoor(Window *window, const QString &name, QRectF at, const QString &hinge,
               const QString &detail)
{
    // The door is described as it would be in a window's XML and made by the item factory, so no
    // neighbours are needed to size it. The result is null if the factory makes anything but a
    // door.
    QDomDocument document;
    QDomElement element = document.createElement("Door");
    const auto text = [&](const char *tag, const QString &value) {
        QDomElement e = document.createElement(tag);
        e.appendChild(document.createTextNode(value));
        element.appendChild(e);
    };
    text("objectName", name);
    text("Hinge", hinge);
    text("SwingDir", "Open In");
    text("DoorType", "Generic");
    text("DoubleDoorSize", "0");
    text("detail", detail);
    QDomElement position = document.createElement("Position");
    position.setAttribute("X", at.x());
    position.setAttribute("Y", at.y());
    position.setAttribute("W", at.width());
    position.setAttribute("H", at.height());
    element.appendChild(position);
    return qobject_cast<Door *>(ItemFactory::createItem(window, element));
}

} // namespace

class DoorTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // Runs before each row as well, which undoes changes to the catalogue such as the dropped
    // DoorTypes table in menu().
    void init()
    {
        QString error;
        QVERIFY2(FramorTest::loadFixtureCatalogue(QStringLiteral("doors.sql"), &error),
                 qPrintable(error));
    }

    // --- XML ---------------------------------------------------------------------------------

    void xmlRoundTrip()
    {
        DoorFixture f;
        // The width has five decimals on purpose: both the written text and the value read back
        // must keep all of them.
        f.setFields({{"Hinge", "Right"},
                     {"SwingDir", "Open In"},
                     {"DoorType", "Narrow Stile"},
                     {"DoubleDoorSize", "457.99375"}});
        QCOMPARE(f.door->doubleDoorSize(), 457.99375);
        const QString xml = f.window.toXml();
        QVERIFY(xml.contains("<Hinge>Right</Hinge>"));
        QVERIFY(xml.contains("<DoubleDoorSize>457.99375</DoubleDoorSize>"));
        std::unique_ptr<Window> copy = FramorTest::rebuildWindow(xml);
        Door *door = doorNamed(copy.get(), "D");
        QVERIFY(door);
        // The hinge texts Left, Right and Double stand for 0, 1 and 2, and the swings Open In and
        // Open Out for 0 and 1.
        QCOMPARE(door->hinge(), 1);
        QCOMPARE(door->swingDir(), 0);
        QCOMPARE(door->doorType(), QString("Narrow Stile"));
        QCOMPARE(door->doubleDoorSize(), 457.99375);
        QCOMPARE(door->componentType(), QString("Door"));
        QVERIFY(door->hasDoorOpening());
        // The rebuilt door has found its neighbours again, since this width comes from the
        // opening.
        QCOMPARE(door->width(), 900.0);
        // Loaded members add their measurements; from then on the text is stable.
        const QString loaded = copy->toXml();
        // Cuts out the text between the door's tags. The rest of the window is left aside, because
        // loading adds to the other members.
        QCOMPARE(loaded.section("<Door>", 1).section("</Door>", 0, 0),
                 xml.section("<Door>", 1).section("</Door>", 0, 0));
        QCOMPARE(FramorTest::rebuildWindow(loaded)->toXml(), loaded);
    }

    void xmlReadings_data()
    {
        // The first column holds only the texts that are replaced. An empty map leaves the new
        // door's own values: hinge 2, swing 1, style Generic and size 0.
        QTest::addColumn<Fields>("fields");
        QTest::addColumn<int>("hinge");
        QTest::addColumn<int>("swing");
        QTest::addColumn<QString>("type");
        QTest::addColumn<double>("size");
        QTest::addColumn<QStringList>("written"); // Hinge, SwingDir, DoubleDoorSize
        QTest::newRow("a new door's values")
            << Fields{} << 2 << 1 << "Generic" << 0.0 << QStringList{"Double", "Open Out", "0"};
        // Hinge and swing match exactly, case included. Any other text gives -1, which is written
        // as an empty text and so reads back as -1 again.
        QTest::newRow("hinge in lower case is left open")
            << Fields{{"Hinge", "left"}} << -1 << 1 << "Generic" << 0.0
            << QStringList{"", "Open Out", "0"};
        QTest::newRow("empty hinge and unknown swing")
            << Fields{{"Hinge", ""}, {"SwingDir", "Sliding"}} << -1 << -1 << "Generic" << 0.0
            << QStringList{"", "", "0"};
        QTest::newRow("left, open in, a style, a width")
            << Fields{{"Hinge", "Left"},
                      {"SwingDir", "Open In"},
                      {"DoorType", "Door"},
                      {"DoubleDoorSize", "0.1"}}
            << 0 << 0 << "Door" << 0.1 << QStringList{"Left", "Open In", "0.1"};
        QTest::newRow("a width that is no number")
            << Fields{{"DoubleDoorSize", "wide"}} << 2 << 1 << "Generic" << 0.0
            << QStringList{"Double", "Open Out", "0"};
    }
    void xmlReadings()
    {
        QFETCH(Fields, fields);
        QFETCH(int, hinge);
        QFETCH(int, swing);
        QFETCH(QString, type);
        QFETCH(double, size);
        QFETCH(QStringList, written);
        DoorFixture f;
        f.setFields(fields);
        QCOMPARE(f.door->hinge(), hinge);
        QCOMPARE(f.door->swingDir(), swing);
        QCOMPARE(f.door->doorType(), type);
        QCOMPARE(f.door->doubleDoorSize(), size);

        QDomDocument document;
        // With no fields to replace, the element holds exactly what the door writes for itself.
        const QDomElement element = doorElement(f.door, document, {});
        const QStringList tags{"Hinge", "SwingDir", "DoubleDoorSize"};
        QStringList texts;
        for (const QString &tag : tags)
            texts << element.firstChildElement(tag).text();
        QCOMPARE(texts, written);
        // The door's own elements come first, then the pane's.
        QCOMPARE(element.firstChildElement().tagName(), QString("Hinge"));
        QCOMPARE(element.firstChildElement("DoorType").nextSiblingElement().tagName(),
                 QString("DoubleDoorSize"));
        QCOMPARE(element.firstChildElement("DoubleDoorSize").nextSiblingElement().tagName(),
                 QString("detail"));

        // What is written reads back as the same values.
        std::unique_ptr<Window> copy = FramorTest::rebuildWindow(f.window.toXml());
        Door *door = doorNamed(copy.get(), "D");
        QVERIFY(door);
        QCOMPARE(door->hinge(), hinge);
        QCOMPARE(door->swingDir(), swing);
        QCOMPARE(door->doubleDoorSize(), size);
    }

    // --- undo --------------------------------------------------------------------------------

    void undoOfChanges_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("accept");
        QTest::addColumn<int>("commands");
        QTest::addColumn<int>("hinge");
        QTest::addColumn<double>("size");
        QTest::addColumn<QString>("type");
        // The expected values are those after the change; a cancelled dialog keeps hinge 2 and
        // size 0 and must push no command.
        QTest::newRow("style") << "setType" << true << 1 << 2 << 0.0 << "Narrow Stile";
        QTest::newRow("properties") << "settings" << true << 1 << 1 << 0.0 << "Generic";
        QTest::newRow("properties cancelled") << "settings" << false << 0 << 2 << 0.0 << "Generic";
        QTest::newRow("leaf division") << "setDSize" << true << 1 << 2 << 300.0 << "Generic";
        QTest::newRow("leaf division cancelled")
            << "setDSize" << false << 0 << 2 << 0.0 << "Generic";
    }
    void undoOfChanges()
    {
        QFETCH(QString, change);
        QFETCH(bool, accept);
        QFETCH(int, commands);
        QFETCH(int, hinge);
        QFETCH(double, size);
        QFETCH(QString, type);
        DoorFixture f;
        const QString before = f.window.toXml();
        DialogAnswer dialogs;
        // Queued before the change because the dialogs block until they are answered. One answer
        // serves both dialogs and tells them apart by the widgets it finds; setType() is given its
        // choice directly.
        dialogs.queue([accept](QDialog *dialog) {
            if (!accept)
                return int(QDialog::Rejected);
            if (auto *right = dialog->findChild<QRadioButton *>("rightHinge"))
                right->click();
            if (auto *slider = dialog->findChild<QSlider *>("horizontalSlider")) {
                // Confirms through the dialog's own button, so that its code takes over the slider
                // value, and hands back the result the dialog set.
                slider->setValue(300);
                dialog->findChild<QAbstractButton *>("ok_btn")->click();
                return dialog->result();
            }
            return int(QDialog::Accepted);
        });
        if (change == "setType") {
            // Only the text of the action matters here: it names the style, as an entry of the
            // Door Style menu would.
            QAction action("Narrow Stile");
            f.door->setType(&action);
        } else if (change == "settings") {
            f.door->settings();
        } else {
            f.door->setDSize();
        }
        QCOMPARE(f.door->hinge(), hinge);
        QCOMPARE(f.door->doubleDoorSize(), size);
        QCOMPARE(f.door->doorType(), type);
        QCOMPARE(f.window.undoStack()->count(), commands);
        // After a cancel nothing may have changed, and there is no command left to undo.
        if (!commands) {
            QCOMPARE(f.window.toXml(), before);
            return;
        }
        const QString after = f.window.toXml();
        // If the change did not show in the XML, the undo and redo comparisons below would pass
        // without proving anything.
        QVERIFY(after != before);
        f.window.undoStack()->undo();
        QCOMPARE(f.window.toXml(), before);
        f.window.undoStack()->redo();
        QCOMPARE(f.window.toXml(), after);
    }

    void deletedAndUndone()
    {
        DoorFixture f;
        const QString before = f.window.toXml();
        // The name is copied while the door still exists. The deferred deletion below destroys it,
        // so f.door must not be used from then on and the restored door is looked up by name.
        const QString name = f.door->objectName();
        f.door->deleteIt();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(!f.window.findItem(name));
        f.window.undoStack()->undo();
        auto *back = qobject_cast<Door *>(f.window.findItem(name));
        QVERIFY(back);
        QCOMPARE(f.window.toXml(), before);
        // Back in its opening, it marks none of its own members as overlapping.
        for (FrameItem *member : QList<FrameItem *>{f.jambL, f.jambR, f.head})
            QVERIFY2(!member->collisions(), qPrintable(member->objectName()));
        QVERIFY(!back->collisions());
    }

    void propertiesPreCheck_data()
    {
        QTest::addColumn<QString>("hinge");
        QTest::addColumn<QString>("swing");
        QTest::addColumn<QString>("hingeButton");
        QTest::addColumn<QString>("swingButton");
        QTest::newRow("double, out") << "Double"
                                     << "Open Out"
                                     << "DoubleHinge"
                                     << "openout";
        QTest::newRow("right, in") << "Right"
                                   << "Open In"
                                   << "rightHinge"
                                   << "openin";
        // Texts the door can't read leave hinge and swing at -1, and the dialog then falls back to
        // these two buttons.
        QTest::newRow("unknown: left, default swing") << "x"
                                                      << "x"
                                                      << "leftHinge"
                                                      << "openout";
    }
    void propertiesPreCheck()
    {
        QFETCH(QString, hinge);
        QFETCH(QString, swing);
        QFETCH(QString, hingeButton);
        QFETCH(QString, swingButton);
        DoorFixture f;
        f.setFields({{"Hinge", hinge}, {"SwingDir", swing}});
        QStringList checked;
        // Notes the checked buttons as the dialog opens and accepts it unchanged.
        DialogAnswer dialogs({[&checked](QDialog *dialog) {
            for (QRadioButton *button : dialog->findChildren<QRadioButton *>()) {
                if (button->isChecked())
                    checked << button->objectName();
            }
            return int(QDialog::Accepted);
        }});
        f.door->settings();
        checked.sort();
        // One button is checked for each of three choices: single door, hinge side and swing. Both
        // lists are sorted because the order of the dialog's children doesn't matter.
        QStringList expected{"singledoor", hingeButton, swingButton};
        expected.sort();
        QCOMPARE(checked, expected);
    }

    // --- menu --------------------------------------------------------------------------------

    void menu_data()
    {
        QTest::addColumn<QString>("hinge");
        QTest::addColumn<QString>("sql");
        QTest::addColumn<QStringList>("entries");
        QTest::addColumn<QStringList>("styles");
        // The last "Generic" is there whatever the catalogue says: with the DoorTypes table
        // dropped it is the only entry left.
        const QStringList all{"Door", "Generic", "Narrow Stile", "Generic"};
        QTest::newRow("double door") << "Double" << QString()
                                     << QStringList{"Door Style", "Set DoubleDoor size",
                                                    "Properties", "Delete", "Show Parts"}
                                     << all;
        QTest::newRow("single door")
            << "Left" << QString()
            << QStringList{"Door Style", "Properties", "Delete", "Show Parts"} << all;
        QTest::newRow("no door styles")
            << "Right"
            << "drop table DoorTypes"
            << QStringList{"Door Style", "Properties", "Delete", "Show Parts"}
            << QStringList{"Generic"};
    }
    void menu()
    {
        QFETCH(QString, hinge);
        QFETCH(QString, sql);
        QFETCH(QStringList, entries);
        QFETCH(QStringList, styles);
        DoorFixture f;
        f.setFields({{"Hinge", hinge}});
        // The table goes after the door is made but before its menu is built, so it is the menu
        // that has to cope with its absence.
        if (!sql.isEmpty())
            QVERIFY(FramorTest::execMaterial(sql));
        QMenu *menu = f.door->buildContextMenu();
        QCOMPARE(::entries(menu), entries);
        QMenu *sub = styleMenu(menu);
        QVERIFY(sub);
        QCOMPARE(::entries(sub), styles);
        // Opened again, the menu is built anew, not added to.
        menu = f.door->buildContextMenu();
        QCOMPARE(::entries(menu), entries);
        QCOMPARE(::entries(styleMenu(menu)), styles);

        // A style picked from the menu is the door's, one undo step; the one it has is none.
        const QString before = f.door->doorType();
        // The first entry is "Door" when the table exists, a change from "Generic" and so one
        // command. Without the table it is "Generic", which the door already has, and the undo
        // stack stays empty.
        styleMenu(menu)->actions().first()->trigger();
        QCOMPARE(f.door->doorType(), styles.first());
        const bool changed = styles.first() != before;
        QCOMPARE(f.window.undoStack()->count(), changed ? 1 : 0);
        if (changed) {
            f.window.undoStack()->undo();
            QCOMPARE(f.door->doorType(), before);
        }
        styleMenu(menu)->actions().last()->trigger();
        QCOMPARE(f.door->doorType(), styles.last());
    }

    // --- DXF ---------------------------------------------------------------------------------

    void dxf()
    {
        Window window;
        window.setMetric(true);
        struct Case
        {
            const char *hinge;
            QRectF rect;
            int vertices;
            double meetX; // where the swing lines meet (double: the division)
        };
        // The doors stand 100 apart (0 to 900, 1000 to 1900, 2000 to 3800), so an entity's x tells
        // which door it belongs to. A left hinge meets at the left edge and a right one at the
        // right edge. The pair divides in the middle, as its size is 0: 2000 + 1800 / 2 = 2900.
        const Case cases[] = {{"Left", QRectF(0, 0, 900, 2100), 8, 0},
                              {"Right", QRectF(1000, 0, 900, 2100), 8, 1900},
                              {"Double", QRectF(2000, 0, 1800, 2100), 11, 2900}};
        for (const Case &c : cases)
            QVERIFY(freeDoor(&window, c.hinge, c.rect, c.hinge, "D-1"));
        const QString path = QDir::temp().filePath("doors.dxf");
        QVERIFY(window.exportDxf(path));

        const FramorTest::DxfReading reading = FramorTest::runDxfReader(path);
        QVERIFY2(reading.finished, qPrintable(reading.processError));
        QVERIFY2(reading.exitedCleanly, reading.standardError.constData());
        const QJsonObject &read = reading.read;
        // The default of -1 makes a missing count fail instead of passing as 0.
        QCOMPARE(read.value("auditErrors").toInt(-1), 0);
        const QJsonArray entities = read.value("entities").toArray();
        // Four entities per door: one polyline for the symbol and three texts.
        QCOMPARE(entities.size(), 3 * 4);

        for (const Case &c : cases) {
            const double left = c.rect.left();
            const double right = c.rect.right();
            // The small tolerance takes up rounding on the edges and is far below the gap between
            // the doors.
            const auto inside = [&](double x) { return x >= left - 1e-9 && x <= right + 1e-9; };
            int symbols = 0;
            QList<QJsonObject> texts;
            for (const QJsonValue &value : entities) {
                const QJsonObject entity = value.toObject();
                if (entity.value("type") == "POLYLINE") {
                    const QJsonArray vertices = entity.value("vertices").toArray();
                    if (!inside(vertices.first().toArray().at(0).toDouble()) ||
                        !inside(vertices.last().toArray().at(0).toDouble()))
                        continue;
                    ++symbols;
                    QVERIFY(entity.value("closed").toBool());
                    QCOMPARE(vertices.size(), c.vertices);
                    // The swing lines meet half-way up at meetX (a pair: its lines end on the
                    // division line there).
                    const QJsonArray meet{c.meetX, -1050.0, 0.0};
                    // Heights are negative because y points up in DXF and down in the window: the
                    // foot of a 2100 high door is at -2100 and its middle at -1050.
                    const QJsonArray divisionFoot{c.meetX, -2100.0, 0.0};
                    QVERIFY2(vertices.contains(c.vertices == 11 ? divisionFoot : meet),
                             QJsonDocument(vertices).toJson(QJsonDocument::Compact).constData());
                    if (c.vertices == 8) {
                        // The same point mirrored to the opposite edge. For the left door that is
                        // 0 + 900 - 0 = 900, for the right one 1000 + 1900 - 1900 = 1000; finding
                        // it would mean a swing drawn the wrong way round.
                        const QJsonArray other{left + right - c.meetX, -1050.0, 0.0};
                        QVERIFY(!vertices.contains(other));
                    }
                } else if (entity.value("type") == "TEXT" &&
                           inside(entity.value("insert").toArray().at(0).toDouble())) {
                    texts << entity;
                }
            }
            QCOMPARE(symbols, 1);
            QCOMPARE(texts.size(), 3);
            // The text height is a quarter of the width: 900 / 3 * 0.75 = 225. The lines step down
            // by 225 + 5, giving y -1050, -1280 and -1510; for the pair the height is 450 and the
            // step 455.
            const double u = c.rect.width() / 3 * 0.75;
            const QStringList expected{"D-1", "Open In", "Generic"};
            for (int i = 0; i < 3; ++i) {
                QCOMPARE(texts.at(i).value("text").toString(), expected.at(i));
                QCOMPARE(texts.at(i).value("height").toDouble(), u);
                QCOMPARE(texts.at(i).value("align").toArray(),
                         (QJsonArray{left + c.rect.width() / 2, -1050 - i * (u + 5), 0.0}));
            }
        }
    }
};

FRAMOR_TEST_MAIN(DoorTest)
#include "tst_door.moc"
