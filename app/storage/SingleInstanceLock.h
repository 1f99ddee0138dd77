#pragma once

#include "app/storage/FileError.h"
#include "app/storage/FileOperations.h"

#include <QLockFile>
#include <QString>
#include <optional>

// Keeps a second copy of the program away from the journal: two processes writing one store (and
// moving its files during backup and restore) could lose the person's entries. The lock is a file in
// the application-support folder, owner-only, held for the life of the process; one left by a
// process that has ended is taken over.
class SingleInstanceLock {
public:
    // Locks `folder`/quorvel.lock; by default in the application-support folder.
    explicit SingleInstanceLock(const QString& folder = {}, FileOperations& files = FileOperations::system());

    // Makes the folder (owner-only) when missing and takes the lock without waiting. False when another
    // running process holds it or the lock file cannot be written; also, without opening it, when
    // the lock file is no regular file of the person's (a FIFO there would block the start).
    bool tryLock();
    bool isLocked() const { return m_lock.isLocked(); }
    // Why tryLock() failed: another running process holds the lock (true), or the file could not be
    // made or a dead process's lock not replaced (false; failure() tells why when it can).
    bool heldElsewhere() const { return m_heldElsewhere; }
    const std::optional<FileError>& failure() const { return m_failure; }
    QString fileName() const { return m_fileName; }

    // The sentence that tells the person why the program will not start, after a failed tryLock().
    QString refusal() const;

private:
    bool holderIsRunning() const;
    std::optional<FileError> probeFolder() const;

    QString m_folder;
    QString m_fileName;
    FileOperations& m_files;
    QLockFile m_lock;
    bool m_heldElsewhere = false;
    std::optional<FileError> m_failure;
};
