#include "app/Framor.h"
#include "app/ListWidget.h"
#include "app/WindowSet.h"
#include "scene/ElevationView.h"
#include "scene/Window.h"
#include "tests/support/Catalogue.h"
#include "tests/support/TestMain.h"

#include <QAbstractButton>
#include <QScreen>
#include <QSpinBox>
#include <QToolBar>
#include <QToolBox>

// Run on a screen of 1366 x 768 (the program gives the offscreen platform one).
class SmallScreenTest : public QObject
{
    Q_OBJECT

private:
    // Where the widget lies on the screen.
    static QRect onScreen(const QWidget *widget)
    {
        return QRect(widget->mapToGlobal(QPoint(0, 0)), widget->size());
    }

    // The whole window and every palette of the tool box, each page opened in turn, lie within
    // the screen's available area.
    static void checkEverythingInView(Framor *framor)
    {
        const QRect available = framor->screen()->availableGeometry();
        QVERIFY2(available.contains(framor->frameGeometry()),
                 qPrintable(QStringLiteral("%1,%2 %3x%4")
                                .arg(framor->frameGeometry().x())
                                .arg(framor->frameGeometry().y())
                                .arg(framor->frameGeometry().width())
                                .arg(framor->frameGeometry().height())));
        auto *toolBox = framor->findChild<QToolBox *>(QStringLiteral("toolBox"));
        QVERIFY(toolBox);
        QCOMPARE(toolBox->count(), 9);
        const QList<QAbstractButton *> titles = toolBox->findChildren<QAbstractButton *>();
        for (int page = 0; page < toolBox->count(); ++page) {
            toolBox->setCurrentIndex(page);
            QCoreApplication::processEvents();
            for (QAbstractButton *title : titles) {
                QVERIFY(title->isVisible());
                QVERIFY2(available.contains(onScreen(title)), qPrintable(title->text()));
            }
            const auto *palette = toolBox->widget(page)->findChild<ListWidget *>();
            QVERIFY(palette);
            QVERIFY2(palette->isVisible(), qPrintable(toolBox->itemText(page)));
            // room for a few entries at least
            QVERIFY2(palette->viewport()->height() >= 3 * palette->fontMetrics().height(),
                     qPrintable(toolBox->itemText(page)));
            QVERIFY2(available.contains(onScreen(palette)), qPrintable(toolBox->itemText(page)));
        }
        toolBox->setCurrentIndex(2);
        // and every tool bar entry, none left to an overflow menu
        for (const QToolBar *bar : framor->findChildren<QToolBar *>()) {
            for (QAction *entry : bar->actions()) {
                const QWidget *shown = bar->widgetForAction(entry);
                QVERIFY2(shown && shown->isVisible(), qPrintable(entry->objectName()));
                QVERIFY2(available.contains(onScreen(shown)), qPrintable(entry->objectName()));
            }
        }
    }

    // The tool box's title of a page.
    static QAbstractButton *pageHeader(QToolBox *toolBox, int page)
    {
        for (QAbstractButton *button : toolBox->findChildren<QAbstractButton *>()) {
            if (button->text() == toolBox->itemText(page) && button->isVisible())
                return button;
        }
        return nullptr;
    }

private Q_SLOTS:
    void initTestCase()
    {
        QString error;
        QVERIFY2(FramorTest::loadFixtureCatalogue(QStringLiteral("catalogue.sql"), &error),
                 qPrintable(error));
    }

    void theScreen()
    {
        QCOMPARE(QGuiApplication::primaryScreen()->geometry(), QRect(0, 0, 1366, 768));
    }

    // Shown with its bare form, as the program shows it before the catalogues load; then with
    // its menus and tool bars.
    void opensInsideTheScreen()
    {
        Framor framor;
        framor.show();
        QVERIFY(QTest::qWaitForWindowExposed(&framor));
        QCoreApplication::processEvents();
        checkEverythingInView(&framor);
        if (QTest::currentTestFailed())
            return;
        framor.startup();
        QCoreApplication::processEvents();
        checkEverythingInView(&framor);
        if (QTest::currentTestFailed())
            return;
        // and so it stays when the user restores it from the maximised window it opens as
        framor.showNormal();
        QCoreApplication::processEvents();
        QVERIFY(!framor.isMaximized());
        checkEverythingInView(&framor);
    }

    // A click on a palette entry (as a drag begins), then on another page's title: the focus
    // stays with the palettes, or on the canvas, never in the tool bar's frame-count box, and
    // the next key changes no frame count. Every other page in turn.
    void pageChangeLeavesTheFocusWhereTheUserWorked_data()
    {
        QTest::addColumn<bool>("onCanvas");
        QTest::addColumn<int>("key");
        QTest::newRow("palette, Up") << false << int(Qt::Key_Up);
        QTest::newRow("palette, a digit") << false << int(Qt::Key_5);
        QTest::newRow("canvas, Up") << true << int(Qt::Key_Up);
        QTest::newRow("canvas, a digit") << true << int(Qt::Key_5);
    }
    void pageChangeLeavesTheFocusWhereTheUserWorked()
    {
        QFETCH(bool, onCanvas);
        QFETCH(int, key);
        Framor framor;
        framor.startup();
        framor.windowSet()->addNewWindow(QStringLiteral("W1"), QStringLiteral("SP"));
        framor.show();
        framor.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&framor));
        Window *window = framor.currentWindow();
        ElevationView *view = framor.windowSet()->view(0);
        QVERIFY(framor.frameCountBox()->isVisible()); // the tool bar is whole on this screen
        auto *toolBox = framor.findChild<QToolBox *>(QStringLiteral("toolBox"));
        ListWidget *jamb = framor.palette(QStringLiteral("Jamb"));
        QVERIFY(jamb->count() > 0);
        const int jambPage = 2; // where the tool box opens
        for (int page = 0; page < toolBox->count(); ++page) {
            if (page == jambPage)
                continue;
            const QString turn = toolBox->itemText(page);
            QTest::mouseClick(pageHeader(toolBox, jambPage), Qt::LeftButton);
            QCOMPARE(toolBox->currentIndex(), jambPage);
            QWidget *worked = jamb;
            if (onCanvas) {
                QTest::mouseClick(view->viewport(), Qt::LeftButton);
                worked = view;
            } else {
                QTest::mouseClick(jamb->viewport(), Qt::LeftButton, {},
                                  jamb->visualItemRect(jamb->item(0)).center());
            }
            QCOMPARE(QApplication::focusWidget(), worked);

            QTest::mouseClick(pageHeader(toolBox, page), Qt::LeftButton);
            QCOMPARE(toolBox->currentIndex(), page);
            QWidget *focus = QApplication::focusWidget();
            QTest::keyClick(focus ? focus : &framor, Qt::Key(key));
            QVERIFY2(
                window->count() == 1,
                qPrintable(
                    QStringLiteral("%1: a frame count of %2").arg(turn).arg(window->count())));
            QCOMPARE(framor.frameCountBox()->value(), 1);
            QWidget *expected = onCanvas ? static_cast<QWidget *>(view)
                                         : toolBox->widget(page)->findChild<ListWidget *>();
            QVERIFY2(focus == expected,
                     qPrintable(turn + QStringLiteral(": the focus in ") +
                                (focus ? focus->objectName() : QStringLiteral("nothing"))));
        }
    }
};

FRAMOR_TEST_MAIN_ON_SCREEN(SmallScreenTest, "screen-1366x768.json")
#include "tst_smallscreen.moc"
