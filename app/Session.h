#pragma once

#include <QString>

// The two values every server request carries, set once from the bootstrap file: the cookie
// ("PHPSESSID=" and the session code) and the host, which may carry a port ("localhost:8443").
extern QString sessionCookie;
extern QString sessionHost;

// The host name and port of a host text, the port 443 when it has none. "[::1]:8443" gives
// "::1". False for an empty host or a port that is not a number from 1 to 65535.
bool splitHostPort(const QString &hostText, QString *host, quint16 *port);
