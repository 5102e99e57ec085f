/*
 * Opens or creates the file once and does the type check and the mode change on that descriptor,
 * so both concern the same file even if the name is reused meanwhile.
 */
#include "core/OwnerOnly.h"

#include <QFile>
#include <QString>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

bool makeOwnerOnlyFile(const QString &path, QString *error)
{
    const auto fail = [&](int code) {
        if (error)
            *error = QStringLiteral("Cannot make %1 private: %2").arg(path, qt_error_string(code));
        return false;
    };
    if (path.isEmpty())
        return fail(ENOENT);
    // Never truncates; non-blocking, so that a FIFO planted under the name cannot hang us.
    const int fd = ::open(QFile::encodeName(path).constData(),
                          O_RDONLY | O_CREAT | O_CLOEXEC | O_NONBLOCK, 0600);
    if (fd < 0)
        return fail(errno);
    struct stat status;
    // Holds the failure over close(), which may overwrite errno. Masking with 0700 keeps the
    // owner's bits: 0644 becomes 0600.
    int code = 0;
    if (::fstat(fd, &status) != 0)
        code = errno;
    else if (!S_ISREG(status.st_mode))
        code = EINVAL;
    else if ((status.st_mode & 077) && ::fchmod(fd, status.st_mode & 0700) != 0)
        code = errno;
    ::close(fd);
    return code == 0 || fail(code);
}
