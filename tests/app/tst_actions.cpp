#include "app/Brushes.h"
#include "app/Framor.h"
#include "app/WindowSet.h"
#include "core/Dialogs.h"
#include "members/HMullion.h"
#include "members/VMullion.h"
#include "scene/ElevationView.h"
#include "scene/Material.h"
#include "scene/PartsView.h"
#include "scene/Window.h"
#include "service/Job.h"
#include "tests/app/CommandAnswers.h"
#include "tests/support/Catalogue.h"
#include "tests/support/DialogAnswer.h"
#include "tests/support/MemberFixture.h"
#include "tests/support/MessageRecorder.h"
#include "tests/support/TestMain.h"

#include <QAction>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QSlider>
#include <QSpinBox>
#include <QTemporaryDir>
#include <QTimer>
#include <QToolBar>
#include <QUndoStack>

#include <memory>

using FramorTest::DialogAnswer;
using FramorTest::MessageRecorder;

namespace {

using FramorTest::field;
using FramorTest::nameCopy;
using FramorTest::nameWindow;
using FramorTest::shownTabText;
using FramorTest::tabTitles;

QAction *action(const Framor &framor, const QString &name)
{
    return FramorTest::mainAction(framor, qPrintable(name));
}

QStringList objectNames(const QList<QAction *> &actions)
{
    QStringList names;
    for (const QAction *a : actions)
        names << a->objectName();
    return names;
}

const QString duplicateName =
    QStringLiteral("warning: Cannot duplicate Frame Names / Please Pick a different Name");

// The window XML without its id, which a copy alone changes.
QString withoutId(const QString &xml)
{
    QString text = xml;
    static const QRegularExpression id(QStringLiteral("WindowID=\"[^\"]*\""));
    return text.replace(id, QStringLiteral("WindowID=\"\""));
}

QByteArray readFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QString pdfText(const QString &path)
{
    QProcess process;
    process.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, "-"});
    if (!process.waitForFinished(60000))
        return QString();
    return QString::fromUtf8(process.readAllStandardOutput());
}

enum Selection { Upright, Across, Spaced, Joinable, Joined };

// Free members of the fixture catalogue, the first selected becoming the red one.
void addSelection(Window *window, Selection selection)
{
    QList<FrameItem *> chosen;
    const auto h = [&](QPointF at, qreal length) {
        HMullion *m =
            makeHMullion(window, QStringLiteral("HMullion"), QStringLiteral("HM-1"), at, length);
        m->emitAll();
        return m;
    };
    const auto v = [&](QPointF at, qreal length) {
        VMullion *m =
            makeVMullion(window, QStringLiteral("VMullion"), QStringLiteral("VM-1"), at, length);
        m->emitAll();
        return m;
    };
    switch (selection) {
    case Upright:
        chosen = {v(QPointF(300, 0), 1000), v(QPointF(700, 200), 500)};
        break;
    case Across:
        chosen = {h(QPointF(0, 300), 500), h(QPointF(120, 700), 300)};
        break;
    case Spaced:
        for (qreal centre : {100.0, 150.0, 400.0})
            chosen.append(h(QPointF(0, centre - 25), 500));
        break;
    case Joinable:
        chosen = {v(QPointF(1000, 0), 1000), h(QPointF(500, 300), 500)};
        break;
    case Joined: {
        VMullion *red = v(QPointF(1000, 0), 1000);
        HMullion *blue = h(QPointF(500, 300), 500);
        window->setReloading(true);
        blue->setUpperEnd(red);
        red->setLowerEnd(blue);
        window->setReloading(false);
        chosen = {red, blue};
        break;
    }
    }
    for (FrameItem *item : chosen)
        item->setSelected(true);
}

// The print dialog answered with a PDF file.
class PrintToFile
{
public:
    explicit PrintToFile(const QString &path)
    {
        m_previous = Dialogs::setPrintHandler([path](QPrinter *printer, QWidget *) {
            printer->setOutputFormat(QPrinter::PdfFormat);
            printer->setOutputFileName(path);
            return true;
        });
    }
    ~PrintToFile() { Dialogs::setPrintHandler(m_previous); }

private:
    Dialogs::PrintHandler m_previous;
};

class SaveAs
{
public:
    explicit SaveAs(const QString &path)
    {
        m_previous = Dialogs::setSaveFileNameHandler(
            [this, path](QWidget *, const QString &, const QString &proposed, const QString &) {
                proposals << proposed;
                return path;
            });
    }
    ~SaveAs() { Dialogs::setSaveFileNameHandler(m_previous); }
    QStringList proposals;

private:
    Dialogs::SaveFileNameHandler m_previous;
};

} // namespace

class ActionsTest : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<Framor> m_framor;
    std::unique_ptr<QTemporaryDir> m_dir;

    Framor &framor() { return *m_framor; }
    QAction *act(const char *name) { return action(*m_framor, QString::fromLatin1(name)); }

    // A main window past start-up with tabs "A" and "B" of series S100, B current.
    void startWithTabs()
    {
        m_framor = std::make_unique<Framor>();
        m_framor->startup();
        m_framor->windowSet()->addNewWindow(QStringLiteral("A"), QStringLiteral("S100"));
        m_framor->windowSet()->addNewWindow(QStringLiteral("B"), QStringLiteral("S100"));
        QCOMPARE(m_framor->currentWindow(), windowB());
    }
    Window *windowA() const { return m_framor->windowSet()->view(0)->window(); }
    Window *windowB() const { return m_framor->windowSet()->view(1)->window(); }

    void makeJob(const QString &name, int id)
    {
        Job *job = replaceCurrentJob();
        job->jobname = name;
        job->jobId = id;
    }

private Q_SLOTS:
    void init()
    {
        QString error;
        QVERIFY2(FramorTest::loadFixtureCatalogue(QStringLiteral("members.sql"), &error),
                 qPrintable(error));
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(m_dir->isValid());
    }

    void cleanup()
    {
        m_framor.reset();
        clearCurrentJob();
        m_dir.reset();
    }

    // --- the actions -----------------------------------------------------------------------

    void actionTable_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("icon");
        QTest::addColumn<QKeySequence>("shortcut");
        QTest::addColumn<QString>("toolTip");
        QTest::addColumn<bool>("checkable");
        QTest::addColumn<QStringList>("holders"); // in the order the action went in
        const QKeySequence none;
        const auto key = [](const char *text) { return QKeySequence(QString::fromLatin1(text)); };
        const QStringList align{"menuAlignments", "alignToolBar"};
        const QStringList window{"menuWindows", "windowToolBar"};
        const auto row = [](const char *name) -> QTestData & { return QTest::newRow(name); };
        row("actionUndoLastAction")
            << "Undo Last Action"
            << "undo.png" << key("Ctrl+Z") << "Undo Last Action" << false << align;
        row("actionLeftAlign") << "&Left Align"
                               << "designer_left.png" << key("Ctrl+L") << "Align Left" << false
                               << align;
        row("actionRightAlign") << "&Right Align"
                                << "designer_right.png" << key("Ctrl+R") << "Align Right" << false
                                << align;
        row("actionTopAlign") << "&Top Align"
                              << "designer_up.png" << key("Ctrl+T") << "Align Top" << false
                              << align;
        row("actionBottomAlign") << "&Bottom Align"
                                 << "designer_down.png" << key("Ctrl+B") << "Align Bottom" << false
                                 << align;
        row("actionJoin2Items") << "Join 2 Items"
                                << "" << key("Ctrl+J") << "Join 2 Items" << false << align;
        row("actionUnJoin2Items") << "unJoin 2 Items"
                                  << "" << key("Ctrl+U") << "unJoin 2 Items" << false << align;
        row("actionEqualizeSpace")
            << "Equalize &Space"
            << "equalspace.png" << key("Ctrl+Shift+S") << "Equalize Spaces" << false << align;
        row("actionNewWindow") << "&New Window"
                               << "newwindow.png" << key("Ctrl+N") << "New Window" << false
                               << window;
        row("actionViewJobDetails")
            << "View Job Details"
            << "" << none << "View Job Details" << false << QStringList{"menuJobs"};
        row("actionCopyWindow") << "&Copy Window"
                                << "editcopy.png" << key("Ctrl+C") << "Copy Window" << false
                                << window;
        row("actionLoadJob") << "&Load Job"
                             << "newwindow.png" << none << "Load Job" << false << QStringList();
        // No tool tip of its own: the text stands in.
        row("actionViewAll") << "View All"
                             << "" << none << "View All" << false << QStringList{"windowToolBar"};
        row("actionIncreaseFont") << "Increase Font"
                                  << "" << QKeySequence(QKeySequence::ZoomIn) << "Increase Font"
                                  << false << QStringList{"menuStyles"};
        row("actionDecreaseFont") << "Decrease Font"
                                  << "" << QKeySequence(QKeySequence::ZoomOut) << "Decrease Font"
                                  << false << QStringList{"menuStyles"};
        row("actionPrintWindow") << "&Print Window"
                                 << "print.png" << key("Ctrl+P") << "Print Window" << false
                                 << window;
        row("actionExportWindowToDxf")
            << "&Export Window to DXF"
            << "dxf.png" << key("Ctrl+E") << "Export Window to DXF" << false << window;
        row("actionDeleteWindow") << "&Delete Window"
                                  << "delete.png" << key("Ctrl+D") << "Delete Window" << false
                                  << window;
        row("actionMetric") << "Metric"
                            << "" << none << "Set Metric Measurements" << true
                            << QStringList{"menuStyles", "windowToolBar"};
        row("actionBrushStyles") << "Brush Styles"
                                 << "" << none << "Brush Styles" << false
                                 << QStringList{"menuStyles"};
        row("actionSaveJob") << "&Save Job"
                             << "newwindow.png" << key("Ctrl+S") << "Save Job" << false
                             << QStringList{"menuJobs"};
        row("actionPartsReport") << "Parts Report"
                                 << "" << none << "Parts Report" << false
                                 << QStringList{"menuReports"};
        row("actionStockInventory")
            << "Stock Inventory"
            << "" << none << "Stock Inventory" << false << QStringList{"menuReports"};
        row("actionExit") << "Exit"
                          << "" << key("Ctrl+Q") << "Exit Application" << false
                          << QStringList{"menuJobs"};
        row("actionEqualizeSizes")
            << "Equalize Sizes"
            << "equalsize.png" << none << "Equalize Sizes" << false << align;
        row("actionClearAlarms") << "Clear Alarms"
                                 << "designer_timeedit.png" << none << "Clear Active Alarms"
                                 << false << QStringList{"alignToolBar", "menuAlignments"};
    }
    void actionTable()
    {
        QFETCH(QString, text);
        QFETCH(QString, icon);
        QFETCH(QKeySequence, shortcut);
        QFETCH(QString, toolTip);
        QFETCH(bool, checkable);
        QFETCH(QStringList, holders);
        Framor main;
        main.startup();
        QAction *a = action(main, QString::fromLatin1(QTest::currentDataTag()));
        QCOMPARE(a->text(), text);
        QCOMPARE(a->shortcut(), shortcut);
        QCOMPARE(a->toolTip(), toolTip);
        QCOMPARE(a->isCheckable(), checkable);
        // Parts Report opens the estimating wizard: enabled like every other action.
        QVERIFY(a->isEnabled());
        QStringList heldBy;
        for (QObject *holder : a->associatedObjects()) {
            // A tool bar shows its actions through buttons of its own.
            if (qobject_cast<QMenu *>(holder) || qobject_cast<QToolBar *>(holder))
                heldBy << holder->objectName();
        }
        QCOMPARE(heldBy, holders);
        if (icon.isEmpty()) {
            QVERIFY(a->icon().isNull());
        } else {
            const QImage image(QStringLiteral(":/Framor/Resources/") + icon);
            QVERIFY2(!image.isNull(), qPrintable(icon));
            QCOMPARE(a->icon().pixmap(image.size()).toImage().convertToFormat(image.format()),
                     image);
        }
    }

    void menusAndToolBarsInOrder()
    {
        Framor main;
        main.startup();
        QStringList menus;
        for (QAction *entry : main.menuBar()->actions())
            menus << entry->menu()->objectName() + QLatin1Char('=') + entry->text();
        QCOMPARE(menus, (QStringList{"menuJobs=&Jobs", "menuWindows=&Windows",
                                     "menuAlignments=&Alignments", "menuReports=Reports",
                                     "menuStyles=Styles"}));
        const QStringList alignments{"actionUndoLastAction", "actionLeftAlign",
                                     "actionRightAlign",     "actionTopAlign",
                                     "actionBottomAlign",    "actionJoin2Items",
                                     "actionUnJoin2Items",   "actionEqualizeSpace",
                                     "actionEqualizeSizes",  "actionClearAlarms"};
        const QList<QPair<QString, QStringList>> expected{
            {"menuJobs", {"actionViewJobDetails", "actionSaveJob", "actionExit"}},
            {"menuWindows",
             {"actionNewWindow", "actionCopyWindow", "actionPrintWindow",
              "actionExportWindowToDxf", "actionDeleteWindow"}},
            {"menuAlignments", alignments},
            {"menuReports", {"actionPartsReport", "actionStockInventory"}},
            {"menuStyles",
             {"actionIncreaseFont", "actionDecreaseFont", "actionMetric", "actionBrushStyles"}},
        };
        for (const auto &menu : expected)
            QCOMPARE(objectNames(main.findChild<QMenu *>(menu.first)->actions()), menu.second);

        QStringList bars;
        for (QToolBar *bar : main.findChildren<QToolBar *>()) {
            QCOMPARE(bar->windowTitle(), QString());
            QCOMPARE(main.toolBarArea(bar), Qt::TopToolBarArea);
            bars << bar->objectName();
        }
        QCOMPARE(bars, (QStringList{"windowToolBar", "alignToolBar", "frameToolBar"}));
        auto *windowBar = main.findChild<QToolBar *>("windowToolBar");
        QCOMPARE(objectNames(windowBar->actions()),
                 (QStringList{"actionNewWindow", "actionCopyWindow", "actionViewAll",
                              "actionPrintWindow", "actionExportWindowToDxf", "actionDeleteWindow",
                              "actionMetric"}));
        QCOMPARE(objectNames(main.findChild<QToolBar *>("alignToolBar")->actions()), alignments);
        auto *frameBar = main.findChild<QToolBar *>("frameToolBar");
        QList<QWidget *> widgets;
        for (QAction *entry : frameBar->actions())
            widgets << frameBar->widgetForAction(entry);
        QCOMPARE(widgets.size(), 3);
        QCOMPARE(qobject_cast<QLabel *>(widgets.at(0))->text(), QStringLiteral("Frame Count:"));
        QCOMPARE(widgets.at(1), main.frameCountBox());
        QCOMPARE(widgets.at(2), main.scaleSlider());
        main.show();
        for (QWidget *widget : widgets)
            QVERIFY2(widget->isVisible(), widget->metaObject()->className());
        QVERIFY(main.seriesLabel()->isVisible());

        // No two actions answer one key.
        QSet<QKeySequence> keys;
        for (QAction *a : main.findChildren<QAction *>()) {
            if (a->shortcut().isEmpty())
                continue;
            QVERIFY2(!keys.contains(a->shortcut()), qPrintable(a->shortcut().toString()));
            keys.insert(a->shortcut());
        }
        QCOMPARE(keys.size(), 17);
    }

    // --- the actions reach the current window ----------------------------------------------

    void operationsReachTheCurrentWindowOnly_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("selection");
        QTest::newRow("Top Align") << "actionTopAlign" << int(Upright);
        QTest::newRow("Bottom Align") << "actionBottomAlign" << int(Upright);
        QTest::newRow("Left Align") << "actionLeftAlign" << int(Across);
        QTest::newRow("Right Align") << "actionRightAlign" << int(Across);
        QTest::newRow("Equalize Sizes") << "actionEqualizeSizes" << int(Upright);
        QTest::newRow("Equalize Space") << "actionEqualizeSpace" << int(Spaced);
        QTest::newRow("Join 2 Items") << "actionJoin2Items" << int(Joinable);
        QTest::newRow("unJoin 2 Items") << "actionUnJoin2Items" << int(Joined);
    }
    void operationsReachTheCurrentWindowOnly()
    {
        QFETCH(QString, name);
        QFETCH(int, selection);
        startWithTabs();
        addSelection(windowA(), Selection(selection));
        addSelection(windowB(), Selection(selection));
        const QString beforeA = windowA()->toXml();
        const QString beforeB = windowB()->toXml();
        MessageRecorder boxes;

        action(framor(), name)->trigger();
        QVERIFY2(boxes.isEmpty(), qPrintable(boxes.summary().join(u'\n')));
        QVERIFY(windowB()->toXml() != beforeB);
        QCOMPARE(windowB()->undoStack()->count(), 1);
        QCOMPARE(windowA()->toXml(), beforeA);
        QCOMPARE(windowA()->undoStack()->count(), 0);

        act("actionUndoLastAction")->trigger();
        QCOMPARE(windowB()->toXml(), beforeB);
        QCOMPARE(windowA()->toXml(), beforeA);

        // Once A is current the same action works on A alone.
        framor().windowSet()->setCurrentIndex(0);
        action(framor(), name)->trigger();
        QVERIFY(windowA()->toXml() != beforeA);
        QCOMPARE(windowB()->toXml(), beforeB);
    }

    void settingsReachTheCurrentWindowOnly()
    {
        startWithTabs();
        windowA()->setMetric(false);
        windowB()->setMetric(false);
        const qreal fontA = windowA()->fontSize();
        const qreal fontB = windowB()->fontSize();

        act("actionIncreaseFont")->trigger();
        QCOMPARE(windowB()->fontSize(), fontB + 10);
        act("actionDecreaseFont")->trigger();
        act("actionDecreaseFont")->trigger();
        QCOMPARE(windowB()->fontSize(), fontB - 10);
        QCOMPARE(windowA()->fontSize(), fontA);
        QCOMPARE(windowB()->undoStack()->count(), 3); // one step each
        QCOMPARE(windowA()->undoStack()->count(), 0);

        const QString xmlB = windowB()->toXml();
        const QList<QByteArray> snapshots = windowB()->snapshots();
        act("actionClearAlarms")->trigger();
        QCOMPARE(windowB()->toXml(), xmlB);
        QCOMPARE(windowB()->snapshots(), snapshots);
        QCOMPARE(windowB()->undoStack()->count(), 3);

        QAction *metric = act("actionMetric");
        QVERIFY(!metric->isChecked());
        metric->trigger();
        QVERIFY(metric->isChecked());
        QCOMPARE(metric->text(), QStringLiteral("Metric"));
        QVERIFY(windowB()->isMetric());
        QVERIFY(!windowA()->isMetric());

        framor().frameCountBox()->setValue(4);
        QCOMPARE(windowB()->count(), 4);
        QCOMPARE(windowA()->count(), 1);

        ElevationView *viewA = framor().windowSet()->view(0);
        ElevationView *viewB = framor().windowSet()->view(1);
        const QTransform transformA = viewA->transform();
        framor().scaleSlider()->setValue(400);
        QCOMPARE(viewB->scaleValue(), 400);
        QCOMPARE(viewA->transform(), transformA);
        makeHMullion(windowB(), "HMullion", "HM-1", QPointF(0, 0), 3000)->emitAll();
        act("actionViewAll")->trigger();
        QVERIFY(viewB->scaleValue() != 400);
        QCOMPARE(viewA->transform(), transformA);

        // A is imperial: the text and the check mark follow it, and the box shows A's count.
        framor().windowSet()->setCurrentIndex(0);
        QCOMPARE(metric->text(), QStringLiteral("Inches"));
        QVERIFY(!metric->isChecked());
        QVERIFY(!windowA()->isMetric());
        QCOMPARE(framor().frameCountBox()->value(), 1);
        QCOMPARE(windowB()->count(), 4);
        framor().frameCountBox()->setValue(2);
        QCOMPARE(windowA()->count(), 2);
        QCOMPARE(windowB()->count(), 4);
        framor().scaleSlider()->setValue(200);
        QCOMPARE(viewA->scaleValue(), 200);
        QVERIFY(viewB->scaleValue() != 200);
        act("actionIncreaseFont")->trigger();
        QCOMPARE(windowA()->fontSize(), fontA + 10);
        QCOMPARE(windowB()->fontSize(), fontB - 10);
        metric->trigger();
        QVERIFY(metric->isChecked());
        QVERIFY(windowA()->isMetric());
        QVERIFY(windowB()->isMetric());
    }

    void decreaseFontStopsAboveZero()
    {
        startWithTabs();
        QCOMPARE(windowB()->fontSize(), 75.0);
        for (int i = 0; i < 10; ++i)
            act("actionDecreaseFont")->trigger();
        QCOMPARE(windowB()->fontSize(), 5.0);
    }

    void printAndExportWriteTheCurrentWindow()
    {
        startWithTabs();
        // Drawings that differ: A's member is twice as long as B's.
        makeHMullion(windowA(), "HMullion", "HM-1", QPointF(0, 500), 2000)->emitAll();
        makeHMullion(windowB(), "HMullion", "HM-1", QPointF(0, 500), 1000)->emitAll();
        MessageRecorder boxes;
        for (const char *name : {"B", "A"}) {
            const QString pdf = m_dir->filePath(QStringLiteral("%1.pdf").arg(name));
            const QString dxf = m_dir->filePath(QStringLiteral("%1.dxf").arg(name));
            {
                PrintToFile printer(pdf);
                act("actionPrintWindow")->trigger();
            }
            SaveAs saveAs(dxf);
            act("actionExportWindowToDxf")->trigger();
            QCOMPARE(saveAs.proposals, QStringList{QStringLiteral("%1.dxf").arg(name)});
            const QString text = pdfText(pdf);
            QVERIFY2(text.contains(QRegularExpression(
                         QStringLiteral("Window ID:\\s+%1\\s").arg(QLatin1String(name)))),
                     qPrintable(text));
            // What the window itself writes, and only its own drawing.
            Window *own = QLatin1String(name) == QLatin1String("B") ? windowB() : windowA();
            Window *other = own == windowB() ? windowA() : windowB();
            const QString ownFile = m_dir->filePath(QStringLiteral("own.dxf"));
            const QString otherFile = m_dir->filePath(QStringLiteral("other.dxf"));
            QVERIFY(own->exportDxf(ownFile));
            QVERIFY(other->exportDxf(otherFile));
            QVERIFY(!readFile(dxf).isEmpty());
            QCOMPARE(readFile(dxf), readFile(ownFile));
            QVERIFY(readFile(dxf) != readFile(otherFile));
            framor().windowSet()->setCurrentIndex(0);
        }
        QVERIFY2(boxes.isEmpty(), qPrintable(boxes.summary().join(u'\n')));
    }

    // --- window commands -------------------------------------------------------------------

    void newWindowBecomesCurrent()
    {
        startWithTabs();
        makeJob(QStringLiteral("Job 7"), 7);
        DialogAnswer answers(
            {nameWindow(QStringLiteral("C"), QStringLiteral("check sill"), true)});
        act("actionNewWindow")->trigger();
        QCOMPARE(answers.titles(), QStringList{"WindowName"});
        QCOMPARE(tabTitles(framor()), (QStringList{"A", "B", "C"}));
        QCOMPARE(framor().windowSet()->currentIndex(), 2);
        Window *c = framor().currentWindow();
        QCOMPARE(c, framor().windowSet()->view(2)->window());
        QCOMPARE(c->windowID(), QStringLiteral("C"));
        QCOMPARE(c->series(), QStringLiteral("S100"));
        QCOMPARE(c->supplier(), QStringLiteral("SUP"));
        QCOMPARE(c->count(), 1);
        QCOMPARE(c->notes(), QStringLiteral("check sill"));
        QVERIFY(c->vapour());
        QVERIFY(!c->inner());
        QVERIFY(c->rain());
        QVERIFY(!c->pvcFiller());
        QCOMPARE(c->jobName(), QStringLiteral("Job 7"));
        QCOMPARE(c->jobId(), 7);
        QCOMPARE(framor().currentSeries(), QStringLiteral("S100"));
        QCOMPARE(framor().seriesLabel()->text(), QStringLiteral("S100"));
        QCOMPARE(framor().windowSet()->view(2)->windowID(), QStringLiteral("C"));
        QCOMPARE(framor().windowSet()->view(2)->seriesName(), QStringLiteral("S100"));
        // The tool bars reach the new window.
        framor().frameCountBox()->setValue(5);
        QCOMPARE(c->count(), 5);
    }

    void copyWindowIsTheSameWindow()
    {
        startWithTabs();
        makeJob(QStringLiteral("Job 7"), 7);
        Window *b = windowB();
        b->setJobID(7);
        b->setCount(3);
        b->setRain(true);
        b->setVapour(true);
        b->setPvcFiller(true);
        b->setNotes(QStringLiteral("<b>check sill</b>\nsecond line"));
        b->setMetric(true);
        b->increaseFontSize();
        // Made as the user makes them, with their measurements.
        ElevationView *view = framor().windowSet()->view(1);
        QVERIFY(view->createNewItem("VMullion", "VM-1", QPointF(300, 500)));
        QVERIFY(view->createNewItem("VMullion", "VM-1", QPointF(900, 500)));
        QVERIFY(view->createNewItem("HMullion", "HM-1", QPointF(600, 300)));
        const int snapshots = b->snapshots().size();
        const QString xml = b->toXml();

        DialogAnswer answers({nameCopy(QStringLiteral("B2"))});
        act("actionCopyWindow")->trigger();
        QCOMPARE(answers.titles(), QStringList{"Copy Window"});
        QCOMPARE(tabTitles(framor()), (QStringList{"A", "B", "B2"}));
        Window *copy = framor().currentWindow();
        QCOMPARE(copy, framor().windowSet()->view(2)->window());
        QCOMPARE(copy->windowID(), QStringLiteral("B2"));
        QCOMPARE(withoutId(copy->toXml()), withoutId(xml));
        QVERIFY(copy->toXml() != xml);
        QCOMPARE(copy->jobName(), QStringLiteral("Job 7"));
        QCOMPARE(copy->elevation(), framor().windowSet()->view(2));
        QCOMPARE(b->toXml(), xml);
        QCOMPARE(b->snapshots().size(), snapshots + 1);
        QCOMPARE(copy->snapshots().size(), 2);
        QCOMPARE(framor().frameCountBox()->value(), 3);
    }

    void ampersandShowsInTabs()
    {
        startWithTabs();
        DialogAnswer answers({nameWindow(QStringLiteral("R&D")), nameCopy(QStringLiteral("&Co"))});
        act("actionNewWindow")->trigger();
        act("actionCopyWindow")->trigger();
        WindowSet *tabs = framor().windowSet();
        tabs->addNewWindow(QStringLiteral("A&&B"), QStringLiteral("S100"));
        tabs->copyWindow(QStringLiteral("C&"));
        const QStringList names{"A", "B", "R&D", "&Co", "A&&B", "C&"};
        QCOMPARE(tabs->count(), names.size());
        for (int i = 0; i < tabs->count(); ++i) {
            QCOMPARE(shownTabText(tabs->tabText(i)), names.at(i));
            QVERIFY(QKeySequence::mnemonic(tabs->tabText(i)).isEmpty());
            QCOMPARE(tabs->windowName(i), names.at(i));
            QCOMPARE(tabs->view(i)->window()->windowID(), names.at(i));
        }

        // The names are still told apart as they are.
        MessageRecorder boxes;
        answers.queue(nameCopy(QStringLiteral("R&D")));
        act("actionCopyWindow")->trigger();
        QCOMPARE(boxes.summary(), QStringList{duplicateName});
        answers.queue(nameCopy(QStringLiteral("RD")));
        act("actionCopyWindow")->trigger();
        QCOMPARE(tabs->count(), names.size() + 1);
        QCOMPARE(boxes.count(), 1);
    }

    void refusedNames_data()
    {
        QTest::addColumn<bool>("copy");
        QTest::addColumn<QString>("name");
        QTest::newRow("new, empty name") << false << "";
        QTest::newRow("new, name of a tab") << false << "A";
        QTest::newRow("copy, empty name") << true << "";
        QTest::newRow("copy, name of a tab") << true << "B";
    }
    void refusedNames()
    {
        QFETCH(bool, copy);
        QFETCH(QString, name);
        startWithTabs();
        const int snapshots = windowB()->snapshots().size();
        MessageRecorder boxes;
        DialogAnswer answers;
        if (copy) {
            answers.queue(nameCopy(name));
        } else {
            // The dialog itself refuses an empty name; the command checks all the same.
            answers.queue([name](QDialog *dialog) {
                field<QLineEdit>(dialog, "windowname")->setText(name);
                return int(QDialog::Accepted);
            });
        }
        act(copy ? "actionCopyWindow" : "actionNewWindow")->trigger();
        QCOMPARE(boxes.summary(), QStringList{duplicateName});
        QCOMPARE(boxes.last().parent, nullptr);
        QCOMPARE(tabTitles(framor()), (QStringList{"A", "B"}));
        QCOMPARE(framor().currentWindow(), windowB());
        // Copy takes its snapshot before it asks.
        QCOMPARE(windowB()->snapshots().size(), snapshots + (copy ? 1 : 0));
    }

    void cancelledDialogsMakeNothing_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("New Window") << "actionNewWindow";
        QTest::newRow("Copy Window") << "actionCopyWindow";
    }
    void cancelledDialogsMakeNothing()
    {
        QFETCH(QString, name);
        startWithTabs();
        DialogAnswer answers; // every dialog rejected
        action(framor(), name)->trigger();
        QCOMPARE(answers.titles().size(), 1);
        QCOMPARE(tabTitles(framor()), (QStringList{"A", "B"}));
    }

    void secondNewWindowReplacesTheDialog()
    {
        startWithTabs();
        QPointer<QDialog> first;
        bool firstGone = false;
        DialogAnswer answers({[&](QDialog *dialog) {
                                  first = dialog;
                                  return int(QDialog::Rejected);
                              },
                              [&](QDialog *dialog) {
                                  firstGone = first.isNull() && dialog != nullptr;
                                  return int(QDialog::Rejected);
                              }});
        act("actionNewWindow")->trigger();
        QVERIFY(first);
        QCOMPARE(first->parent(), m_framor.get());
        act("actionNewWindow")->trigger();
        QVERIFY(firstGone);
    }

    void deleteWindow()
    {
        startWithTabs();
        MessageRecorder boxes;
        boxes.queueAnswers({QMessageBox::No});
        act("actionDeleteWindow")->trigger();
        QCOMPARE(boxes.summary(),
                 QStringList{"warning: Confirm Delete? / Are you sure you want to delete this "
                             "window from the job?"});
        QCOMPARE(boxes.last().parent, m_framor.get());
        QCOMPARE(int(boxes.last().buttons), int(QMessageBox::No | QMessageBox::Yes));
        QCOMPARE(int(boxes.last().defaultButton), int(QMessageBox::No));
        QCOMPARE(tabTitles(framor()), (QStringList{"A", "B"}));

        QPointer<Window> b = windowB();
        boxes.queueAnswers({QMessageBox::Yes});
        act("actionDeleteWindow")->trigger();
        QCOMPARE(tabTitles(framor()), QStringList{"A"});
        QVERIFY(b.isNull());
        QCOMPARE(framor().currentWindow(), windowA());

        QPointer<Window> a = windowA();
        boxes.queueAnswers({QMessageBox::Yes});
        act("actionDeleteWindow")->trigger();
        QVERIFY(a.isNull());
        QCOMPARE(framor().windowSet()->count(), 0);
        QVERIFY(!framor().currentWindow());

        // Nothing left to reach: no dialog, no box, no tab.
        boxes.clear();
        DialogAnswer answers;
        for (const char *name :
             {"actionCopyWindow", "actionDeleteWindow", "actionUndoLastAction", "actionLeftAlign",
              "actionRightAlign", "actionTopAlign", "actionBottomAlign", "actionJoin2Items",
              "actionUnJoin2Items", "actionEqualizeSpace", "actionEqualizeSizes",
              "actionClearAlarms", "actionViewAll", "actionIncreaseFont", "actionDecreaseFont",
              "actionPrintWindow", "actionExportWindowToDxf", "actionMetric"})
            act(name)->trigger();
        framor().frameCountBox()->setValue(6);
        framor().scaleSlider()->setValue(300);
        QVERIFY(answers.titles().isEmpty());
        QVERIFY2(boxes.isEmpty(), qPrintable(boxes.summary().join(u'\n')));
        QCOMPARE(framor().windowSet()->count(), 0);
    }

    void connectionsOfOthersStay()
    {
        startWithTabs();
        QSignalSpy spy(framor().frameCountBox(), &QSpinBox::valueChanged);
        framor().windowSet()->setCurrentIndex(0);
        framor().frameCountBox()->setValue(8);
        QCOMPARE(spy.count(), 1);
        QCOMPARE(windowA()->count(), 8);
    }

    void viewJobWithoutAJob()
    {
        startWithTabs();
        MessageRecorder boxes;
        DialogAnswer answers;
        act("actionViewJobDetails")->trigger();
        QCOMPARE(boxes.summary(),
                 QStringList{"warning: No Job / You must create or load a job first"});
        QCOMPARE(boxes.last().parent, nullptr);
        QVERIFY(answers.titles().isEmpty());
    }

    void viewJobRenamesEveryWindow_data()
    {
        QTest::addColumn<bool>("accept");
        QTest::newRow("Update") << true;
        QTest::newRow("Cancel") << false;
    }
    void viewJobRenamesEveryWindow()
    {
        QFETCH(bool, accept);
        startWithTabs();
        makeJob(QStringLiteral("Job 7"), 7);
        for (Window *window : framor().windowList())
            window->setJobName(QStringLiteral("Job 7"));
        DialogAnswer answers({[accept](QDialog *dialog) {
            field<QLineEdit>(dialog, "jobname")->setText(QStringLiteral("Job 8"));
            field<QPushButton>(dialog, accept ? "update_btn" : "cancelbutton")->click();
            return dialog->result();
        }});
        act("actionViewJobDetails")->trigger();
        QCOMPARE(answers.titles(), QStringList{"JobInfo"});
        const QString expected = accept ? QStringLiteral("Job 8") : QStringLiteral("Job 7");
        QCOMPARE(currentJob()->jobname, expected);
        for (Window *window : framor().windowList())
            QCOMPARE(window->jobName(), expected);
    }

    void newJobStartsEmpty()
    {
        startWithTabs();
        makeJob(QStringLiteral("Job 7"), 7);
        QString shown = QStringLiteral("<not asked>");
        DialogAnswer answers({[&shown](QDialog *dialog) {
            shown = field<QLineEdit>(dialog, "jobname")->text();
            return int(QDialog::Rejected);
        }});
        framor().newJob();
        QCOMPARE(answers.titles(), QStringList{"JobInfo"});
        QCOMPARE(shown, QString());
        QVERIFY(currentJob());
        QCOMPARE(currentJob()->jobname, QString());
        QCOMPARE(framor().windowSet()->count(), 0);
        QVERIFY(!framor().currentWindow());
    }

    void brushStylesWindows()
    {
        startWithTabs();
        framor().show();
        act("actionBrushStyles")->trigger();
        act("actionBrushStyles")->trigger();
        QList<QPointer<Brushes>> windows;
        for (Brushes *brushes : framor().findChildren<Brushes *>())
            windows << brushes;
        QCOMPARE(windows.size(), 2);
        for (const QPointer<Brushes> &brushes : std::as_const(windows)) {
            QVERIFY(brushes->isWindow());
            QVERIFY(brushes->isVisible());
        }
        framor().close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        for (const QPointer<Brushes> &brushes : std::as_const(windows))
            QVERIFY(brushes.isNull());
    }

    void exitWithPartsViewersOpen()
    {
        startWithTabs();
        framor().show();
        QList<QPointer<PartsView>> viewers;
        for (int tab : {0, 1}) {
            ElevationView *view = framor().windowSet()->view(tab);
            FrameItem *mullion = view->createNewItem("VMullion", "VM-1", QPointF(300, 500));
            QVERIFY(mullion);
            mullion->showParts();
            viewers << view->window()->partsView();
            QVERIFY(viewers.last() && viewers.last()->isWindow() && viewers.last()->isVisible());
        }
        // Exit ends the event loop; with a viewer left the watchdog would.
        QTimer watchdog;
        watchdog.setSingleShot(true);
        connect(&watchdog, &QTimer::timeout, [] { QCoreApplication::exit(7); });
        watchdog.start(20000);
        QTimer::singleShot(0, act("actionExit"), &QAction::trigger);
        QCOMPARE(QApplication::exec(), 0);
        QVERIFY(!framor().isVisible());
        for (const QPointer<PartsView> &viewer : std::as_const(viewers))
            QVERIFY(!viewer || !viewer->isVisible());
    }
};

// The whole form shows on a desktop screen; the platform's own 800 x 800 one would cut its tool
// bars down.
FRAMOR_TEST_MAIN_ON_SCREEN(ActionsTest, "screen-1920x1080.json")
#include "tst_actions.moc"
