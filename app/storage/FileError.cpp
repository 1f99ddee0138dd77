#include "app/storage/FileError.h"

#include <cstring>

FileError::FileError(QString operation, QString path, int code, QString reason, QString destination)
    : m_operation(std::move(operation)), m_path(std::move(path)), m_destination(std::move(destination)),
      m_code(code), m_reason(std::move(reason)), m_what(description().toUtf8())
{
}

FileError FileError::fromErrno(const QString& operation, const QString& path, int code,
                               const QString& destination)
{
    return FileError(operation, path, code, QString::fromLocal8Bit(std::strerror(code)), destination);
}

QString FileError::description() const
{
    QString text = QStringLiteral("FileError(operation: %1, path: \"%2\"").arg(m_operation, m_path);
    if (!m_destination.isEmpty())
        text += QStringLiteral(", destination: \"%1\"").arg(m_destination);
    text += QStringLiteral(", code: %1, reason: \"%2\")").arg(m_code).arg(m_reason);
    return text;
}
