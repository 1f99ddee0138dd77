#include "app/storage/StoreOpening.h"

#include "app/storage/StoreFolders.h"
#include "model/QuorvelSchemaV7.h"
#include "model/history/QuorvelMigrationPlan.h"
#include "platform/defaults/UserDefaults.h"

#include <QCoreApplication>

const store::MigrationPlan& storeMigrationPlan()
{
    static const store::MigrationPlan plan = QuorvelMigrationPlan::plan(UserDefaults::standard());
    return plan;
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

store::Container& StoreOpening::open()
{
    if (m_container)
        return *m_container;

    FileOperations& files = *backup.files;
    ensureStoreFolders(files);
    // Any migration happens inside the container's creation, so the copy is made before it.
    const std::optional<store::Version> stored = store::Container::storedVersion(backup.storeURL);
    const std::optional<QString> backupFolder =
        backup.backupIfNeeded(stored && *stored < QuorvelSchemaV7::versionIdentifier());

    std::unique_ptr<store::Container> container;
    try {
        container = makeContainer(backup.storeURL, !isCloudSyncDisabled(arguments, *defaults));
    } catch (...) {
        // The container has closed the file before its error gets here, so the files can be moved.
        if (backupFolder)
            backup.restore(*backupFolder);
        throw;
    }

    protectStoreFiles(files);
    backup.markOpened();
    m_container = std::move(container);
    return *m_container;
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
