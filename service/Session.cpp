/*
 * Keeps the cookie and host of the run in one static pair and decides which texts may enter it.
 * The host check is built up in steps, from digits through numbers, ports and labels to whole
 * names and addresses. splitHostPort later takes a host text apart again for building URLs; it
 * does its own, looser parsing and does not rely on that check.
 */
#include "service/Session.h"

#include <QHostAddress>

#include <algorithm>

namespace {

struct SessionStrings
{
    QString cookie;
    QString host;
};

SessionStrings &strings()
{
    // Built at the first call, so the session can be used even while other static objects are
    // being set up.
    static SessionStrings session;
    return session;
}

bool isDigit(QChar c)
{
    // ASCII digits only; QChar::isDigit would also take the digits of other scripts.
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

bool allDigits(QStringView text)
{
    // all_of is true for an empty range, so empty text has to be refused separately.
    return !text.isEmpty() && std::all_of(text.begin(), text.end(), isDigit);
}

// Decimal without a sign or leading zero, so that no parser reads it differently.
bool isNumberUpTo(QStringView text, int maxDigits, int maxValue)
{
    // The digit limit comes before toInt, so the conversion cannot overflow. "0" passes, "080"
    // does not.
    if (!allDigits(text) || text.size() > maxDigits || (text.size() > 1 && text.front() == u'0'))
        return false;
    return text.toInt() <= maxValue;
}

bool isPort(QStringView text)
{
    // isNumberUpTo lets "0" through, hence the lower bound: "65535" is a port, "0" and "65536" are
    // not.
    return isNumberUpTo(text, 5, 65535) && text.toInt() >= 1;
}

bool isIPv4(QStringView text)
{
    // split keeps empty parts: "1.2..4" has four, one of them empty and refused, and "1.2.3.4."
    // has five.
    const QList<QStringView> octets = text.split(u'.');
    return octets.size() == 4 && std::all_of(octets.begin(), octets.end(), [](QStringView octet) {
               return isNumberUpTo(octet, 3, 255);
           });
}

bool isLabel(QStringView label)
{
    // The empty label goes first, since front and back need a character. 63 here and 253 for the
    // whole name are the DNS limits.
    if (label.isEmpty() || label.size() > 63 || label.front() == u'-' || label.back() == u'-')
        return false;
    return std::all_of(label.begin(), label.end(), [](QChar c) {
        return isDigit(c) || (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z') || c == u'-';
    });
}

bool isHostName(QStringView text)
{
    if (text.isEmpty() || text.size() > 253)
        return false;
    // A trailing dot leaves an empty last label, so "example.org." is refused.
    const QList<QStringView> labels = text.split(u'.');
    if (!std::all_of(labels.begin(), labels.end(), isLabel))
        return false;
    // A name whose last label is a number can only be an IPv4 address.
    return !allDigits(labels.last()) || isIPv4(text);
}

bool isIPv6(QStringView text)
{
    // Hex digits, colons and an IPv4 tail only: no zone, which has no place in a Host header.
    const bool plain = std::all_of(text.begin(), text.end(), [](QChar c) {
        return isDigit(c) || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F') || c == u':' ||
               c == u'.';
    });
    QHostAddress address;
    return plain && !text.isEmpty() && address.setAddress(text.toString()) &&
           address.protocol() == QAbstractSocket::IPv6Protocol;
}

} // namespace

QString sessionCookie()
{
    return strings().cookie;
}

QString sessionHost()
{
    return strings().host;
}

SessionProblem setSession(const QString &cookie, const QString &host)
{
    // Both values are checked before either is written, so a bad host cannot leave a new cookie
    // beside the old host.
    if (!isValidSessionCookie(cookie))
        return SessionProblem::InvalidCookie;
    if (!isValidSessionHost(host))
        return SessionProblem::InvalidHost;
    strings().cookie = cookie;
    strings().host = host;
    return SessionProblem::None;
}

void clearSession()
{
    strings() = SessionStrings();
}

bool isValidSessionCookie(const QString &cookie)
{
    return std::none_of(cookie.begin(), cookie.end(),
                        [](QChar c) { return c.unicode() < 0x20 || c.unicode() == 0x7f; });
}

bool isValidSessionHost(const QString &host)
{
    if (host.isEmpty())
        return true;
    const QStringView text(host);
    if (text.front() == u'[') {
        // In "[::1]:8443" the bracket closes at 4: the address is "::1", the rest ":8443" and the
        // port "8443".
        const qsizetype close = text.indexOf(u']');
        if (close < 0 || !isIPv6(text.mid(1, close - 1)))
            return false;
        const QStringView rest = text.mid(close + 1);
        return rest.isEmpty() || (rest.front() == u':' && isPort(rest.mid(1)));
    }
    // The first colon splits the text, so a bare IPv6 address fails: "::1" leaves an empty name.
    const qsizetype colon = text.indexOf(u':');
    if (colon < 0)
        return isHostName(text);
    return isHostName(text.left(colon)) && isPort(text.mid(colon + 1));
}

// *host and *port are written only once the whole text has passed, so on false they keep their
// values; either pointer may be null.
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
        // toUInt also takes a sign or surrounding spaces, as in "+80", which the loop below
        // refuses. Leading zeros pass: "0443" is 443.
        const uint value = portText.toUInt(&isNumber);
        for (QChar c : portText) {
            if (c < QLatin1Char('0') || c > QLatin1Char('9'))
                isNumber = false;
        }
        if (!isNumber || value < 1 || value > 65535)
            return false;
        number = quint16(value);
    }
    if (host)
        *host = name;
    if (port)
        *port = number;
    return true;
}
