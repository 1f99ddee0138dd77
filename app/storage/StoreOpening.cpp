#include "app/storage/StoreOpening.h"

#include "app/storage/StoreFolders.h"
#include "model/QuorvelSchemaV7.h"
#include "model/history/QuorvelMigrationPlan.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/store/StoreError.h"

#include <QCoreApplication>
#include <sqlite3.h>

store::MigrationPlan storeMigrationPlan()
{
    return QuorvelMigrationPlan::plan(UserDefaults::standard());
}

bool isCloudSyncDisabled()
{
    return isCloudSyncDisabled(QCoreApplication::arguments(), UserDefaults::standard());
}

bool isCloudSyncDisabled(const QStringList& arguments, const UserDefaults& defaults)
{
    return arguments.contains(QStringLiteral("-noCloudSync"), Qt::CaseSensitive) ||
           defaults.boolean(QStringLiteral("sync.disabled"));
}

std::unique_ptr<store::Container> makeModelContainer(const QString& storeURL, bool cloudSync)
{
    return store::Container::open({storeURL, cloudSync}, QuorvelSchemaV7::schema(), storeMigrationPlan());
}

StoreOpening::StoreOpening()
    : makeContainer(makeModelContainer), arguments(QCoreApplication::arguments()),
      defaults(&UserDefaults::standard())
{
}

bool isStoreInUse(const store::StoreError& error)
{
    return error.sqliteCode() == SQLITE_BUSY || error.sqliteCode() == SQLITE_LOCKED;
}

store::Container& StoreOpening::open()
{
    if (m_container)
        return *m_container;

    FileOperations& files = *backup.files;
    ensureStoreFolders(files);
    // Before anything reads the store: a restore cut short is completed, and only files are opened.
    backup.finishInterruptedRestore();
    checkStoreFileKinds(backup.storeURL);
    backup.removeAbandonedPartials();
    // Any migration happens inside the container's creation, so the copy is made before it.
    const std::optional<store::Version> stored = store::Container::storedVersion(backup.storeURL);
    const std::optional<QString> backupFolder =
        backup.backupIfNeeded(stored && *stored < QuorvelSchemaV7::versionIdentifier());

    std::unique_ptr<store::Container> container;
    try {
        container = makeContainer(backup.storeURL, !isCloudSyncDisabled(arguments, *defaults));
    } catch (const store::StoreError& error) {
        // Another program holds the database: its files are not damaged, and moving them from under it
        // would send its next write into a deleted file.
        if (isStoreInUse(error))
            throw;
        recoverFromFailedOpen(backupFolder);
        throw;
    } catch (...) {
        recoverFromFailedOpen(backupFolder);
        throw;
    }

    protectStoreFiles(files);
    backup.markOpened(backupFolder);
    m_container = std::move(container);
    return *m_container;
}

// The container has closed the file before its error gets here, so the files can be moved.
void StoreOpening::recoverFromFailedOpen(const std::optional<QString>& backupFolder)
{
    if (backupFolder)
        backup.restore(*backupFolder);
    // A store the failed open created is the person's all the same.
    protectStoreFiles(*backup.files);
}

StoreOpening& StoreOpening::shared()
{
    static StoreOpening opening;
    return opening;
}

store::Container& openStore()
{
    return StoreOpening::shared().open();
}
