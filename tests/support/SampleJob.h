#pragma once

#include "tests/support/WindowProbe.h"

#include <QString>

#include <memory>

class ElevationView;
class Window;
class WindowSet;

namespace FramorTest {

// The local job server's sample job (server/sample/jobs/1001.xml) as the program opens it: read
// into a tab set by the job reader, on the sample catalogues (loadSampleCatalogues()).
class SampleJob
{
public:
    SampleJob();
    ~SampleJob();
    SampleJob(const SampleJob &) = delete;
    SampleJob &operator=(const SampleJob &) = delete;

    // False when the job did not read.
    bool isRead() const { return m_read; }
    // The window of that id, with its view made as when its tab is shown, or null.
    Window *window(const QString &id) const;
    QList<Window *> windows() const;

private:
    std::unique_ptr<WindowSet> m_tabs;
    bool m_read = false;
};

// The window read back as a job load reads it: WindowProbe's readAsJob(), under the name the
// tests written before it use.
inline std::unique_ptr<ElevationView> readBack(Window *window)
{
    return readAsJob(window);
}

// The item of that name in the window, as the kind asked for; null when there is none.
template<typename T>
T *named(Window *window, const QString &name);

} // namespace FramorTest

#include "scene/Window.h"

template<typename T>
T *FramorTest::named(Window *window, const QString &name)
{
    return dynamic_cast<T *>(window->findItem(name));
}
