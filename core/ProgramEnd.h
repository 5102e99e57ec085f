#pragma once

// The end of the program that no close asked for: a logout, a shutdown or kill (SIGTERM,
// SIGHUP). From the moment it begins no box is shown and no question answered, no request is
// started, and every wait gives up at once, so that the program ends within moments with what
// it has kept on disk.
namespace ProgramEnd {

void begin();
bool begun();

// Tests only: a program ended in a test's process, and the next one started there.
void resetForTests();

} // namespace ProgramEnd
