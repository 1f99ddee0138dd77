#pragma once

#include "app/storage/FileError.h"
#include "app/storage/FileOperations.h"

#include <QFileInfo>
#include <QStringList>
#include <cerrno>

// The real file system, except that chosen calls fail as a full disk would.
class FaultyFileOperations final : public FileOperations {
public:
    enum class Operation { makePath, makeFolder, setPermissions, copyFile, rename, removeFile, removeFolder };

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
        const bool nth = operation == m_failOperation && call == m_failNth;
        const bool named = operation == m_pathOperation && !m_pathEnd.isEmpty() && path.endsWith(m_pathEnd);
        if (nth || named)
            throw FileError::fromErrno(QStringLiteral("injected"), path, ENOSPC);
    }

    int m_calls[7] = {};
    Operation m_failOperation = Operation::makePath;
    int m_failNth = 0;
    Operation m_pathOperation = Operation::makePath;
    QString m_pathEnd;
};
