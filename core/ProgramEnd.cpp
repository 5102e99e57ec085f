/*
 * Keeps one process-wide atomic flag, so any thread may set it or poll it without a lock.
 */
#include "core/ProgramEnd.h"

#include <atomic>

namespace ProgramEnd {
namespace {

std::atomic<bool> &ending()
{
    static std::atomic<bool> flag{false};
    return flag;
}

} // namespace

void begin()
{
    ending() = true;
}

bool begun()
{
    return ending();
}

void resetForTests()
{
    ending() = false;
}

} // namespace ProgramEnd
