#include "app/Framor.h"
#include "app/ListWidget.h"
#include "tests/support/TestMain.h"

#include <QAbstractButton>
#include <QScreen>
#include <QToolBar>
#include <QToolBox>

// Run on a screen of 1366 x 768 (tests/CMakeLists.txt gives the offscreen platform one).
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

private Q_SLOTS:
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
};

FRAMOR_TEST_MAIN(SmallScreenTest)
#include "tst_smallscreen.moc"
