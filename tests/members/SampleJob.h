#pragma once

#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

class ElevationView;
class FrameItem;
class Window;

// The sample job of the local job server (server/sample), opened as the program opens it: its
// catalogue in Material, each window read into a view of its own.
class SampleJob
{
public:
    SampleJob();
    ~SampleJob();

    // False, with the reason in `error`, when the catalogue or the job does not load.
    bool load(QString *error);
    // The window of that id; null when the job has none.
    Window *window(const QString &id) const;

private:
    std::vector<std::unique_ptr<ElevationView>> m_views;
};

// The window's parts rows, as the estimating wizard collects them (table `parts` emptied first).
QStringList partsRows(Window *window);
