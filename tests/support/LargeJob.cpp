/*
 * Enlarges a job file by text replacement, without parsing it as XML. The stretch from the first
 * window to the end of the last is replaced by the copies, and what stands before and after it is
 * kept.
 */
#include "tests/support/LargeJob.h"

#include <QRegularExpression>
#include <QStringList>

namespace FramorTest {

QByteArray repeatedWindowsJob(const QByteArray &job, int count)
{
    // Job files are Latin-1: read and written as such, every byte stays what it was.
    const QString text = QString::fromLatin1(job);
    // The match is lazy, so it stops at the first closing tag, and the trailing space is taken
    // along to keep the copies apart.
    static const QRegularExpression window(QStringLiteral("<Window\\s.*?</Window>\\s*"),
                                           QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression id(QStringLiteral("WindowID=\"([^\"]*)\""));
    QStringList windows;
    for (auto it = window.globalMatch(text); it.hasNext();)
        windows.append(it.next().captured(0));
    if (windows.isEmpty())
        return QByteArray();
    const qsizetype start = text.indexOf(windows.first());
    const qsizetype end = text.indexOf(windows.last()) + windows.last().size();
    QString body;
    for (int i = 0; i < count; ++i) {
        QString copy = windows.at(i % windows.size());
        // With two windows, i = 2 takes the first one again in round 2 / 2 + 1 = 2, so W1 becomes
        // "W1 2".
        copy.replace(id, QStringLiteral("WindowID=\"\\1 %1\"").arg(i / windows.size() + 1));
        body += copy;
    }
    return (text.left(start) + body + text.mid(end)).toLatin1();
}

} // namespace FramorTest
