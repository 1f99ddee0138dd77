#pragma once

#include "platform/keychain/KeychainError.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <optional>

// The account session this computer received when it was paired with the phone. It lives only in the
// keychain item "quorvel-session", as JSON:
//     {"accessExpiresAt": <seconds since 2001-01-01 00:00:00 UTC>, "accessToken": "…", "refreshToken": "…"}
// load(), save() and isStored() go to the keychain on every call; they block on a D-Bus round trip
// and are safe from any thread.
struct ServerSession {
    QString accessToken;
    QDateTime accessExpiresAt;
    QString refreshToken;

    friend bool operator==(const ServerSession&, const ServerSession&) = default;

    // 2001-01-01 00:00:00 UTC, the origin of "accessExpiresAt".
    static QDateTime referenceDate();

    // The item's JSON; nothing when accessExpiresAt is not a valid point in time.
    std::optional<QByteArray> toJson() const;
    // Keys in any order, extra keys ignored; a missing key, a value of the wrong type or a token that
    // is not usable gives nothing.
    static std::optional<ServerSession> fromJson(const QByteArray& json);

    // Whether `token` may go into a header line as it stands: not empty, at most kMaxTokenLength
    // characters, no control character (a line break would start a header of someone else's choosing).
    // Tokens from the server and from the keychain pass the same check.
    static constexpr qsizetype kMaxTokenLength = 16 * 1024;
    static bool isUsableToken(QStringView token);

    // The stored session; nothing when there is none, it cannot be decoded or holds a token that is
    // not usable (the item is then left as it is), or the keychain cannot be reached.
    static std::optional<ServerSession> load();

    // With a session, stores it in place of the earlier one in one step; throws KeychainError (whose
    // description() can be shown) when it could not be stored, and the earlier session then stays.
    // With nothing, or a session that cannot be encoded, deletes the stored session; that never fails.
    static void save(const std::optional<ServerSession>& session);

    // Whether load() gives a session.
    static bool isStored();
};
