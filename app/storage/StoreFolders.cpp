/*
 * Derives the paths of the store and its folders from one root, and creates, checks and restricts
 * what lies there. StoreOpening::open() relies on the order: folders first, then the file kinds
 * before SQLite reads anything, and permissions once the open has succeeded or failed.
 */
#include "app/storage/StoreFolders.h"

#include "app/storage/FileError.h"
#include "platform/core/OwnPath.h"

#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>

QString applicationSupportURL()
{
    return QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + QStringLiteral("/quorvel");
}

QString storeURL()
{
    // The empty name leaves a path ending in "/", so the file name can follow directly.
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
    // The empty suffix is the store file itself; StoreBackup tests for it to tell the store from
    // its SQLite companions.
    static const QStringList suffixes{QString(), QStringLiteral("-wal"), QStringLiteral("-shm")};
    return suffixes;
}

void ensureStoreFolders(FileOperations& files)
{
    const QString folder = applicationSupportURL() + QStringLiteral("/Quorvel");
    // The folder above is checked before anything is made in it: it may be someone else's.
    files.makePath(applicationSupportURL());
    // It holds the backups too: copies of the whole journal.
    files.setPermissions(applicationSupportURL(), kOwnerOnlyFolder);
    files.makePath(folder);
    files.setPermissions(folder, kOwnerOnlyFolder);
    // These two get no permissions of their own: the owner-only folder above them keeps other
    // users out.
    files.makePath(storeFolderURL(QStringLiteral("Audio")));
    files.makePath(storeFolderURL(QStringLiteral("Inbox")));
}

void checkStoreFileKinds(const QString& storeFile)
{
    for (const QString& suffix : storeFileSuffixes()) {
        const QString path = storeFile + suffix;
        if (const std::optional<ownpath::Problem> problem = ownpath::check(path, ownpath::Kind::file))
            throw FileError(QStringLiteral("checkStoreFile"), path, problem->code, problem->reason);
    }
}

void protectStoreFiles(FileOperations& files)
{
    for (const QString& suffix : storeFileSuffixes()) {
        const QString path = storeURL() + suffix;
        // SQLite creates and removes the companions as it runs, so a missing one is normal.
        if (!QFileInfo::exists(path))
            continue;
        try {
            files.setPermissions(path, kOwnerOnlyFile);
        } catch (const FileError&) {
            // Protection is best effort: the store stays usable without it.
        }
    }
}
