/*
 * Checks WindowTextMerge::apply, which takes the difference between two window texts and makes it
 * on a third, the window as it is now. A data row holds four XML texts: the current one, the pair
 * from and to, and the result wanted. In these rows from is the state after an edit and to the
 * state before it, so the merge acts as an undo that spares later changes. Small helpers build the
 * texts, which are parsed, merged in place and compared in a canonical form.
 */
#include "tests/support/TestMain.h"

#include "scene/commands/WindowTextMerge.h"

#include <QDomDocument>

#include <algorithm>

namespace {

// One ITEM of a window text: an element `kind` named `name` holding `fields`.
QString item(const QString &name, const QString &fields, const QString &kind = "VMullion")
{
    // All three texts go in with one arg() call, which replaces the markers in a single pass;
    // chained calls would also replace a %1 standing in an inserted text.
    return QStringLiteral("<ITEM><%1><objectName>%2</objectName>%3</%1></ITEM>")
        .arg(kind, name, fields);
}

QString window(const QString &items, const QString &attributes = "Metric=\"Yes\" fontSize=\"75\"")
{
    return QStringLiteral("<Window %1>%2</Window>").arg(attributes, items);
}

// The element as text with its attributes in name order, which the DOM does not keep.
QString canonical(const QDomElement &e)
{
    QStringList attributes;
    const QDomNamedNodeMap map = e.attributes();
    for (int i = 0; i < map.count(); ++i)
        attributes << map.item(i).toAttr().name() + "=" + map.item(i).toAttr().value();
    std::sort(attributes.begin(), attributes.end());
    QString text = "<" + e.tagName() + " " + attributes.join(' ') + ">";
    // Children are taken in document order and not sorted, so an element put back in the wrong
    // place makes the comparison fail.
    for (QDomNode child = e.firstChild(); !child.isNull(); child = child.nextSibling())
        text += child.isElement() ? canonical(child.toElement()) : child.nodeValue();
    return text + "</" + e.tagName() + ">";
}

QDomDocument parsed(const QString &xml)
{
    QDomDocument document;
    if (!document.setContent(xml))
        qWarning("does not parse: %s", qPrintable(xml));
    return document;
}

} // namespace

class WindowTextMergeTest : public QObject
{
    Q_OBJECT
private Q_SLOTS:
    // What the edit changed (from -> to) made on the window as it is now.
    void apply_data()
    {
        QTest::addColumn<QString>("current");
        QTest::addColumn<QString>("from");
        QTest::addColumn<QString>("to");
        QTest::addColumn<QString>("expected");

        // The lock field plays the change made after the edit: where current says true while from
        // and to both say false, the result must keep true.
        const QString locked = "<lock>true</lock>";
        const QString unlocked = "<lock>false</lock>";
        const auto at = [](const char *x, const char *w) {
            return QStringLiteral("<Position X=\"%1\" Y=\"0\" H=\"2000\" W=\"%2\"/>").arg(x, w);
        };
        const auto names = [](const QStringList &list) {
            QString text = "<ConnectedItems>";
            for (const QString &name : list)
                text += "<Item>" + name + "</Item>";
            return text + "</ConnectedItems>";
        };

        // The edit moved A from X 600 to X 625, so a is the text before it and moved the one
        // after.
        const QString a = item("A", unlocked + at("600", "50"));
        const QString moved = item("A", unlocked + at("625", "50"));
        QTest::newRow("nothing changed since: the text before")
            << window(moved) << window(moved) << window(a) << window(a);
        QTest::newRow("window attributes changed since stay")
            << window(moved, "Metric=\"No\" fontSize=\"85\"") << window(moved) << window(a)
            << window(a, "Metric=\"No\" fontSize=\"85\"");
        // X is 625 in both current and from, so it returns to 600. W became 60 after the edit
        // while from and to agree on 50, so 60 stays, as does the lock.
        QTest::newRow("an attribute the edit changed goes back, one changed since stays")
            << window(item("A", locked + at("625", "60"))) << window(moved) << window(a)
            << window(item("A", locked + at("600", "60")));
        QTest::newRow("changed by both: the later change stays")
            << window(item("A", unlocked + at("630", "50"))) << window(moved) << window(a)
            << window(item("A", unlocked + at("630", "50")));
        QTest::newRow("an item the edit made goes, changed since or not")
            << window(moved + item("N", locked, "HMullion"))
            << window(moved + item("N", unlocked, "HMullion")) << window(a) << window(a);
        // B stands only in to. It must land between A and C and not at the end, while A keeps its
        // later lock.
        QTest::newRow("an item the edit took comes back in name order")
            << window(item("A", locked) + item("C", unlocked))
            << window(item("A", unlocked) + item("C", unlocked))
            << window(item("A", unlocked) + item("B", unlocked) + item("C", unlocked))
            << window(item("A", locked) + item("B", unlocked) + item("C", unlocked));
        QTest::newRow("an item made since stays")
            << window(moved + item("L", "<Text>North</Text>", "Label")) << window(moved)
            << window(a) << window(a + item("L", "<Text>North</Text>", "Label"));
        // H2 is in from but not in to, so it goes; H3 is in neither, so it stays. H1 and H3 are
        // left.
        QTest::newRow("names are a set: the edit's go, those added since stay")
            << window(item("A", names({"H1", "H2", "H3"}) + locked))
            << window(item("A", names({"H1", "H2"}) + unlocked))
            << window(item("A", names({"H1"}) + unlocked))
            << window(item("A", names({"H1", "H3"}) + locked));
        QTest::newRow("a list the edit began keeps the names added since")
            << window(item("A", names({"H1", "H2"}) + unlocked))
            << window(item("A", names({"H1"}) + unlocked)) << window(item("A", unlocked))
            << window(item("A", names({"H2"}) + unlocked));
        // Taking H1 out leaves no names, and the result must then have no ConnectedItems element
        // rather than an empty one.
        QTest::newRow("a list emptied goes")
            << window(item("A", names({"H1"}) + locked))
            << window(item("A", names({"H1"}) + unlocked)) << window(item("A", unlocked))
            << window(item("A", locked));
        QTest::newRow("an element the edit dropped comes back in its place")
            << window(item("A", "<detail>VM-1</detail>" + locked))
            << window(item("A", "<detail>VM-1</detail>" + unlocked))
            << window(item("A", "<UpperEnd>S</UpperEnd><detail>VM-1</detail>" + unlocked))
            << window(item("A", "<UpperEnd>S</UpperEnd><detail>VM-1</detail>" + locked));
        const QString point = "<GridPoint><Type>%1</Type><XOffset>0</XOffset></GridPoint>";
        // The GridPoint elements carry no name to match them by, so GridPoints is restored as one
        // value: T1 alone becomes T1 and T2 again.
        QTest::newRow("repeated structures go back as a whole")
            << window(item("A", "<GridPoints>" + point.arg("T1") + "</GridPoints>" + locked))
            << window(item("A", "<GridPoints>" + point.arg("T1") + "</GridPoints>" + unlocked))
            << window(item("A", "<GridPoints>" + point.arg("T1") + point.arg("T2") +
                                    "</GridPoints>" + unlocked))
            << window(item("A", "<GridPoints>" + point.arg("T1") + point.arg("T2") +
                                    "</GridPoints>" + locked));
    }
    void apply()
    {
        QFETCH(QString, current);
        QFETCH(QString, from);
        QFETCH(QString, to);
        QFETCH(QString, expected);
        QDomDocument document = parsed(current);
        WindowTextMerge::apply(document, parsed(from), parsed(to));
        QCOMPARE(canonical(document.documentElement()),
                 canonical(parsed(expected).documentElement()));
    }
};

FRAMOR_TEST_MAIN(WindowTextMergeTest)
#include "tst_windowtextmerge.moc"
