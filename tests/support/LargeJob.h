#pragma once

#include <QByteArray>

namespace FramorTest {

// A job file of `count` windows: the windows of `job` over and over, each copy under a name of
// its own (the id and the round: "W1 1", "W2 1", "W1 2", ...), the rest of the job as it is.
// Empty when `job` holds no window.
QByteArray repeatedWindowsJob(const QByteArray &job, int count);

} // namespace FramorTest
