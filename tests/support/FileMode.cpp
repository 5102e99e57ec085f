/*
 * Reads and sets POSIX permission bits, which QFile's own flags do not fully cover.
 */
#include "tests/support/FileMode.h"

#include <QFile>

#include <sys/stat.h>

namespace FramorTest {

int modeOf(const QString &path)
{
    struct stat status;
    if (::stat(QFile::encodeName(path).constData(), &status) != 0)
        return -1;
    // The mask drops the file type, which st_mode also holds.
    return int(status.st_mode & 07777);
}

bool makeFile(const QString &path, const QByteArray &bytes, int mode)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        return false;
    file.close();
    // Set after writing, so neither the umask nor a read-only mode interferes.
    return ::chmod(QFile::encodeName(path).constData(), mode_t(mode)) == 0;
}

} // namespace FramorTest
