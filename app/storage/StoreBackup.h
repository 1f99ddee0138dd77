#pragma once

#include "app/storage/FileOperations.h"

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <functional>
#include <optional>

class UserDefaults;

// Copies of the store taken before a build first opens it, so that a failed open (a migration gone
// wrong) can put the journal back as it was. Backups live in "<build>-yyyy-MM-dd-HHmmss" folders (with
// "-2", "-3"... when that name is taken); the files of a failed open are kept in "failed-" folders,
// which nothing deletes.
class StoreBackup {
public:
    using Clock = std::function<QDateTime()>;

    StoreBackup();

    QString storeURL;         // the store file; its companions add fileSuffixes()
    QString backupsDirectory; // where backup and "failed-" folders are made
    QString build;            // the running build, "0" when the build has none
    UserDefaults* defaults;   // holds "store.openedBuild"
    Clock now;                // the time put into folder names
    FileOperations* files;    // every write and move goes through here
    QDateTime processStarted; // partial folders without a maker, older than this, were left by a crash

    static const QStringList& fileSuffixes();

    // The folder holding the store files as they were before this open, or none when there is no store
    // yet or this build has opened the store before and `olderSchema` is false (a store this build has
    // not opened yet, such as a journal copied in, may still hold an older schema version, which the
    // open migrates). Throws FileError when a backup is needed and cannot be made; the store files are
    // never touched.
    std::optional<QString> backupIfNeeded(bool olderSchema = false) const;

    // Records this build as the one that opened the store, then keeps only the three backups that sort
    // last, and `keep` (the backup of this open, which may sort first after a downgrade). Never fails.
    void markOpened(const std::optional<QString>& keep = std::nullopt) const;

    // Puts the backup's files in place of the live ones, keeping a copy of the live files in a
    // "failed-" folder. Crash-safe: the backup is first copied complete beside the store; once that
    // copy is in place the restore is finished, here or by finishInterruptedRestore() at the next
    // open, and before that the live files are untouched. Never fails.
    void restore(const QString& backupFolder) const;

    // Completes a restore that a crash or a failure cut short, so the store is never opened half
    // restored, and drops a copy that was never complete. Throws FileError when the restore cannot be
    // completed; the store must not be opened then.
    void finishInterruptedRestore() const;

    // Removes the hidden ".partial-" folders of backups (and failed copies) that a crash left
    // half-made: those whose maker, named by its process id, has ended, and those without one made
    // before this process started. A folder is only removed when its name and contents are those this
    // program makes. Never fails.
    void removeAbandonedPartials() const;

    // The backup folders, sorted as file names are for display (numbers by value).
    QStringList backups() const;

    static QString timestamp(const QDateTime& date);

private:
    QString storeFile(const QString& suffix) const { return storeURL + suffix; }
    QString fileName(const QString& suffix) const;
    QString newFailedFolder() const;
    QString stagedFolder() const;
    void finishRestore() const;
    bool holdsLiveFiles(const QString& folder) const;
    bool isDuplicateFailure(const QString& failedFolder, const QString& backupFolder) const;
};
