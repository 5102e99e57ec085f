#pragma once

#include <functional>

namespace FramorTest {

// Runs events until done() holds or timeoutMs have passed; false on the timeout. Unlike
// QTest::qWaitFor, which sleeps 10 ms between batches of events, it wakes for each event, so
// an exchange of many small steps (a TLS handshake, a reply) is not held up at every one.
bool waitFor(const std::function<bool()> &done, int timeoutMs = 5000);

// Runs events until every timer of no interval started before has fired (a box posted from the
// event loop has come); false if that takes past timeoutMs.
bool waitForPosted(int timeoutMs = 5000);

} // namespace FramorTest
