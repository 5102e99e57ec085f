#include "tests/members/ArrangeFixture.h"
#include "tests/members/EditCatalogue.h"
#include "tests/members/UserSteps.h"
#include "tests/support/SampleData.h"
#include "tests/support/SampleJob.h"
#include "tests/support/TestMain.h"
#include "tests/support/WindowProbe.h"

#include "scene/Measurement.h"

#include <QAction>
#include <QDomDocument>
#include <QUndoStack>

using FramorTest::named;

// A change of part type is whole: what is joined to the member, the panes beside it and the
// measurements follow it at once, and the member's attributes are its detail's.
namespace {

// The ATTRIBUTES of the member's ITEM element in the window's text, a "name=value" each.
QStringList writtenAttributes(Window *window, const QString &name)
{
    QDomDocument document;
    document.setContent(window->toXml());
    const QDomNodeList items = document.elementsByTagName(QStringLiteral("ITEM"));
    for (int i = 0; i < items.size(); ++i) {
        const QDomElement kind = items.at(i).firstChildElement();
        if (kind.firstChildElement(QStringLiteral("objectName")).text() != name)
            continue;
        QStringList attributes;
        const QDomElement list = kind.firstChildElement(QStringLiteral("ATTRIBUTES"));
        for (QDomElement a = list.firstChildElement(); !a.isNull(); a = a.nextSiblingElement())
            attributes << a.tagName() + QLatin1Char('=') + a.text();
        return attributes;
    }
    return {};
}

void checkReadBack(Window *window, const char *moment)
{
    const FramorTest::Fault fault = FramorTest::checkWindow(window);
    QVERIFY2(!fault, qPrintable(FramorTest::described(fault, QLatin1String(moment))));
}

const QString ribbonMullion = QStringLiteral("VMullion262793"); // NL-VMUL

} // namespace

class PartTypeTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The left jamb made 60 mm wide instead of 50: head and sill start at its new edge, the
    // pane beside it fills the narrower opening, the frame's inner width reads 1840.0; Undo
    // gives the 50 mm jamb back with everything beside it.
    void widerJamb()
    {
        QString error;
        QVERIFY2(loadEditCatalogue(&error), qPrintable(error));
        ArrangeFixture f;
        Window *w = f.window();
        const QString before = w->toXml();
        QAction *entry = menuEntry(f.jambL, QStringLiteral("JAMB-2"), "Change Part Type");
        QVERIFY(entry);
        entry->trigger();
        QCOMPARE(f.jambL->width(), 60.0);
        for (HMullion *member : {f.head, f.sill}) {
            QCOMPARE(member->left(), 60.0);
            QCOMPARE(member->length(), 1840.0);
        }
        QCOMPARE(f.glass->left(), 60.0);
        QCOMPARE(f.glass->width(), 540.0);
        QVERIFY(!f.glass->collisions());
        QVERIFY(!f.jambL->collisions());
        Measurement *inner =
            w->findMeasurement(f.jambL, QStringLiteral("Right"), f.jambR, QStringLiteral("Left"));
        QVERIFY(inner);
        QCOMPARE(inner->text(), QStringLiteral("1840.0"));
        checkReadBack(w, "changed");

        w->undoStack()->undo();
        settle();
        QCOMPARE(w->toXml(), before);
        checkReadBack(w, "undone");
    }

    // NL-VMUL to the reinforced NL-VMUL-R and back: the plain mullion has the plain one's
    // attributes, by the menu and by Undo alike.
    void reinforcedAndBack_data()
    {
        QTest::addColumn<bool>("byUndo");
        QTest::newRow("by the menu") << false;
        QTest::newRow("by Undo") << true;
    }
    void reinforcedAndBack()
    {
        QFETCH(bool, byUndo);
        QString error;
        QVERIFY2(FramorTest::loadSampleCatalogues(&error), qPrintable(error));
        FramorTest::SampleJob job;
        Window *w = job.window(QStringLiteral("Ribbon North"));
        QVERIFY(w);
        const QStringList plain = writtenAttributes(w, ribbonMullion);
        QVERIFY(!plain.isEmpty());
        QVERIFY(!plain.contains(QStringLiteral("Reinforced=Yes")));
        auto *mullion = named<Mullion>(w, ribbonMullion);
        QAction *reinforced = menuEntry(mullion, QStringLiteral("NL-VMUL-R"), "Change Part Type");
        QVERIFY(reinforced);
        reinforced->trigger();
        QVERIFY(writtenAttributes(w, ribbonMullion).contains(QStringLiteral("Reinforced=Yes")));
        if (byUndo) {
            w->undoStack()->undo();
        } else {
            mullion = named<Mullion>(w, ribbonMullion);
            menuEntry(mullion, QStringLiteral("NL-VMUL"), "Change Part Type")->trigger();
        }
        QCOMPARE(named<Mullion>(w, ribbonMullion)->detail(), QStringLiteral("NL-VMUL"));
        QCOMPARE(writtenAttributes(w, ribbonMullion), plain);
        checkReadBack(w, "back to plain");
    }
};

FRAMOR_TEST_MAIN(PartTypeTest)
#include "tst_parttype.moc"
