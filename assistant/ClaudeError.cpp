/*
 * Builds each error from a kind, a status and a single text, and words its sentence once, at
 * construction. The constructor is private, so other code goes through the named factories. What
 * the text means depends on the kind, and the accessors hand it out only for the kind it belongs
 * to.
 */
#include "assistant/ClaudeError.h"

#include "platform/core/ShownText.h"

// The base class is initialized before the members, so describe() has read `text` before it is
// moved into m_text. Moving it any earlier would leave the sentence without its detail.
ClaudeError::ClaudeError(Kind kind, int status, QString text)
    : DescribedError(describe(kind, status, text)), m_kind(kind), m_status(status), m_text(std::move(text))
{
}

ClaudeError ClaudeError::limitReached(const QString& resets)
{
    return ClaudeError(Kind::limitReached, 0, resets);
}
ClaudeError ClaudeError::http(int status, const QString& message)
{
    // Cleaned before construction, so the sentence, message() and comparisons all use the same
    // cleaned text.
    return ClaudeError(Kind::http, status, ShownText::clean(message));
}
ClaudeError ClaudeError::decoding(const QString& detail)
{
    return ClaudeError(Kind::decoding, 0, detail);
}
ClaudeError ClaudeError::network(const QString& detail)
{
    return ClaudeError(Kind::network, 0, detail);
}
ClaudeError ClaudeError::signedOut()
{
    return ClaudeError(Kind::signedOut);
}
ClaudeError ClaudeError::paused()
{
    return ClaudeError(Kind::paused);
}
ClaudeError ClaudeError::refused()
{
    return ClaudeError(Kind::refused);
}
ClaudeError ClaudeError::truncated()
{
    return ClaudeError(Kind::truncated);
}
ClaudeError ClaudeError::emptyResponse()
{
    return ClaudeError(Kind::emptyResponse);
}
ClaudeError ClaudeError::tooLarge()
{
    return ClaudeError(Kind::tooLarge);
}

QString ClaudeError::describe(Kind kind, int status, const QString& text)
{
    switch (kind) {
    case Kind::limitReached:
        return QStringLiteral("You’ve used this month’s allowance. It’ll be written up when it resets.");
    case Kind::http:
        // This sentence leaves the server's words out; they remain available from message().
        if (status == 401)
            return QStringLiteral("Your Claude API key wasn’t accepted. Check it in Settings.");
        return QStringLiteral("Claude returned an error (") + QString::number(status) +
               QStringLiteral("): ") + text;
    case Kind::decoding:
        Q_UNUSED(text);
        return QStringLiteral("Claude’s reply couldn’t be read: it isn’t in the expected form.");
    case Kind::network:
        return QStringLiteral("Couldn’t reach Claude: ") + text;
    case Kind::signedOut:
        return QStringLiteral("This computer was signed out. Pair it with your iPhone again to continue.");
    case Kind::paused:
        return QStringLiteral("Your account is paused. Message Varno to turn it back on.");
    case Kind::refused:
        return QStringLiteral("Claude declined this request.");
    case Kind::truncated:
        return QStringLiteral("Claude’s reply was cut short.");
    case Kind::emptyResponse:
        return QStringLiteral("Claude sent an empty reply.");
    case Kind::tooLarge:
        return QStringLiteral("Claude’s reply was too large to read.");
    }
    // Each kind returns above, so only a value outside the enumeration gets here.
    return {};
}
