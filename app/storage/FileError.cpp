/*
 * Builds the one text that describes a failed file operation, once, as the error is constructed,
 * and keeps its parts for callers that branch on them.
 */
#include "app/storage/FileError.h"

#include <cstring>

// The base is initialised before the members, so describe() still reads the arguments intact; the
// moves empty them only afterwards.
FileError::FileError(QString operation, QString path, int code, QString reason, QString destination)
    : DescribedError(describe(operation, path, code, reason, destination)), m_operation(std::move(operation)),
      m_path(std::move(path)), m_destination(std::move(destination)), m_code(code),
      m_reason(std::move(reason))
{
}

FileError FileError::fromErrno(const QString& operation, const QString& path, int code,
                               const QString& destination)
{
    return FileError(operation, path, code, QString::fromLocal8Bit(std::strerror(code)), destination);
}

QString FileError::describe(const QString& operation, const QString& path, int code, const QString& reason,
                            const QString& destination)
{
    QString text = QStringLiteral("FileError(operation: %1, path: \"%2\"").arg(operation, path);
    if (!destination.isEmpty())
        text += QStringLiteral(", destination: \"%1\"").arg(destination);
    // The reason goes in last, so a "%1" inside it stays literal.
    text += QStringLiteral(", code: %1, reason: \"%2\")").arg(code).arg(reason);
    return text;
}
