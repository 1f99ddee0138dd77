#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

// The two keychain items of the account: the session and the person's own assistant key, both under
// the product's service identifier. Every call goes to the keychain (SecretStore::shared()); nothing
// is cached. The calls block on a D-Bus round trip and are safe from any thread.
namespace Keychain {

// Item names (the "account" of each item).
inline const QString sessionAccount = QStringLiteral("quorvel-session");
inline const QString apiKeyAccount = QStringLiteral("anthropic-api-key");

// The data of the item, or nothing when there is none or the keychain cannot be reached.
std::optional<QByteArray> read(const QString& account);

// With data, stores it in place of the item's earlier data in one step and returns whether that
// succeeded (a failure keeps the earlier data). Without data, deletes the item and returns true,
// also when there was nothing to delete or the keychain could not be reached.
bool write(const QString& account, const std::optional<QByteArray>& data);

// The person's own assistant key: the "anthropic-api-key" item as UTF-8 text (invalid sequences
// replaced), with surrounding white space and line breaks removed so that it can go into a request
// header as it stands. Nothing when the item is missing, holds only white space, or holds a control
// character inside (logged without any part of the key). Never written here.
std::optional<QString> readAPIKey();

} // namespace Keychain
