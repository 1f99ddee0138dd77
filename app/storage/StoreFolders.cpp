#include "app/storage/StoreFolders.h"

#include "app/storage/FileError.h"

#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <cerrno>
#include <sys/stat.h>

QString applicationSupportURL()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/quorvel");
}

QString storeURL()
{
    return storeFolderURL({}) + QStringLiteral("Quorvel.store");
}

QString storeFolderURL(const QString& name)
{
    return applicationSupportURL() + QStringLiteral("/Quorvel/") + name;
}

QString backupsDirectoryURL()
{
    return applicationSupportURL() + QStringLiteral("/Backups");
}

const QStringList& storeFileSuffixes()
{
    static const QStringList suffixes{QString(), QStringLiteral("-wal"), QStringLiteral("-shm")};
    return suffixes;
}

void ensureStoreFolders(FileOperations& files)
{
    const QString folder = applicationSupportURL() + QStringLiteral("/Quorvel");
    files.makePath(folder);
    // The folder above holds the backups too: copies of the whole journal.
    files.setPermissions(applicationSupportURL(), kOwnerOnlyFolder);
    files.setPermissions(folder, kOwnerOnlyFolder);
    files.makePath(storeFolderURL(QStringLiteral("Audio")));
    files.makePath(storeFolderURL(QStringLiteral("Inbox")));
}

void checkStoreFileKinds(const QString& storeFile)
{
    for (const QString& suffix : storeFileSuffixes()) {
        const QString path = storeFile + suffix;
        const QByteArray name = QFile::encodeName(path);
        struct stat link {};
        if (::lstat(name.constData(), &link) != 0)
            continue; // nothing there
        struct stat target {};
        if (::stat(name.constData(), &target) != 0)
            throw FileError(QStringLiteral("checkStoreFile"), path, errno,
                            QStringLiteral("a symbolic link to nothing"));
        if (S_ISREG(target.st_mode))
            continue;
        const QString kind = S_ISFIFO(target.st_mode)   ? QStringLiteral("a FIFO")
                             : S_ISSOCK(target.st_mode) ? QStringLiteral("a socket")
                             : S_ISDIR(target.st_mode)  ? QStringLiteral("a folder")
                                                        : QStringLiteral("a device");
        throw FileError(QStringLiteral("checkStoreFile"), path, EINVAL,
                        QStringLiteral("not a regular file but %1").arg(kind));
    }
}

void protectStoreFiles(FileOperations& files)
{
    for (const QString& suffix : storeFileSuffixes()) {
        const QString path = storeURL() + suffix;
        if (!QFileInfo::exists(path))
            continue;
        try {
            files.setPermissions(path, kOwnerOnlyFile);
        } catch (const FileError&) {
            // Protection is best effort: the store stays usable without it.
        }
    }
}
