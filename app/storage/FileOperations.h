#pragma once

#include <QByteArray>
#include <QFileDevice>
#include <QString>

// The file-system calls that write or move the person's store files and our folders. Everything that
// touches the store goes through one of these, so tests can make any single call fail. Each throws
// FileError on failure. None changes the mode of, removes or makes anything in a place owned by
// another user (a link the person owns to a place the person owns is followed).
class FileOperations {
public:
    virtual ~FileOperations() = default;

    // Creates `path` and any missing parents, each new folder owner-only; an existing folder is fine.
    virtual void makePath(const QString& path) = 0;
    // Creates the single folder `path`, owner-only; fails when anything exists there.
    virtual void makeFolder(const QString& path) = 0;
    virtual void setPermissions(const QString& path, QFileDevice::Permissions permissions) = 0;
    // Copies the regular file `from` to the new file `to` (owner-only), flushed to the disk before it
    // returns; fails when `to` exists or `from` is no regular file.
    virtual void copyFile(const QString& from, const QString& to) = 0;
    // Writes `contents` to the new file `path` (owner-only), flushed to the disk before it returns;
    // fails when anything exists there. A partial file is removed again.
    virtual void writeFile(const QString& path, const QByteArray& contents) = 0;
    // Renames a file or folder in one step, replacing a file already at `to`; the folders' new entries
    // are flushed to the disk before it returns.
    virtual void rename(const QString& from, const QString& to) = 0;
    virtual void removeFile(const QString& path) = 0;
    // Removes the folder `path` with everything in it; a link there is refused, never emptied through.
    virtual void removeFolder(const QString& path) = 0;

    // The real file system.
    static FileOperations& system();
};

// Owner-only permissions for our folders and files.
inline constexpr QFileDevice::Permissions kOwnerOnlyFolder =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;
inline constexpr QFileDevice::Permissions kOwnerOnlyFile = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
