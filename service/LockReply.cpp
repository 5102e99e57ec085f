#include "service/LockReply.h"

#include "core/Messages.h"
#include "core/XmlLimits.h"

#include <QByteArray>
#include <QDomDocument>
#include <QDomElement>

LockAnswer readLockReply(const QByteArray &body, QString *messageOut)
{
    // A reply nested too deep would stall the lock tick in the DOM: it reads as no answer.
    QDomDocument document;
    if (XmlLimits().check(body))
        document.setContent(body);
    QString value = QStringLiteral("0");
    QString message;
    for (QDomElement e = document.documentElement().firstChildElement(); !e.isNull();
         e = e.nextSiblingElement()) {
        if (e.tagName() == QLatin1String("value"))
            value = e.text();
        else if (e.tagName() == QLatin1String("Message"))
            message = e.text();
    }
    // Only ever shown in a box.
    if (messageOut)
        *messageOut = Messages::excerpt(message);
    if (value == QLatin1String("0") && message.contains(QLatin1Char('1')))
        return LockAnswer::SetRefused;
    if (value == QLatin1String("0") && message.contains(QLatin1Char('0')))
        return LockAnswer::ReleaseRefused;
    if (value == QLatin1String("1"))
        return LockAnswer::Granted;
    return LockAnswer::Refused;
}
