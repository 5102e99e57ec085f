#include "app/WindowSet.h"
#include "app/WindowTabBar.h"
#include "scene/ElevationView.h"
#include "scene/Window.h"
#include "service/Job.h"
#include "service/JobReader.h"
#include "tests/support/TestMain.h"

#include <QPainter>
#include <QRandomGenerator>
#include <QTabWidget>
#include <QToolButton>

#include <memory>

namespace {

// What a user does to the tabs: a new window (made current), the current one deleted, another
// tab chosen, a window renamed, the main window made wider or narrower (to `index` pixels).
struct Step
{
    enum Kind { Add, RemoveCurrent, Choose, Rename, Resize } kind;
    int index = 0;
    QString title;
};

QString describe(const QList<Step> &steps)
{
    QStringList lines;
    const char *names[] = {"add", "remove current", "choose", "rename", "resize"};
    for (const Step &step : steps)
        lines << QStringLiteral("%1 %2 %3").arg(names[step.kind]).arg(step.index).arg(step.title);
    return lines.join(QLatin1Char('\n'));
}

// The tab set and a tab widget taken through the same steps, side by side: what they hold and
// announce, and what they show.
class Pair
{
public:
    Pair()
    {
        for (QWidget *widget : {static_cast<QWidget *>(&set), static_cast<QWidget *>(&tabs)}) {
            widget->resize(520, 260);
            widget->setAttribute(Qt::WA_DontShowOnScreen);
            widget->show();
        }
        QObject::connect(&set, &WindowSet::currentChanged,
                         [this](int index) { setChanges << index; });
        QObject::connect(&tabs, &QTabWidget::currentChanged,
                         [this](int index) { tabChanges << index; });
    }

    void apply(const Step &step)
    {
        switch (step.kind) {
        case Step::Add:
            set.addNewWindow(step.title, QString());
            tabs.setCurrentIndex(tabs.addTab(new ElevationView, WindowSet::tabTitle(step.title)));
            break;
        case Step::RemoveCurrent:
            if (tabs.count() > 0) {
                set.removeWindow();
                QWidget *page = tabs.currentWidget();
                tabs.removeTab(tabs.currentIndex());
                delete page;
            }
            break;
        case Step::Choose:
            set.setCurrentIndex(step.index);
            tabs.setCurrentIndex(step.index);
            break;
        case Step::Rename:
            set.setTabText(step.index, WindowSet::tabTitle(step.title));
            tabs.setTabText(step.index, WindowSet::tabTitle(step.title));
            break;
        case Step::Resize:
            set.resize(step.index, 260);
            tabs.resize(step.index, 260);
            break;
        }
    }

    // Empty when both agree, else what differs.
    QString difference(bool pixels)
    {
        if (set.count() != tabs.count())
            return QStringLiteral("count %1, tab widget %2").arg(set.count()).arg(tabs.count());
        if (set.currentIndex() != tabs.currentIndex())
            return QStringLiteral("current %1, tab widget %2")
                .arg(set.currentIndex())
                .arg(tabs.currentIndex());
        for (int i = 0; i < set.count(); ++i) {
            if (set.tabText(i) != tabs.tabText(i))
                return QStringLiteral("tab %1 reads %2, tab widget %3")
                    .arg(i)
                    .arg(set.tabText(i), tabs.tabText(i));
        }
        if (setChanges != tabChanges)
            return QStringLiteral("current changes %1, tab widget %2")
                .arg(toString(setChanges), toString(tabChanges));
        const QList<QToolButton *> buttons = tabs.tabBar()->findChildren<QToolButton *>();
        for (int i = 0; i < 2; ++i) {
            const QToolButton *mine = set.tabBar()->scrollButton(i == 1);
            const QToolButton *theirs = buttons.at(i);
            if (mine->isVisible() != theirs->isVisible() ||
                (mine->isVisible() && (mine->isEnabled() != theirs->isEnabled() ||
                                       mine->geometry() != theirs->geometry())))
                return QStringLiteral("the %1 scroll button differs").arg(i ? "right" : "left");
        }
        if (pixels) {
            // The scroll buttons as buttons (above); the pixels of the rest. (What of a tab
            // reaching under a button shows at its corners is the tab widget's own affair.)
            QImage shown = set.grab().toImage();
            QImage expected = tabs.grab().toImage();
            for (const QToolButton *button : buttons) {
                if (!button->isVisible())
                    continue;
                const QRect area(button->mapTo(&tabs, QPoint()), button->size());
                for (QImage *image : {&shown, &expected}) {
                    QPainter painter(image);
                    painter.fillRect(area, Qt::magenta);
                }
            }
            if (!alike(shown, expected)) {
                const QString base = QStringLiteral(FRAMOR_TEST_BINARY_DIR "/windowtabs-");
                shown.save(base + QStringLiteral("set.png"));
                expected.save(base + QStringLiteral("widget.png"));
                return QStringLiteral("they look different: %1set.png, %1widget.png").arg(base);
            }
        }
        return QString();
    }

    WindowSet set;
    QTabWidget tabs;
    QList<int> setChanges;
    QList<int> tabChanges;

private:
    // The same size, and no pixel further from the other than a shade of antialiasing (the
    // tear at a cut-off end is drawn a level darker or lighter here and there).
    static bool alike(const QImage &one, const QImage &other)
    {
        if (one.size() != other.size())
            return false;
        const QImage a = one.convertToFormat(QImage::Format_RGB32);
        const QImage b = other.convertToFormat(QImage::Format_RGB32);
        for (int y = 0; y < a.height(); ++y) {
            const auto *lineA = reinterpret_cast<const QRgb *>(a.constScanLine(y));
            const auto *lineB = reinterpret_cast<const QRgb *>(b.constScanLine(y));
            for (int x = 0; x < a.width(); ++x) {
                const QRgb p = lineA[x];
                const QRgb q = lineB[x];
                if (std::abs(qRed(p) - qRed(q)) > 2 || std::abs(qGreen(p) - qGreen(q)) > 2 ||
                    std::abs(qBlue(p) - qBlue(q)) > 2)
                    return false;
            }
        }
        return true;
    }

    static QString toString(const QList<int> &list)
    {
        QStringList texts;
        for (int value : list)
            texts << QString::number(value);
        return texts.join(QLatin1Char(','));
    }
};

// The first step after which the two differ, or -1.
int firstDifference(const QList<Step> &steps, bool pixels, QString *why)
{
    Pair pair;
    for (int i = 0; i < steps.size(); ++i) {
        pair.apply(steps.at(i));
        *why = pair.difference(pixels);
        if (!why->isEmpty())
            return i;
    }
    return -1;
}

QList<Step> randomSteps(QRandomGenerator &random, int length)
{
    static const QStringList names = {"W1",  "Entrance Bay", "R&D", "A",       "Ribbon North 12",
                                      "&&x", "Clerestory",   "",    "Door Bay"};
    QList<Step> steps;
    int count = 0;
    for (int i = 0; i < length; ++i) {
        Step step{Step::Kind(random.bounded(count > 0 ? 5 : 1)), 0, QString()};
        step.index = count > 0 ? int(random.bounded(count)) : 0;
        if (step.kind == Step::Resize)
            step.index = 200 + int(random.bounded(500));
        step.title = names.at(int(random.bounded(int(names.size()))));
        if (step.kind == Step::Add)
            ++count;
        if (step.kind == Step::RemoveCurrent)
            --count;
        // Adding is likelier than the rest, so that the tabs come to overflow the bar.
        if (step.kind == Step::Choose && random.bounded(3) == 0) {
            step.kind = Step::Add;
            ++count;
        }
        steps.append(step);
    }
    return steps;
}

} // namespace

class WindowTabsTest : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    // The tab set holds, announces and draws what a tab widget would after the same steps: tabs
    // added, deleted, chosen and renamed, in seeded random sequences; a failure is shrunk to its
    // fewest steps.
    void behavesAsATabWidget()
    {
        const quint32 seeds[] = {1, 2, 3, 4, 5, 6, 7, 8};
        for (quint32 seed : seeds) {
            QRandomGenerator random(seed);
            QList<Step> steps = randomSteps(random, 40);
            QString why;
            int failed = firstDifference(steps, true, &why);
            if (failed < 0)
                continue;
            steps = steps.mid(0, failed + 1);
            for (int i = int(steps.size()) - 2; i >= 0; --i) {
                QList<Step> fewer = steps;
                fewer.removeAt(i);
                QString fewerWhy;
                if (firstDifference(fewer, true, &fewerWhy) >= 0) {
                    steps = fewer;
                    why = fewerWhy;
                }
            }
            QFAIL(qPrintable(
                QStringLiteral("seed %1, after:\n%2\n%3").arg(seed).arg(describe(steps), why)));
        }
    }

    // Past the width of the bar the scroll buttons show; the current tab is always in view,
    // and the buttons bring the tabs beyond either end into view without changing it.
    void scrollsToTheCurrentTab()
    {
        Pair pair;
        for (int i = 0; i < 60; ++i)
            pair.apply({Step::Add, 0, QStringLiteral("Window %1").arg(i)});
        QCOMPARE(pair.difference(true), QString());
        WindowTabBar *bar = pair.set.tabBar();
        QToolButton *left = bar->scrollButton(false);
        QToolButton *right = bar->scrollButton(true);
        QVERIFY(left->isVisible() && right->isVisible());
        QVERIFY(bar->tabArea().contains(bar->tabRect(59)));
        QVERIFY(left->isEnabled() && !right->isEnabled());

        pair.apply({Step::Choose, 0, {}});
        QVERIFY(bar->tabArea().contains(bar->tabRect(0)));
        QVERIFY(!left->isEnabled() && right->isEnabled());
        QCOMPARE(pair.difference(true), QString());

        // The first tab cut off at the right end comes whole into view, one click each.
        for (int click = 0; click < 3; ++click) {
            const int cut = bar->tabAt(QPoint(bar->tabArea().right(), 5));
            right->click();
            QVERIFY(bar->tabArea().contains(bar->tabRect(cut)));
        }
        QCOMPARE(bar->currentIndex(), 0);
        left->click();
        left->click();
        left->click();
        QVERIFY(bar->tabArea().contains(bar->tabRect(0)));
        QVERIFY(!left->isEnabled());
    }

    // A press on a tab makes it current; the wheel and the arrow keys step to the next.
    void mouseAndKeysChooseTabs()
    {
        Pair pair;
        for (const char *name : {"A", "B", "C"})
            pair.apply({Step::Add, 0, QString::fromLatin1(name)});
        WindowTabBar *bar = pair.set.tabBar();
        QTest::mouseClick(bar, Qt::LeftButton, {}, bar->tabRect(1).center());
        QCOMPARE(pair.set.currentIndex(), 1);
        QTest::keyClick(bar, Qt::Key_Right);
        QCOMPARE(pair.set.currentIndex(), 2);
        QTest::keyClick(bar, Qt::Key_Right);
        QCOMPARE(pair.set.currentIndex(), 2);
        QTest::keyClick(bar, Qt::Key_Left);
        QCOMPARE(pair.set.currentIndex(), 1);
        QWheelEvent down(bar->tabRect(0).center(), bar->mapToGlobal(bar->tabRect(0).center()), {},
                         QPoint(0, -120), Qt::NoButton, {}, Qt::NoScrollPhase, false);
        QApplication::sendEvent(bar, &down);
        QCOMPARE(pair.set.currentIndex(), 2);
        // Ctrl+Tab goes round from the page, as in a tab widget.
        QTest::keyClick(pair.set.currentView(), Qt::Key_Tab, Qt::ControlModifier);
        QCOMPARE(pair.set.currentIndex(), 0);
        QTest::keyClick(pair.set.currentView(), Qt::Key_Backtab,
                        Qt::ControlModifier | Qt::ShiftModifier);
        QCOMPARE(pair.set.currentIndex(), 2);
    }

    // A window read has no view until its tab is shown: the job's windows are all in the set,
    // the views only of the tabs looked at.
    void viewsWhenShown()
    {
        WindowSet set;
        set.resize(400, 300);
        set.show();
        Job job;
        JobReader reader;
        QVERIFY(set.readJob(reader,
                            "<Framor version=\"3.0\"><Job><Windows><Window WindowID=\"A\"/>"
                            "<Window WindowID=\"B\"/><Window WindowID=\"C\"/></Windows></Job>"
                            "</Framor>",
                            &job));
        QCOMPARE(set.count(), 3);
        QCOMPARE(set.windows().size(), 3);
        QCOMPARE(set.windows().at(2)->windowID(), QStringLiteral("C"));
        QVERIFY(set.madeView(0));
        QVERIFY(!set.madeView(1));
        QVERIFY(!set.madeView(2));
        QVERIFY(!set.windows().at(2)->elevation());

        QList<Window *> announced;
        connect(&set, &WindowSet::currentWindowChanged,
                [&announced](Window *window) { announced << window; });
        set.setCurrentIndex(2);
        QCOMPARE(announced, QList<Window *>{set.window(2)});
        ElevationView *view = set.madeView(2);
        QVERIFY(view);
        QCOMPARE(view->window(), set.window(2));
        QCOMPARE(set.window(2)->elevation(), view);
        QCOMPARE(set.currentView(), view);
        QVERIFY(view->isVisible());
        QVERIFY(!set.madeView(1));
        // Asked for, a view is made for any tab.
        QVERIFY(set.view(1));
        QCOMPARE(set.view(1)->windowID(), QStringLiteral("B"));
        QCOMPARE(set.currentView(), view);

        QPointer<Window> unseen = set.window(1);
        set.removeAllWindows();
        QCOMPARE(set.count(), 0);
        QVERIFY(!unseen);
    }
};

FRAMOR_TEST_MAIN(WindowTabsTest)
#include "tst_windowtabs.moc"
