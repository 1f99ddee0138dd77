#include "app/storage/SingleInstanceLock.h"

#include "app/storage/StoreFolders.h"
#include "platform/core/OwnPath.h"

#include <QSysInfo>
#include <cerrno>
#include <csignal>

namespace {

QString lockFolder(const QString& folder)
{
    return folder.isEmpty() ? applicationSupportURL() : folder;
}

bool isDiskFull(const std::optional<FileError>& failure)
{
    return failure && (failure->code() == ENOSPC || failure->code() == EDQUOT);
}

} // namespace

SingleInstanceLock::SingleInstanceLock(const QString& folder, FileOperations& files)
    : m_folder(lockFolder(folder)), m_fileName(m_folder + QStringLiteral("/quorvel.lock")), m_files(files),
      m_lock(m_fileName)
{
    // The lock guards the whole run, so it never goes stale by age; a holder that has died is still
    // noticed by its process id.
    m_lock.setStaleLockTime(0);
}

bool SingleInstanceLock::tryLock()
{
    m_heldElsewhere = false;
    m_failure.reset();
    if (m_lock.isLocked())
        return true;
    try {
        m_files.makePath(m_folder);
    } catch (const FileError& error) {
        m_failure = error;
        return false;
    }
    // Reading a FIFO planted there would wait for a writer before any window shows, and a file of
    // someone else's is not ours to take over.
    if (const std::optional<ownpath::Problem> problem = ownpath::check(m_fileName, ownpath::Kind::file)) {
        m_failure = FileError(QStringLiteral("lock"), m_fileName, problem->code, problem->reason);
        return false;
    }
    if (m_lock.tryLock(0)) {
        try {
            m_files.setPermissions(m_fileName, kOwnerOnlyFile);
        } catch (const FileError&) {
            // The folder is owner-only already; the lock holds without it.
        }
        return true;
    }
    if (m_lock.error() == QLockFile::LockFailedError && holderIsRunning()) {
        m_heldElsewhere = true;
        return false;
    }
    // The file could not be written, or a dead process's lock could not be replaced (the lock file
    // gives no reason): writing in the folder ourselves tells why, a full disk most often.
    m_failure = probeFolder();
    return false;
}

bool SingleInstanceLock::holderIsRunning() const
{
    qint64 pid = 0;
    QString host;
    QString application;
    if (!m_lock.getLockInfo(&pid, &host, &application) || pid <= 0)
        return true; // unreadable: better refused than two copies on one journal
    if (host != QSysInfo::machineHostName())
        return true; // another machine's process cannot be seen from here
    return ::kill(pid_t(pid), 0) == 0 || errno == EPERM;
}

std::optional<FileError> SingleInstanceLock::probeFolder() const
{
    // A file with something in it: on a full tmpfs a folder, or an empty file, can still be made.
    const QString probe = m_fileName + QStringLiteral(".probe");
    try {
        m_files.writeFile(probe, QByteArray(4096, '\n'));
    } catch (const FileError& error) {
        return error;
    }
    try {
        m_files.removeFile(probe);
    } catch (const FileError&) {
    }
    return std::nullopt;
}

QString SingleInstanceLock::refusal() const
{
    if (m_heldElsewhere)
        return QStringLiteral("Only one copy can have your journal open at a time: switch to the Quorvel "
                              "window that is open, or quit it first.");
    if (isDiskFull(m_failure))
        return QStringLiteral("The disk is full: it could not write its lock file %1, which keeps a second "
                              "copy away from your journal. Free some space, then start Quorvel again.")
            .arg(m_fileName);
    QString text = QStringLiteral("It could not create its lock file %1, which keeps a second copy away "
                                  "from your journal.")
                       .arg(m_fileName);
    if (m_failure)
        text += QLatin1Char(' ') + m_failure->reason() + QLatin1Char('.');
    return text;
}
