#pragma once

#include <functional>

namespace FramorTest {

// How a body run under a file-size limit ended.
enum class LimitedRun { Succeeded, Failed, Crashed };

// Runs `body` in a forked child whose files cannot grow past `limitBytes`, as on a full disk:
// SIGXFSZ is ignored, so a write past the limit fails with EFBIG instead of killing the child.
// What the body wrote stays on disk for the parent to look at; boxes and other state of the
// child are lost with it, so the body must not show any.
LimitedRun runWithFileSizeLimit(long long limitBytes, const std::function<bool()> &body);

} // namespace FramorTest
