#pragma once

#include "app/storage/StoreBackup.h"
#include "platform/store/Container.h"
#include "platform/store/MigrationPlan.h"

#include <QStringList>
#include <functional>
#include <memory>

class UserDefaults;

// The migration plan the store is opened with: every schema version a store may have been written
// with, oldest first, ending with the current one, and the stages between them. Its one-off upgrade
// jobs keep their flags in the standard user defaults. Built for each open: the older versions' schemas
// are needed only while a store is opened.
store::MigrationPlan storeMigrationPlan();

// True when a launch argument is exactly "-noCloudSync" or the preference "sync.disabled" is set.
bool isCloudSyncDisabled();
bool isCloudSyncDisabled(const QStringList& arguments, const UserDefaults& defaults);

// The container for the store file at `storeURL` with the current schema and storeMigrationPlan(),
// which brings an older store up to date before it returns. The cloud switch is recorded only: this
// platform has no cloud database. Throws whatever opening or migrating throws.
std::unique_ptr<store::Container> makeModelContainer(const QString& storeURL, bool cloudSync);

namespace store {
class StoreError;
}

// True when the error says another connection holds the database (SQLite busy or locked).
bool isStoreInUse(const store::StoreError& error);

// Opens the journal: makes the folders, completes a restore a crash cut short, refuses store files
// that are not regular files, removes half-made backups of earlier runs, backs the store up when this
// build has not opened it before or the store holds an older schema version (read from the file before
// anything touches it), creates the container, which migrates an older store, protects the files and
// records the open. When the container cannot be created the backup of this open is put back (unless
// another program holds the store) and the container's error is rethrown unchanged. The first success
// is kept; later calls return it without touching the disk. A failure keeps nothing, so the next call
// runs the whole sequence again.
class StoreOpening {
public:
    using ContainerFactory =
        std::function<std::unique_ptr<store::Container>(const QString& storeURL, bool cloudSync)>;

    StoreOpening();

    // Its `files` also make the folders and protect the store files.
    StoreBackup backup;
    ContainerFactory makeContainer;
    QStringList arguments; // the launch arguments
    UserDefaults* defaults;

    // Throws FileError from the folder and backup steps, or the container's error.
    store::Container& open();
    // The opened container, or nullptr before the first success.
    store::Container* container() const { return m_container.get(); }
    // Closes the opened container, once nothing uses it any more: its contexts end, and with them the
    // threads that work on the store (the search index's).
    void close() { m_container.reset(); }

    // The opening the program uses.
    static StoreOpening& shared();

private:
    void recoverFromFailedOpen(const std::optional<QString>& backupFolder);

    std::unique_ptr<store::Container> m_container;
};

// StoreOpening::shared().open().
store::Container& openStore();
