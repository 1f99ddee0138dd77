#include "assistant/ServerError.h"

ServerError::ServerError(Kind kind) : m_kind(kind) {}

ServerError ServerError::limitReached(const QString& resets, const QString& reason)
{
    ServerError error(Kind::limitReached);
    error.m_resets = resets;
    error.m_reason = reason;
    error.m_what = error.description().toUtf8();
    return error;
}

ServerError ServerError::http(int status, const QString& code)
{
    ServerError error(Kind::http);
    error.m_status = status;
    error.m_code = code;
    error.m_what = error.description().toUtf8();
    return error;
}

ServerError ServerError::network(const QString& message)
{
    ServerError error(Kind::network);
    error.m_message = message;
    error.m_what = error.description().toUtf8();
    return error;
}

ServerError ServerError::signedOut()
{
    ServerError error(Kind::signedOut);
    error.m_what = error.description().toUtf8();
    return error;
}

ServerError ServerError::paused()
{
    ServerError error(Kind::paused);
    error.m_what = error.description().toUtf8();
    return error;
}

QString ServerError::description() const
{
    switch (m_kind) {
    case Kind::limitReached:
        return QStringLiteral("You’ve used this month’s allowance.");
    case Kind::http:
        return QStringLiteral("Quorvel’s server returned an error (%1 %2).").arg(m_status).arg(m_code);
    case Kind::network:
        return QStringLiteral("Couldn’t reach Quorvel’s server: ") + m_message;
    case Kind::signedOut:
        return QStringLiteral("You’re signed out. Sign in again to continue.");
    case Kind::paused:
        return QStringLiteral("Your account is paused. Message Varno to turn it back on.");
    }
    return {};
}

bool operator==(const ServerError& a, const ServerError& b)
{
    return a.m_kind == b.m_kind && a.m_resets == b.m_resets && a.m_reason == b.m_reason &&
           a.m_status == b.m_status && a.m_code == b.m_code && a.m_message == b.m_message;
}
