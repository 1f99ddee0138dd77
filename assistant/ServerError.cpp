/*
 * Builds the errors of the account server client, each with the sentence a person reads. A static
 * factory fills only the payload fields its kind uses, passes the texts through ShownText, and
 * hands both to the private constructor. That constructor has describe() compose the sentence
 * once, so later reads of the description do no work.
 */
#include "assistant/ServerError.h"

#include "platform/core/ShownText.h"
#include "platform/http/StatusText.h"

// The base class is initialised before the members, so describe() reads the payload while it is
// still whole; only then is it moved into m_payload.
ServerError::ServerError(Kind kind, Payload payload)
    : DescribedError(describe(kind, payload)), m_kind(kind), m_payload(std::move(payload))
{
}

ServerError ServerError::limitReached(const QString& resets, const QString& reason)
{
    Payload payload;
    payload.resets = ShownText::clean(resets);
    payload.reason = ShownText::clean(reason);
    return ServerError(Kind::limitReached, std::move(payload));
}

ServerError ServerError::http(int status, const QString& code)
{
    Payload payload;
    payload.status = status;
    payload.code = ShownText::clean(code);
    return ServerError(Kind::http, std::move(payload));
}

ServerError ServerError::network(const QString& message)
{
    Payload payload;
    payload.message = ShownText::clean(message);
    return ServerError(Kind::network, std::move(payload));
}

ServerError ServerError::signedOut()
{
    return ServerError(Kind::signedOut, Payload());
}

ServerError ServerError::paused()
{
    return ServerError(Kind::paused, Payload());
}

ServerError ServerError::tooLarge()
{
    return ServerError(Kind::tooLarge, Payload());
}

QString ServerError::unreadableReply()
{
    return QStringLiteral("Quorvel’s server sent a reply that couldn’t be read.");
}

QString ServerError::describe(Kind kind, const Payload& payload)
{
    switch (kind) {
    case Kind::limitReached:
        return QStringLiteral("You’ve used this month’s allowance.");
    // Status goes in first: being a number, it cannot bring in a placeholder that the second arg()
    // would fill. Status 502 with code "unknown" shows "502" and the reason phrase; with code
    // "busy" it shows "502 busy".
    case Kind::http:
        // A reply without a code of the server's own (a proxy's error page) says what its status means.
        return QStringLiteral("Quorvel’s server returned an error (%1 %2).")
            .arg(payload.status)
            .arg(payload.code == u"unknown" ? StatusText::reasonPhrase(payload.status) : payload.code);
    case Kind::network:
        return QStringLiteral("Couldn’t reach Quorvel’s server: ") + payload.message;
    case Kind::signedOut:
        return QStringLiteral("This computer was signed out. Pair it with your iPhone again to continue.");
    case Kind::paused:
        return QStringLiteral("Your account is paused. Message Varno to turn it back on.");
    case Kind::tooLarge:
        return QStringLiteral("Quorvel’s server sent a reply too large to read.");
    }
    // Reached only by a value outside the enum. Without a default label, compilers can warn when a
    // new kind has no sentence.
    return {};
}

bool operator==(const ServerError& a, const ServerError& b)
{
    // Fields a kind does not use keep their defaults on both sides, so comparing the whole payload
    // needs no switch on the kind.
    const ServerError::Payload& x = a.m_payload;
    const ServerError::Payload& y = b.m_payload;
    return a.m_kind == b.m_kind && x.resets == y.resets && x.reason == y.reason && x.status == y.status &&
           x.code == y.code && x.message == y.message;
}
