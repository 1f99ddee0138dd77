#include "app/storage/SingleInstanceLock.h"

#include "app/storage/FileError.h"
#include "app/storage/FileOperations.h"
#include "app/storage/StoreFolders.h"

namespace {

QString lockFolder(const QString& folder)
{
    return folder.isEmpty() ? applicationSupportURL() : folder;
}

} // namespace

SingleInstanceLock::SingleInstanceLock(const QString& folder)
    : m_folder(lockFolder(folder)), m_fileName(m_folder + QStringLiteral("/quorvel.lock")), m_lock(m_fileName)
{
    // The lock guards the whole run, so it never goes stale by age; a holder that has died is still
    // noticed by its process id.
    m_lock.setStaleLockTime(0);
}

bool SingleInstanceLock::tryLock()
{
    m_heldElsewhere = false;
    if (m_lock.isLocked())
        return true;
    try {
        FileOperations::system().makePath(m_folder);
    } catch (const FileError&) {
        return false;
    }
    if (m_lock.tryLock(0))
        return true;
    m_heldElsewhere = m_lock.error() == QLockFile::LockFailedError;
    return false;
}
