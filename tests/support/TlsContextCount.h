#pragma once

namespace FramorTest {

// How many TLS contexts the process has built for client connections since the first call,
// whoever built them: our own sockets and Qt's network managers alike. Each context holds a
// certificate store made from every trusted CA certificate, so this counts those stores.
int clientTlsContextsBuilt();

} // namespace FramorTest
