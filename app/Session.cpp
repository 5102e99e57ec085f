/*
 * Holds the session's two shared texts, empty until assigned, and splits a host text by first
 * separating name and port, then checking both.
 */
#include "app/Session.h"

QString sessionCookie;
QString sessionHost;

bool splitHostPort(const QString &hostText, QString *host, quint16 *port)
{
    QString name = hostText;
    QString portText;
    if (name.startsWith(QLatin1Char('['))) {
        const int close = name.indexOf(QLatin1Char(']'));
        if (close < 0)
            return false;
        const QString rest = name.mid(close + 1);
        if (!rest.isEmpty()) {
            if (!rest.startsWith(QLatin1Char(':')))
                return false;
            portText = rest.mid(1);
            if (portText.isEmpty())
                return false;
        }
        // For "[::1]:8443" the bracket closes at 4, so three characters are taken from position 1.
        name = name.mid(1, close - 1);
    } else {
        const int colon = name.lastIndexOf(QLatin1Char(':'));
        // More than one colon without brackets is a bare IPv6 address.
        if (colon >= 0 && name.indexOf(QLatin1Char(':')) == colon) {
            portText = name.mid(colon + 1);
            name = name.left(colon);
            if (portText.isEmpty())
                return false;
        }
    }
    if (name.isEmpty())
        return false;
    quint16 number = 443;
    if (!portText.isEmpty()) {
        bool isNumber = false;
        const uint value = portText.toUInt(&isNumber);
        // toUInt alone would also accept a sign or surrounding spaces, as in "+80".
        for (QChar c : portText) {
            if (c < QLatin1Char('0') || c > QLatin1Char('9'))
                isNumber = false;
        }
        if (!isNumber || value < 1 || value > 65535)
            return false;
        number = quint16(value);
    }
    // Written only after every check has passed, so a failure leaves the caller's values alone;
    // either pointer may be null.
    if (host)
        *host = name;
    if (port)
        *port = number;
    return true;
}
