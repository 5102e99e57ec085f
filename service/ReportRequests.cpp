/*
 * Builds the two requests of a report upload, each with the session's host and cookie as they
 * stand at the call, so the session must be set before.
 */
#include "service/ReportRequests.h"

#include "service/Session.h"

#include <QString>

PostHeader reportIdRequest(int jobId)
{
    // The id goes in as a plain decimal number and needs no percent-encoding: job 42 gives
    // "/getReportID.php?jid=42".
    const QString path = QStringLiteral("/getReportID.php?jid=%1").arg(jobId);
    PostHeader request(path);
    request.setRequest(QStringLiteral("GET"), path);
    request.addValue(QStringLiteral("Host"), sessionHost());
    request.addValue(QStringLiteral("Cookie"), sessionCookie());
    return request;
}

PostHeader reportUploadRequest(const QString &reportId, const QString &type)
{
    PostHeader request(QStringLiteral("/uploader.php"));
    request.addValue(QStringLiteral("Cookie"), sessionCookie());
    request.addValue(QStringLiteral("Host"), sessionHost());
    request.setBoundary(PostHeader::standardBoundary());
    request.addField(QStringLiteral("rid"), reportId);
    request.addField(QStringLiteral("rtype"), type);
    request.addField(QStringLiteral("submit"), QStringLiteral("submit"));
    return request;
}
