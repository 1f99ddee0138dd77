#pragma once

#include <QByteArray>
#include <QString>
#include <exception>

// A failed file-system operation, with everything the store-failure screen needs to tell the person
// (and us) what went wrong: the operation, the paths and the system's error code and reason.
class FileError : public std::exception {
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

    // The full text shown on the failure screen.
    QString description() const;
    const char* what() const noexcept override { return m_what.constData(); }

private:
    QString m_operation;
    QString m_path;
    QString m_destination;
    int m_code = 0;
    QString m_reason;
    QByteArray m_what;
};
