/*
 * Looks at a path twice, first at the entry itself and then at what it leads to, and reports the
 * first thing wrong: a foreign link, a dangling link, the wrong kind, then a foreign owner.
 */
#include "platform/core/OwnPath.h"

#include <QFile>
#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace ownpath {

namespace {

QString kindOf(mode_t mode)
{
    if (S_ISREG(mode))
        return QStringLiteral("a file");
    if (S_ISDIR(mode))
        return QStringLiteral("a folder");
    if (S_ISFIFO(mode))
        return QStringLiteral("a FIFO");
    if (S_ISSOCK(mode))
        return QStringLiteral("a socket");
    return QStringLiteral("a device");
}

} // namespace

std::optional<Problem> check(const QString& path, Kind kind)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat link {};
    // lstat does not follow a link, so this sees the link's own owner, which stat below would
    // hide.
    if (::lstat(name.constData(), &link) != 0)
        return std::nullopt; // nothing there
    const uid_t person = ::geteuid();
    if (S_ISLNK(link.st_mode) && link.st_uid != person)
        return Problem{EPERM,
                       QStringLiteral("a symbolic link owned by another user (uid %1)").arg(link.st_uid)};
    struct stat target {};
    // The entry itself was found above, so a failure here is put down to a link whose target is
    // missing.
    if (::stat(name.constData(), &target) != 0)
        return Problem{ENOENT, QStringLiteral("a symbolic link to nothing")};
    const bool isFile = S_ISREG(target.st_mode);
    const bool isFolder = S_ISDIR(target.st_mode);
    const bool right = kind == Kind::file ? isFile : kind == Kind::folder ? isFolder : isFile || isFolder;
    if (!right) {
        const QString expected = kind == Kind::file     ? QStringLiteral("a regular file")
                                 : kind == Kind::folder ? QStringLiteral("a folder")
                                                        : QStringLiteral("a file or folder");
        // A folder in place of a file gives EISDIR and a FIFO there EINVAL; anything but a folder
        // where one is expected gives ENOTDIR.
        const int code = kind == Kind::file && isFolder ? EISDIR : kind == Kind::folder ? ENOTDIR : EINVAL;
        return Problem{code, QStringLiteral("not %1 but %2").arg(expected, kindOf(target.st_mode))};
    }
    // This is the owner of the target: a link of one's own to another user's folder passes the
    // first test and stops here.
    if (target.st_uid != person)
        return Problem{EPERM, QStringLiteral("%1 owned by another user (uid %2)")
                                  .arg(kindOf(target.st_mode))
                                  .arg(target.st_uid)};
    return std::nullopt;
}

} // namespace ownpath
