#include "platform/http/TransportError.h"

TransportError::TransportError(Code code, QString detail)
    : DescribedError(describe(code, detail)), m_code(code), m_detail(std::move(detail))
{
}

QString TransportError::describe(Code code, const QString& detail)
{
    switch (code) {
    case Code::Cancelled:
        return QStringLiteral("The request was cancelled.");
    case Code::TimedOut:
        return QStringLiteral("The request timed out.");
    case Code::CannotFindHost:
        return QStringLiteral("A server with the specified hostname could not be found.");
    case Code::CannotConnectToHost:
        return QStringLiteral("Could not connect to the server.");
    case Code::NetworkConnectionLost:
        return QStringLiteral("The network connection was lost.");
    case Code::SecureConnectionFailed:
        return QStringLiteral("A secure connection to the server could not be made.");
    case Code::BadServerResponse:
        return QStringLiteral("The server sent a reply that could not be understood.");
    case Code::DataLengthExceedsMaximum:
        return QStringLiteral("The reply was larger than allowed.");
    case Code::BadURL:
        return QStringLiteral("The address is not valid.");
    case Code::Unknown:
        break;
    }
    // The library's own words ("Out of memory", "Failure when receiving data from the peer") name
    // its internals, not what a person can do about them: they go to the log as detail().
    Q_UNUSED(detail);
    return QStringLiteral("The request failed.");
}
