#pragma once

#include <QLockFile>
#include <QString>

// Keeps a second copy of the program away from the journal: two processes writing one store (and
// moving its files during backup and restore) could lose the person's entries. The lock is a file in
// the application-support folder held for the life of the process; one left by a process that has
// ended is taken over.
class SingleInstanceLock {
public:
    // Locks `folder`/quorvel.lock; by default in the application-support folder.
    explicit SingleInstanceLock(const QString& folder = {});

    // Makes the folder (owner-only) when missing and takes the lock without waiting. False when another
    // running process holds it or the lock file cannot be written.
    bool tryLock();
    bool isLocked() const { return m_lock.isLocked(); }
    // Why tryLock() failed: another process holds the lock (true), or the file could not be made.
    bool heldElsewhere() const { return m_heldElsewhere; }
    QString fileName() const { return m_fileName; }

private:
    QString m_folder;
    QString m_fileName;
    QLockFile m_lock;
    bool m_heldElsewhere = false;
};
