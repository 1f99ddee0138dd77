/*
 * Converts an account session to and from JSON and keeps it in a single keychain item. Reading
 * goes from load() through fromJson(), which returns a session only after the types, both tokens
 * and the expiry have passed their checks. Writing goes from save() through toJson() and either
 * replaces the item or deletes it. No copy is held in memory, so each call sees what the keychain
 * holds at that moment.
 */
#include "assistant/ServerSession.h"

#include "assistant/Keychain.h"
#include "platform/keychain/SecretStore.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <algorithm>
#include <cmath>

namespace {

// Both toJson() and fromJson() use these keys. Renaming one makes sessions already in the keychain
// unreadable, which load() reports as no session.
const QString kAccessToken = QStringLiteral("accessToken");
const QString kAccessExpiresAt = QStringLiteral("accessExpiresAt");
const QString kRefreshToken = QStringLiteral("refreshToken");

// About 30 million years either side of the reference date: far beyond any token, and well inside
// what milliseconds in a 64-bit integer hold.
constexpr double kMaxSeconds = 1e15;

} // namespace

QDateTime ServerSession::referenceDate()
{
    return QDateTime(QDate(2001, 1, 1), QTime(0, 0), Qt::UTC);
}

std::optional<QByteArray> ServerSession::toJson() const
{
    if (!accessExpiresAt.isValid())
        return std::nullopt;
    // The difference is taken in whole milliseconds and divided last: an expiry 1500 ms after the
    // reference date is written as 1.5, an earlier one as a negative number.
    const qint64 milliseconds = accessExpiresAt.toMSecsSinceEpoch() - referenceDate().toMSecsSinceEpoch();
    const QJsonObject object{
        {kAccessToken, accessToken},
        {kAccessExpiresAt, double(milliseconds) / 1000.0},
        {kRefreshToken, refreshToken},
    };
    return QJsonDocument(object).toJson(QJsonDocument::Compact);
}

std::optional<ServerSession> ServerSession::fromJson(const QByteArray& json)
{
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return std::nullopt;
    const QJsonObject object = document.object();
    // A missing key yields an undefined value, which fails the type tests below just as a wrong
    // type does.
    const QJsonValue accessToken = object.value(kAccessToken);
    const QJsonValue expiresAt = object.value(kAccessExpiresAt);
    const QJsonValue refreshToken = object.value(kRefreshToken);
    if (!accessToken.isString() || !expiresAt.isDouble() || !refreshToken.isString())
        return std::nullopt;
    // An item someone else wrote must not put its own header lines on the wire.
    if (!isUsableToken(accessToken.toString()) || !isUsableToken(refreshToken.toString()))
        return std::nullopt;
    const double seconds = expiresAt.toDouble();
    if (!std::isfinite(seconds) || std::abs(seconds) > kMaxSeconds)
        return std::nullopt;
    // Rounded, not truncated: 1.001 * 1000.0 comes out slightly below 1001 in binary floating
    // point, and a plain cast would lose a millisecond. The range check has to come first, since
    // llround has no defined result for a value that does not fit.
    const auto milliseconds = qint64(std::llround(seconds * 1000.0));
    return ServerSession{
        accessToken.toString(),
        referenceDate().addMSecs(milliseconds),
        refreshToken.toString(),
    };
}

// Length is counted in UTF-16 units. The rejected ranges are 0x00 to 0x1f, which include tab, CR
// and LF, and 0x7f to 0x9f; a space or an accented letter passes.
bool ServerSession::isUsableToken(QStringView token)
{
    return !token.isEmpty() && token.size() <= kMaxTokenLength &&
           std::none_of(token.begin(), token.end(), [](QChar c) {
               return c.unicode() < 0x20 || (c.unicode() >= 0x7f && c.unicode() <= 0x9f);
           });
}

std::optional<ServerSession> ServerSession::load()
{
    const std::optional<QByteArray> data = Keychain::read(Keychain::sessionAccount);
    if (!data)
        return std::nullopt;
    return fromJson(*data);
}

void ServerSession::save(const std::optional<ServerSession>& session)
{
    // Empty for two reasons, no session given or an expiry that is not valid, and both end in
    // deletion: signing out is save(std::nullopt).
    const std::optional<QByteArray> json = session ? session->toJson() : std::nullopt;
    if (!json) {
        Keychain::write(Keychain::sessionAccount, std::nullopt);
        return;
    }
    // Not through Keychain::write: a session that was not stored must not look stored to the caller.
    SecretStore::shared().write(Keychain::sessionAccount, *json);
}

// Decodes the item instead of only looking for it, so an unreadable one counts as absent. The
// expiry is not compared with the clock: an expired session is still stored.
bool ServerSession::isStored()
{
    return load().has_value();
}
