#pragma once

#include <QApplication>
#include <QtTest>

namespace FramorTest {

// Before the application object exists: offscreen platform, a fresh TMPDIR (and XDG homes inside
// it), and QStandardPaths' test mode, so that nothing a test writes touches the user's files.
// Without TMPDIR the fresh directory is made in /dev/shm when it has room, else in /tmp.
// `screen` names a file of tests/fixtures that gives the platform its screens: a program whose
// checks depend on the screen's size has it however it is run, alone or by CTest.
void prepareEnvironment(const char *screen = nullptr);

// After the application exists: an unexpected message box fails the running test.
void installGuards();

// Registers the program's item kinds with the factory, as the program does at start.
void registerItemKinds();

// Removes the fresh temporary directory (unless FRAMOR_KEEP_TMP is set).
void cleanup();

// The fresh directory the test runs in (what QDir::tempPath() answers).
QString freshTempDir();

} // namespace FramorTest

// Used instead of QTEST_MAIN.
#define FRAMOR_TEST_MAIN(TestObject) FRAMOR_TEST_MAIN_ON_SCREEN(TestObject, nullptr)

// The same on the screens of a file of tests/fixtures ("screen-1366x768.json").
#define FRAMOR_TEST_MAIN_ON_SCREEN(TestObject, screen)                                            \
    int main(int argc, char **argv)                                                               \
    {                                                                                             \
        FramorTest::prepareEnvironment(screen);                                                   \
        QApplication app(argc, argv);                                                             \
        app.setAttribute(Qt::AA_Use96Dpi, true);                                                  \
        FramorTest::installGuards();                                                              \
        FramorTest::registerItemKinds();                                                          \
        int status = 0;                                                                           \
        {                                                                                         \
            TestObject testObject;                                                                \
            QTEST_SET_MAIN_SOURCE_PATH                                                            \
            status = QTest::qExec(&testObject, argc, argv);                                       \
        }                                                                                         \
        FramorTest::cleanup();                                                                    \
        return status;                                                                            \
    }
