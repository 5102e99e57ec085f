#pragma once

#include <QString>

#include <memory>

class Framor;
class QAction;
class QTemporaryDir;
class Window;

namespace FramorTest {

// What the tests of the main window's commands share: the fixture catalogue, a folder for the
// files a test writes, and a main window past start-up with tabs "A" and "B" of series S100.
class MainWindowCase
{
protected:
    MainWindowCase();
    ~MainWindowCase();

    // From the test's init() and cleanup().
    void beginCase();
    void endCase();

    // Makes the main window, B current.
    void startWithTabs();
    Framor &framor() { return *m_framor; }
    QAction *act(const char *name);
    QAction *action(const QString &name);
    Window *windowA() const;
    Window *windowB() const;
    // A current job of that name and id.
    void makeJob(const QString &name, int id);

    std::unique_ptr<Framor> m_framor;
    std::unique_ptr<QTemporaryDir> m_dir;
};

} // namespace FramorTest
