#pragma once

#include "app/storage/FileError.h"
#include "app/storage/FileOperations.h"

#include <QFileInfo>
#include <QStringList>
#include <cerrno>
#include <csignal>

// The real file system, except that chosen calls fail as a full disk would, or the process dies
// before one of them.
class FaultyFileOperations final : public FileOperations {
public:
    // Thrown in place of the call where the process "dies": nothing that catches FileError stops it,
    // so no clean-up runs, as after a crash.
    struct Died {};
    enum class Death { exception, sigkill };

    enum class Operation {
        makePath,
        makeFolder,
        setPermissions,
        copyFile,
        writeFile,
        rename,
        removeFile,
        removeFolder
    };

    // Fails the `nth` call (from 1) of `operation`; 0 fails none.
    void failCall(Operation operation, int nth)
    {
        m_failOperation = operation;
        m_failNth = nth;
    }
    // Fails every call of `operation` whose source path ends with `pathEnd`.
    void failPath(Operation operation, const QString& pathEnd)
    {
        m_pathOperation = operation;
        m_pathEnd = pathEnd;
    }
    // The process dies just before its `nth` call from now (of any operation); 0: it lives.
    void dieAt(int nth, Death death = Death::exception)
    {
        m_dieAt = nth ? allCalls() + nth : 0;
        m_death = death;
    }
    int calls(Operation operation) const { return m_calls[int(operation)]; }
    int allCalls() const
    {
        int total = 0;
        for (int count : m_calls)
            total += count;
        return total;
    }

    void makePath(const QString& path) override
    {
        check(Operation::makePath, path);
        system().makePath(path);
    }
    void makeFolder(const QString& path) override
    {
        check(Operation::makeFolder, path);
        system().makeFolder(path);
    }
    void setPermissions(const QString& path, QFileDevice::Permissions permissions) override
    {
        check(Operation::setPermissions, path);
        system().setPermissions(path, permissions);
    }
    void copyFile(const QString& from, const QString& to) override
    {
        check(Operation::copyFile, from);
        system().copyFile(from, to);
    }
    void writeFile(const QString& path, const QByteArray& contents) override
    {
        check(Operation::writeFile, path);
        system().writeFile(path, contents);
    }
    void rename(const QString& from, const QString& to) override
    {
        check(Operation::rename, from);
        system().rename(from, to);
    }
    void removeFile(const QString& path) override
    {
        check(Operation::removeFile, path);
        system().removeFile(path);
    }
    void removeFolder(const QString& path) override
    {
        check(Operation::removeFolder, path);
        system().removeFolder(path);
    }

private:
    void check(Operation operation, const QString& path)
    {
        const int call = ++m_calls[int(operation)];
        if (m_dieAt != 0 && allCalls() == m_dieAt) {
            if (m_death == Death::sigkill)
                ::raise(SIGKILL);
            throw Died{};
        }
        const bool nth = operation == m_failOperation && call == m_failNth;
        const bool named = operation == m_pathOperation && !m_pathEnd.isEmpty() && path.endsWith(m_pathEnd);
        if (nth || named)
            throw FileError::fromErrno(QStringLiteral("injected"), path, ENOSPC);
    }

    int m_calls[8] = {};
    int m_dieAt = 0;
    Death m_death = Death::exception;
    Operation m_failOperation = Operation::makePath;
    int m_failNth = 0;
    Operation m_pathOperation = Operation::makePath;
    QString m_pathEnd;
};
