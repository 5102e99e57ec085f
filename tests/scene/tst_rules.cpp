/*
 * Checks how items take attributes from the catalogue, test them against rules and use the result
 * to choose connection sets, and how those attributes reach the XML. Each test gets a freshly
 * loaded catalogue and a new Window with series S1, in which it creates its items. Setting a
 * detail brings attributes into the item's parameter map; the rule checks and the XML output then
 * work from that map. Several tests rename a table to make a statement fail, and a message
 * recorder shows whether the user would see a box: a failing rules statement warns, while the
 * failing lookups return nothing and stay silent.
 */
#include "core/Failures.h"
#include "tests/support/Catalogue.h"
#include "tests/support/MessageRecorder.h"
#include "tests/support/TestItem.h"
#include "tests/support/TestMain.h"

#include "scene/ItemFactory.h"
#include "scene/Material.h"
#include "scene/Window.h"

#include <QDomDocument>
#include <QSqlQuery>

using FramorTest::MessageRecorder;

namespace {

// "name=value" entries into the item's parameter map.
void setParameters(FrameItem *item, const QStringList &entries)
{
    for (const QString &entry : entries) {
        // Split at the first '=', so a value may contain others: "Sealed=yes" gives "Sealed" and
        // "yes". Entries must have one, since an index of -1 would make the whole text both name
        // and value.
        const int equals = entry.indexOf(QLatin1Char('='));
        item->setParameterValue(entry.left(equals), entry.mid(equals + 1));
    }
}

// The ATTRIBUTES entries of the first class element named `className`, as "name=text".
QStringList attributesOf(const QDomDocument &document, const QString &className)
{
    QStringList entries;
    // With no such element, item(0) is a null node and the calls below stay null too, so the
    // result is an empty list, not a crash.
    const QDomElement classElement = document.elementsByTagName(className).item(0).toElement();
    const QDomElement attributes = classElement.firstChildElement(QStringLiteral("ATTRIBUTES"));
    for (QDomElement e = attributes.firstChildElement(); !e.isNull(); e = e.nextSiblingElement())
        entries << e.tagName() + QLatin1Char('=') + e.text();
    return entries;
}

// Returns -1 when the statement fails, so a missing table cannot be taken for an empty one.
int partsRowCount()
{
    QSqlQuery q(materialDatabase());
    if (!q.exec(QStringLiteral("select count(*) from parts")) || !q.next())
        return -1;
    return q.value(0).toInt();
}

} // namespace

class RulesTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    void initTestCase() { TestItem::registerKind(); }

    // Runs before each data row. The catalogue comes first because a test that renamed a table
    // would otherwise spoil the next; if loading fails, the function returns before a Window is
    // made.
    void init()
    {
        QString error;
        QVERIFY2(FramorTest::loadFixtureCatalogue(QStringLiteral("catalogue.sql"), &error),
                 qPrintable(error));
        m_window = new Window;
        // The series takes part in the catalogue lookups: detailList finds details for S1 and none
        // for S9.
        m_window->setSeriesName(QStringLiteral("S1"));
        m_window->setJobID(7);
        m_window->setWindowID(QStringLiteral("W1"));
    }

    void cleanup()
    {
        delete m_window;
        // Deleting null does nothing, so cleanup() stays harmless after an init() that returned
        // before making a Window.
        m_window = nullptr;
    }

    void cleanupTestCase() { Material::close(); }

    void checkAttributeRules_data()
    {
        QTest::addColumn<QStringList>("parameters");
        QTest::addColumn<int>("attreference");
        QTest::addColumn<QString>("role");
        QTest::addColumn<bool>("expected");
        // A reference without rules passes, but only for a known role: the last three rows use the
        // same 99 and fail on the role alone.
        QTest::newRow("no rules") << QStringList() << 99 << "this" << true;
        QTest::newRow("no rules for the role") << QStringList() << 5 << "connecting" << true;
        // The letter case of the value does not matter, unlike that of the role further down.
        QTest::newRow("Yes matches yes") << QStringList{"Sealed=yes"} << 5 << "this" << true;
        QTest::newRow("value differs") << QStringList{"Sealed=no"} << 5 << "this" << false;
        QTest::newRow("attribute lacking") << QStringList() << 6 << "this" << false;
        // A missing attribute counts as empty, so it satisfies a rule whose value is empty. The
        // next row sets Depth, and the same rule fails.
        QTest::newRow("attribute lacking, rule value empty")
            << QStringList() << 2 << "connecting" << true;
        QTest::newRow("attribute set, rule value empty")
            << QStringList{"Depth=50"} << 2 << "connecting" << false;
        // Depth=50 breaks the "connecting" rule of reference 2, as the row above shows, yet the
        // "this" rules of the same reference still hold.
        QTest::newRow("rules of the other role ignored")
            << QStringList{"Finish=Painted", "Depth=50"} << 2 << "this" << true;
        QTest::newRow("other role") << QStringList() << 99 << "that" << false;
        QTest::newRow("role letter case") << QStringList() << 99 << "This" << false;
        QTest::newRow("empty role") << QStringList() << 99 << "" << false;
    }
    void checkAttributeRules()
    {
        QFETCH(QStringList, parameters);
        QFETCH(int, attreference);
        QFETCH(QString, role);
        QFETCH(bool, expected);
        auto *item = new TestItem(m_window);
        setParameters(item, parameters);
        QCOMPARE(item->checkAttributeRules(attreference, role), expected);
    }

    // The item would pass reference 5 if the table could be read, so the false below comes from
    // the failure and not from the rules.
    void failingRulesStatementWarns()
    {
        auto *item = new TestItem(m_window);
        item->setParameterValue(QStringLiteral("Sealed"), QStringLiteral("yes"));
        QVERIFY(FramorTest::execMaterial(
            QStringLiteral("alter table attributerules rename to rules_gone")));
        MessageRecorder boxes;
        QCOMPARE(item->checkAttributeRules(5, QStringLiteral("this")), false);
        // One box for the call, with the driver's own text in it so that the cause can be found.
        QCOMPARE(boxes.count(), 1);
        QCOMPARE(boxes.last().kind, Messages::Kind::Warning);
        QCOMPARE(boxes.last().title, QString());
        QVERIFY2(boxes.last().text.contains(QStringLiteral("no such table: attributerules")),
                 qPrintable(boxes.last().text));
    }

    void findConnectionSetWithoutItems()
    {
        // No items: the first row by sortorder, rules untested, attreference untouched.
        int attreference = -7;
        QCOMPARE(ItemFactory::findConnectionSet(QStringLiteral("SUP"), QStringLiteral("S1"),
                                                QStringLiteral("TestPart"), QStringLiteral("Head"),
                                                QStringLiteral("Up"), nullptr, nullptr,
                                                &attreference),
                 QStringLiteral("SET-RULE1"));
        QCOMPARE(attreference, -7);

        QVERIFY(FramorTest::execMaterial(
            QStringLiteral("alter table attributeconnections rename to ac_gone")));
        MessageRecorder boxes;
        QCOMPARE(ItemFactory::findConnectionSet(QStringLiteral("SUP"), QStringLiteral("S1"),
                                                QStringLiteral("TestPart"), QStringLiteral("Head"),
                                                QStringLiteral("Up"), nullptr, nullptr,
                                                &attreference),
                 QString());
        // Unlike the rules check, this lookup reports nothing when its statement fails; the caller
        // sees just an empty name.
        QVERIFY(boxes.isEmpty());
    }

    void connectionSet_data()
    {
        // This item has detail T-1 (Finish=Painted, Sealed=yes from the catalogue).
        QTest::addColumn<QString>("otherType");
        QTest::addColumn<QString>("direction");
        QTest::addColumn<QStringList>("thisParameters");
        QTest::addColumn<QStringList>("otherParameters");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<int>("attreference");

        // Takes plain literals and converts them to the column types, which newRow's operator<<
        // needs to match exactly.
        const auto row = [](const char *name, const char *otherType, const char *direction,
                            const QStringList &thisParameters, const QStringList &otherParameters,
                            const char *expected, int attreference) {
            QTest::newRow(name) << QString(otherType) << QString(direction) << thisParameters
                                << otherParameters << QString(expected) << attreference;
        };
        // T-1 brings Finish=Painted, which the rules of the row with sortorder 1 do not accept, so
        // the search goes on to sortorder 2.
        row("sortorder 2 when only its rules hold", "Head", "Up", {}, {}, "SET-RULE2", 2);
        row("sortorder 1 when its rules hold", "Head", "Up", {"Finish=anodized"}, {}, "SET-RULE1",
            1);
        // The first row still fails on Finish. The second now fails as well, because its
        // "connecting" rule wants Depth empty on the other item.
        row("connecting item's rules fail", "Head", "Up", {}, {"Depth=5"}, "", 0);
        // Depth=100 satisfies reference 6, and Sealed=yes from the detail satisfies 5. The
        // sortorder decides, not the size of the reference.
        row("both hold: lower sortorder first", "Sash", "Up", {"Depth=100"}, {}, "SET-SASH1", 6);
        row("only the later row holds", "Sash", "Up", {}, {}, "SET-SASH2", 5);
        row("no row holds", "Sash", "Up", {"Sealed=no"}, {}, "", 0);
        row("the Any call", "Jamb", "Left", {}, {}, "SET-ANYJAMB", 4);
        // A row was found here, but its reference 0 leads to a second search for "Any", whose set
        // and reference take its place.
        row("attreference 0 replaced by the Any call", "Sill", "Up", {}, {}, "SET-ANYSILL", 3);
        // The second search finds nothing, and the first result is not kept as a fallback.
        row("attreference 0 replaced by nothing", "Stool", "Up", {}, {}, "", 0);
        row("no rows", "Transom", "Up", {}, {}, "", 0);
    }
    void connectionSet()
    {
        QFETCH(QString, otherType);
        QFETCH(QString, direction);
        QFETCH(QStringList, thisParameters);
        QFETCH(QStringList, otherParameters);
        QFETCH(QString, expected);
        QFETCH(int, attreference);

        auto *item = new TestItem(m_window);
        // The detail goes first so that the row's own parameters replace what it brings, such as
        // Finish=anodized over Painted.
        item->setDetail(QStringLiteral("T-1"));
        setParameters(item, thisParameters);
        // The other item gets no detail, so its map holds only what the row gives it.
        auto *other = new TestItem(m_window);
        other->setComponentType(otherType);
        setParameters(other, otherParameters);

        // 0 is also the number expected wherever no set is found.
        int reference = 0;
        QCOMPARE(item->connectionSet(other, direction, &reference), expected);
        QCOMPARE(reference, attreference);
    }

    void detailOverridesPartDefault()
    {
        auto *item = new TestItem(m_window);
        // Not in the catalogue: it shows that setting a detail adds to the map and does not clear
        // it.
        item->setParameterValue(QStringLiteral("Kept"), QStringLiteral("1"));
        item->setDetail(QStringLiteral("T-1"));
        // GlassOffset is 10 by the part's default and 12 by the detail, so the detail must be
        // applied second. "Glass Offset" with a space is a separate key with its own value.
        QMap<QString, QVariant> expected{{"Finish", "Painted"},
                                         {"Glass Offset", "5"},
                                         {"GlassOffset", "12"},
                                         {"Kept", "1"},
                                         {"Sealed", "yes"}};
        QCOMPARE(item->parameters(), expected);

        // A detail without attributes of its own takes the part defaults again.
        item->setDetail(QStringLiteral("T-2"));
        // Only GlassOffset changes. Sealed stays, since attributes from the earlier detail are not
        // removed when another is set.
        expected.insert(QStringLiteral("GlassOffset"), QStringLiteral("10"));
        QCOMPARE(item->parameters(), expected);

        // A failing step adds nothing and shows nothing; the other step still runs.
        auto *fresh = new TestItem(m_window);
        QVERIFY(FramorTest::execMaterial(
            QStringLiteral("alter table partAttributes rename to pa_gone")));
        MessageRecorder boxes;
        fresh->setDetail(QStringLiteral("T-1"));
        // With the part defaults unreadable, just the detail's own two attributes are left.
        QCOMPARE(fresh->parameters(),
                 (QMap<QString, QVariant>{{"GlassOffset", "12"}, {"Sealed", "yes"}}));
        QVERIFY(boxes.isEmpty());
    }

    // The parameter map goes into every snapshot and job file; a name that is not an element
    // name is left out so the text still parses.
    void attributeNamesInXml_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("written");
        QTest::newRow("plain") << "Offset" << true;
        // The accepted form: an ASCII letter or underscore first, then letters, digits, dots,
        // dashes or underscores.
        QTest::newRow("underscore, dot, dash, digit") << "_a.b-c1" << true;
        QTest::newRow("space") << "Glass Offset2" << false;
        QTest::newRow("leading digit") << "3D" << false;
        QTest::newRow("leading dash") << "-x" << false;
        // XML itself allows colons and non-ASCII letters in names. Both are still left out: a
        // colon would be read as a namespace prefix, and the name with umlauts below is refused as
        // well.
        QTest::newRow("colon") << "a:b" << false;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("not ASCII") << QStringLiteral("Gr\u00f6\u00dfe") << false;
        QTest::newRow("markup") << "a><b" << false;
    }
    void attributeNamesInXml()
    {
        QFETCH(QString, name);
        QFETCH(bool, written);
        auto *item = new TestItem(m_window);
        item->setNAME(QStringLiteral("P1"));
        item->setDetail(QStringLiteral("T-1")); // brings "Glass Offset" from the catalogue
        // Makes sure that the catalogue's own name with a space is in the map, so that its absence
        // from the XML below means something.
        QVERIFY(item->parameters().contains(QStringLiteral("Glass Offset")));
        // The literal is split because "\x01a" would be read as one longer hex escape. The control
        // character is not allowed in XML 1.0 and must be dropped, which turns the value into
        // "val".
        item->setParameterValue(name, QStringLiteral("v\x01"
                                                     "al"));

        // What T-1 and the part defaults bring, without "Glass Offset"; this much is expected for
        // every row.
        QStringList expected{"Finish=Painted", "GlassOffset=12", "Sealed=yes"};
        if (written)
            expected << name + QStringLiteral("=val");
        expected.sort();

        QString parseError;
        QDomDocument fromStream;
        // Parsing the text is the first check: one bad name or character would make the whole
        // document unreadable.
        QVERIFY2(fromStream.setContent(m_window->toXml(), &parseError), qPrintable(parseError));
        QStringList entries = attributesOf(fromStream, QStringLiteral("TestItem"));
        // Both sides are sorted, so the test does not depend on the order in which the attributes
        // are written.
        entries.sort();
        QCOMPARE(entries, expected);

        QDomDocument dom;
        // The DOM is a second way out of the item and has to filter names and values in the same
        // way. It is turned into text and parsed again, since a DOM in memory can hold names that
        // no parser accepts.
        item->dumpDom(dom);
        QDomDocument fromDom;
        QVERIFY2(fromDom.setContent(dom.toString(), &parseError), qPrintable(parseError));
        entries = attributesOf(fromDom, QStringLiteral("TestItem"));
        entries.sort();
        QCOMPARE(entries, expected);
    }

    void basePartsList()
    {
        auto *item = new TestItem(m_window);
        item->setNAME(QStringLiteral("P1"));
        item->setDetail(QStringLiteral("T-1"));
        Failures failures;
        // The base version gives placeholder text between the item's tags. It must record no
        // failure and add no row to the parts table.
        QCOMPARE(item->partsList(failures), (QStringList{"<ITEM TYPE=\"TestItem\" NAME=\"P1\">",
                                                         "NEEDS IMPLEMENTING", "</ITEM>"}));
        QVERIFY(failures.isEmpty());
        QCOMPARE(partsRowCount(), 0);
    }

    void detailList_data()
    {
        QTest::addColumn<QString>("series");
        QTest::addColumn<QString>("component");
        QTest::addColumn<QStringList>("expected");
        // Each detail is listed once, in ascending order, and only for the item's own component
        // type and series.
        QTest::newRow("distinct, ascending") << "S1"
                                             << "TestPart" << QStringList{"T-1", "T-2", "T-3"};
        QTest::newRow("other part type") << "S1"
                                         << "Head" << QStringList{"H-1"};
        QTest::newRow("other series") << "S9"
                                      << "TestPart" << QStringList();
    }
    void detailList()
    {
        QFETCH(QString, series);
        QFETCH(QString, component);
        QFETCH(QStringList, expected);
        // Replaces the S1 from init(), before the list is asked for.
        m_window->setSeriesName(series);
        auto *item = new TestItem(m_window);
        item->setComponentType(component);
        QCOMPARE(item->detailList(), expected);
    }

    void detailListFailing()
    {
        auto *item = new TestItem(m_window);
        QVERIFY(FramorTest::execMaterial(
            QStringLiteral("alter table assemblyconnections rename to ac_gone")));
        MessageRecorder boxes;
        // A failed statement gives the same empty list as a series without details, and no box
        // tells them apart.
        QCOMPARE(item->detailList(), QStringList());
        QVERIFY(boxes.isEmpty());
    }

private:
    // Made in init() and deleted in cleanup(), so no test may keep it or its items beyond its own
    // run. The tests create items in it and do not delete them.
    Window *m_window = nullptr;
};

FRAMOR_TEST_MAIN(RulesTest)
#include "tst_rules.moc"
