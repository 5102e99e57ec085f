/*
 * Drives a label change made in the glass palette and checks that it reaches the job's glass list,
 * the panes already placed and their rows in the parts table. The test fills the job's glass
 * types, starts the program, puts one pane in each of three windows, then edits the palette entry
 * through its line editor. Two panes share a detail and the third has another, so a change that
 * spread too far would show. The fixture catalogue is loaded before the test and the current job
 * is cleared after it.
 */
#include "app/Framor.h"
#include "app/ListWidget.h"
#include "app/WindowSet.h"
#include "app/service/Job.h"
#include "infills/Glass.h"
#include "scene/Material.h"
#include "scene/Window.h"
#include "tests/support/Catalogue.h"
#include "tests/support/MemberFixture.h"
#include "tests/support/TestMain.h"

#include <QLineEdit>
#include <QRegularExpression>
#include <QSqlQuery>

#include <memory>

namespace {

// An opening of tests/fixtures/glass.sql's series, 600 x 1000 at (50, 50), with a pane of
// `detail` in it.
Glass *paneIn(Window *window, const QString &detail)
{
    window->setJobID(7);
    // Verticals at x 0 and 650 and horizontals at y 0 and 1050 leave the opening from (50, 50) to
    // (650, 1050). The point (350, 550) below is its centre: 50 + 600 / 2 and 50 + 1000 / 2.
    makeVMullion(window, "Jamb", "J-400", QPointF(0, 0), 1100);
    makeVMullion(window, "Jamb", "J-400", QPointF(650, 0), 1100);
    makeHMullion(window, "Head", "H-200", QPointF(100, 0))->connect();
    makeHMullion(window, "Sill", "S-300", QPointF(100, 1050))->connect();
    return Glass::createInOpening(window, "Glass", detail, QPointF(350, 550));
}

// The part numbers of the pane's rows in `parts`.
QStringList partNumbers(const Glass *pane)
{
    QStringList numbers;
    QSqlQuery q(materialDatabase());
    q.prepare("select partnum from parts where section_name = ? order by rowid");
    q.addBindValue(pane->objectName());
    q.exec();
    while (q.next())
        numbers << q.value(0).toString();
    return numbers;
}

} // namespace

class GlassLabelTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        QString error;
        QVERIFY2(FramorTest::loadFixtureCatalogue("glass.sql", &error), qPrintable(error));
    }

    void cleanup() { clearCurrentJob(); }

    // "Change Label" in the glass palette: the panes of that detail, in every window, show the
    // new label at once, and their parts rows carry it; other details keep theirs.
    void panesTakeANewLabel()
    {
        replaceCurrentJob()->glassTypes = QStringList{"GL1::Clear", "GL2::Tinted"};
        Framor framor;
        framor.startup();
        WindowSet *tabs = framor.windowSet();
        tabs->addNewWindow("W1", "G100");
        tabs->addNewWindow("W2", "G100");
        tabs->addNewWindow("W3", "G100");
        const QList<Window *> windows = framor.windowList();
        QCOMPARE(windows.size(), 3);
        Glass *first = paneIn(windows.at(0), "GL1");
        Glass *other = paneIn(windows.at(1), "GL2");
        Glass *second = paneIn(windows.at(2), "GL1");
        QVERIFY(first && other && second);
        QCOMPARE(first->caption(), QString("Clear"));

        ListWidget *glass = framor.palette("Glass");
        QCOMPARE(glass->count(), 1);
        QCOMPARE(glass->item(0)->text(), QString("Clear"));
        glass->setCurrentRow(0);
        glass->changeLabel();
        QVERIFY(glass->labelEditor());
        glass->labelEditor()->setText("Low-E");
        // setText does not end an edit in a QLineEdit; the Return key does, and the job's list is
        // compared straight after it.
        QTest::keyClick(glass->labelEditor(), Qt::Key_Return);
        QCOMPARE(currentJob()->glassTypes, (QStringList{"GL1::Low-E", "GL2::Tinted"}));

        for (Glass *pane : {first, second}) {
            QCOMPARE(pane->caption(), QString("Low-E"));
            QCOMPARE(pane->toolTip(), QString("Low-E"));
            // The pane's parts are calculated here, so the rows read next are made under the new
            // label.
            FramorTest::calcParts(pane);
            const QStringList numbers = partNumbers(pane);
            QCOMPARE(numbers.filter(QRegularExpression("^Low-E:")).size(), 3);
            QVERIFY(numbers.filter(QRegularExpression("^Clear")).isEmpty());
        }
        QCOMPARE(other->caption(), QString("Tinted"));
    }
};

FRAMOR_TEST_MAIN(GlassLabelTest)
#include "tst_glasslabel.moc"
