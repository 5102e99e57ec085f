#pragma once

#include "service/PostHeader.h"

class QString;

// The requests that send a set of reports to the job server, in the session's name.

// The GET that asks for a new report set id for the job.
PostHeader reportIdRequest(int jobId);

// The upload of one file of a report set up to its file part: the set's id and the file's
// type ("Reports", "Drawings"). The caller adds the "upload_file" part and finishes it.
PostHeader reportUploadRequest(const QString &reportId, const QString &type);
