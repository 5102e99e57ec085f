#pragma once

#include <QString>

// The server session of the whole run: the value of every request's "Cookie" header
// ("PHPSESSID=" and the session code) and the job server's host, with an optional port.
// Both start empty; only setSession writes them, so no request header can be given a line end.

enum class SessionProblem { None, InvalidCookie, InvalidHost };

QString sessionCookie();
QString sessionHost();

// Writes both strings when both pass the checks below; otherwise leaves both as they were and
// tells which failed (the cookie is checked first). Empty values are taken as they are.
SessionProblem setSession(const QString &cookie, const QString &host);
void clearSession();

// No control character (U+0000 to U+001F, U+007F).
bool isValidSessionCookie(const QString &cookie);
// Empty, or a host name, an IPv4 address or a bracketed IPv6 address, with an optional ":port"
// of 1 to 65535, and nothing else.
bool isValidSessionHost(const QString &host);

// The host name and port of a host text, the port 443 when it has none; "[::1]:8443" gives
// "::1". False for an empty host or a port that is not a number from 1 to 65535.
bool splitHostPort(const QString &hostText, QString *host, quint16 *port);
