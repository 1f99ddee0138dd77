#pragma once

#include "platform/core/DescribedError.h"

#include <QString>

// A failed file-system operation, with everything the store-failure screen needs to tell the person
// (and us) what went wrong: the operation, the paths and the system's error code and reason.
// description() is the full text that screen shows.
class FileError : public DescribedError {
public:
    FileError(QString operation, QString path, int code, QString reason, QString destination = {});

    // The system error for errno `code` on `path` (and `destination` for copies and moves).
    static FileError fromErrno(const QString& operation, const QString& path, int code,
                               const QString& destination = {});

    const QString& operation() const { return m_operation; }
    const QString& path() const { return m_path; }
    const QString& destination() const { return m_destination; }
    int code() const { return m_code; }
    const QString& reason() const { return m_reason; }

private:
    static QString describe(const QString& operation, const QString& path, int code, const QString& reason,
                            const QString& destination);

    QString m_operation;
    QString m_path;
    QString m_destination;
    int m_code = 0;
    QString m_reason;
};
