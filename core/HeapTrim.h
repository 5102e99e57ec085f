#pragma once

// Gives the memory the heap holds free back to the system. The C library keeps what it freed
// for the thread that allocated it: a document parsed on a thread of its own and then freed
// bit by bit while the main thread builds what it read stays resident beside it, until trimmed.
// Takes time in proportion to the heap (tens of milliseconds at a gigabyte); does nothing
// where the library has no such call.
void trimHeap();
