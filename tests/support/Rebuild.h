#pragma once

#include <QString>

#include <memory>

class Window;

namespace FramorTest {

// A new window rebuilt from window XML as a job load does: the job's attributes, its id and
// units from the root, then the items.
std::unique_ptr<Window> rebuildWindow(const QString &xml);

} // namespace FramorTest
