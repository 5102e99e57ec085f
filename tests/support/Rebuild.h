#pragma once

#include <QString>

#include <memory>

class Window;

namespace FramorTest {

// A new window read from window XML by the job reader, as a job load reads it (the window
// alone in a job whose id is the text's JobID); an empty window when the reader refuses it.
std::unique_ptr<Window> rebuildWindow(const QString &xml);

} // namespace FramorTest
