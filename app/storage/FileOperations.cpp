/*
 * Carries out the store's file operations with direct POSIX calls and turns failures into
 * FileError. Operations that change a mode, build a path or empty a folder first check who owns
 * the place, while creating a file relies on exclusive opens that refuse an existing name. Copying
 * and writing share one write loop, flush before closing and delete their partial result on
 * failure. The low-level loops return errno values rather than throw, so that their callers can
 * close descriptors first.
 */
#include "app/storage/FileOperations.h"

#include "app/storage/FileError.h"
#include "platform/core/OwnPath.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Refuses a place that is not the person's: a change of mode or a write there would reach someone
// else's files.
void requireOwn(const QString& operation, const QString& path, ownpath::Kind kind)
{
    // The problem's own code and reason are passed on under the caller's operation name; when
    // check() finds none, this returns silently.
    if (const std::optional<ownpath::Problem> problem = ownpath::check(path, kind))
        throw FileError(operation, path, problem->code, problem->reason);
}

class SystemFileOperations final : public FileOperations {
public:
    void makePath(const QString& path) override
    {
        // A trailing slash must go before makeMissingPath() takes parents:
        // QFileInfo("/a/b/").path() is "/a/b", not "/a".
        const QString absolute = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
        if (QFileInfo(absolute).isDir()) {
            requireOwn(QStringLiteral("makePath"), absolute, ownpath::Kind::folder);
            return;
        }
        makeMissingPath(absolute);
    }

    void makeFolder(const QString& path) override
    {
        // Unlike makePath(), an existing folder is an error here (EEXIST). The mode is given at
        // creation, so the folder is never open to others, even briefly.
        if (::mkdir(QFile::encodeName(path).constData(), 0700) != 0)
            throw FileError::fromErrno(QStringLiteral("makeFolder"), path, errno);
    }

    void setPermissions(const QString& path, QFileDevice::Permissions permissions) override
    {
        // chmod follows links, so ownership has to be settled before the call. It also replaces
        // the whole mode: permissions not passed in are removed.
        requireOwn(QStringLiteral("setPermissions"), path, ownpath::Kind::any);
        if (::chmod(QFile::encodeName(path).constData(), toMode(permissions)) != 0)
            throw FileError::fromErrno(QStringLiteral("setPermissions"), path, errno);
    }

    void copyFile(const QString& from, const QString& to) override
    {
        const auto fail = [&](int code) {
            return FileError::fromErrno(QStringLiteral("copy"), from, code, to);
        };
        // Without waiting: opening a FIFO for reading would block until someone writes to it.
        const int source = ::open(QFile::encodeName(from).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (source < 0)
            throw fail(errno);
        struct stat info {};
        // The check is made on the open descriptor, not the path, so the file examined is the one
        // that gets read even if the name is replaced meanwhile.
        if (::fstat(source, &info) != 0 || !S_ISREG(info.st_mode)) {
            ::close(source);
            throw fail(EINVAL); // only regular files are copied
        }
        // O_EXCL fails with EEXIST when the name is taken, which means the unlink further down can
        // only hit a file created here. The copy is 0600 whatever the source's mode.
        const int target =
            ::open(QFile::encodeName(to).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (target < 0) {
            // Saved first, because close() may overwrite errno.
            const int code = errno;
            ::close(source);
            throw fail(code);
        }
        int code = copyAll(source, target);
        if (code == 0 && ::fsync(target) != 0)
            code = errno;
        ::close(source);
        // Closing can report a write error too, so it counts as a failure, but the first error is
        // the one kept.
        if (::close(target) != 0 && code == 0)
            code = errno;
        if (code != 0) {
            ::unlink(QFile::encodeName(to).constData()); // the half-written copy is ours
            throw fail(code);
        }
    }

    void writeFile(const QString& path, const QByteArray& contents) override
    {
        const int target = ::open(QFile::encodeName(path).constData(),
                                  O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (target < 0)
            throw FileError::fromErrno(QStringLiteral("writeFile"), path, errno);
        // Empty contents write nothing and leave an empty file, which is a success.
        int code = writeAll(target, contents.constData(), contents.size());
        if (code == 0 && ::fsync(target) != 0)
            code = errno;
        if (::close(target) != 0 && code == 0)
            code = errno;
        if (code != 0) {
            ::unlink(QFile::encodeName(path).constData());
            throw FileError::fromErrno(QStringLiteral("writeFile"), path, code);
        }
    }

    void rename(const QString& from, const QString& to) override
    {
        if (::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) != 0)
            throw FileError::fromErrno(QStringLiteral("rename"), from, errno, to);
        // The new name reaches the disk too, so a power cut cannot undo a step of a restore.
        syncFolder(QFileInfo(to).path());
        // A rename within one folder needs a single flush; a move also has to record that the old
        // name is gone.
        if (QFileInfo(from).path() != QFileInfo(to).path())
            syncFolder(QFileInfo(from).path());
    }

    void removeFile(const QString& path) override
    {
        // unlink removes a link itself, not the file it points to.
        if (::unlink(QFile::encodeName(path).constData()) != 0)
            throw FileError::fromErrno(QStringLiteral("removeFile"), path, errno);
    }

    void removeFolder(const QString& path) override
    {
        // Through a link the removal would empty the folder it leads to.
        struct stat link {};
        if (::lstat(QFile::encodeName(path).constData(), &link) == 0 && S_ISLNK(link.st_mode))
            throw FileError(QStringLiteral("removeFolder"), path, ENOTDIR, QStringLiteral("a symbolic link"));
        requireOwn(QStringLiteral("removeFolder"), path, ownpath::Kind::folder);
        // removeRecursively() reports only true or false, so EIO stands in for the cause. Part of
        // the contents may already be gone by then.
        if (!QDir(path).removeRecursively())
            throw FileError::fromErrno(QStringLiteral("removeFolder"), path, EIO);
    }

private:
    // Existing folders above are used as they are when they are the system's or the person's; only
    // the folders made here are new.
    static void makeMissingPath(const QString& absolute)
    {
        // Works from the top down: for "/a/b/c" with only "/a" present, the call for "/a/b"
        // finishes before "/a/b/c" is made. The root is its own parent, which ends the recursion.
        const QString parent = QFileInfo(absolute).path();
        if (parent != absolute && !QFileInfo(parent).isDir())
            makeMissingPath(parent);
        // A folder of ours inside another user's folder would be theirs to move or replace.
        struct stat above {};
        // If stat fails, the check is skipped and mkdir reports the trouble instead.
        if (::stat(QFile::encodeName(parent).constData(), &above) == 0 && above.st_uid != ::geteuid() &&
            above.st_uid != 0)
            throw FileError(
                QStringLiteral("makePath"), absolute, EPERM,
                QStringLiteral("inside a folder owned by another user (uid %1)").arg(above.st_uid));
        // EEXIST is let through because something may have appeared since the caller looked;
        // requireOwn() then judges whatever is there.
        if (::mkdir(QFile::encodeName(absolute).constData(), 0700) != 0 && errno != EEXIST)
            throw FileError::fromErrno(QStringLiteral("makePath"), absolute, errno);
        requireOwn(QStringLiteral("makePath"), absolute, ownpath::Kind::folder);
    }

    static void syncFolder(const QString& path)
    {
        const int folder = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (folder < 0)
            return;
        ::fsync(folder); // best effort: the rename itself has happened
        ::close(folder);
    }

    static mode_t toMode(QFileDevice::Permissions permissions)
    {
        // Owner read and write give 0600, and adding owner execute gives 0700. Qt's separate
        // "User" flags are not in the table and have no effect.
        mode_t mode = 0;
        const std::pair<QFileDevice::Permission, mode_t> bits[] = {
            {QFileDevice::ReadOwner, S_IRUSR},  {QFileDevice::WriteOwner, S_IWUSR},
            {QFileDevice::ExeOwner, S_IXUSR},   {QFileDevice::ReadGroup, S_IRGRP},
            {QFileDevice::WriteGroup, S_IWGRP}, {QFileDevice::ExeGroup, S_IXGRP},
            {QFileDevice::ReadOther, S_IROTH},  {QFileDevice::WriteOther, S_IWOTH},
            {QFileDevice::ExeOther, S_IXOTH}};
        for (const auto& [permission, bit] : bits) {
            if (permissions.testFlag(permission))
                mode |= bit;
        }
        return mode;
    }

    // Returns 0 at the end of the file, or the errno of the first failed read or write. Closing
    // both descriptors is left to the caller.
    static int copyAll(int source, int target)
    {
        char buffer[1 << 16];
        for (;;) {
            const ssize_t got = ::read(source, buffer, sizeof buffer);
            if (got == 0)
                return 0;
            if (got < 0) {
                if (errno == EINTR)
                    continue;
                return errno;
            }
            // The whole chunk has to be written before the next read reuses the buffer.
            if (const int code = writeAll(target, buffer, got); code != 0)
                return code;
        }
    }

    static int writeAll(int target, const char* data, qsizetype size)
    {
        // write() may take less than it was offered: if 4 of 10 bytes go out, the next call starts
        // at offset 4 with 6 left. An interrupted call is repeated from the same offset.
        for (qsizetype written = 0; written < size;) {
            const ssize_t put = ::write(target, data + written, size_t(size - written));
            if (put < 0) {
                if (errno == EINTR)
                    continue;
                return errno;
            }
            written += put;
        }
        return 0;
    }
};

} // namespace

FileOperations& FileOperations::system()
{
    // Built on the first call and shared from then on; it holds no state.
    static SystemFileOperations operations;
    return operations;
}
