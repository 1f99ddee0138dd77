#include "assistant/Keychain.h"

#include "platform/keychain/KeychainError.h"
#include "platform/keychain/SecretStore.h"
#include "platform/log/Log.h"

namespace Keychain {

std::optional<QByteArray> read(const QString& account)
{
    return SecretStore::shared().read(account);
}

bool write(const QString& account, const std::optional<QByteArray>& data)
{
    try {
        if (data)
            SecretStore::shared().write(account, *data);
        else
            SecretStore::shared().remove(account);
    } catch (const KeychainError& error) {
        qCWarning(logServer, "Keychain write failed: %s", error.what());
        return !data;
    }
    return true;
}

std::optional<QString> readAPIKey()
{
    const std::optional<QByteArray> data = read(apiKeyAccount);
    if (!data)
        return std::nullopt;
    // A key pasted with a line break would otherwise end up inside the request's header.
    const QString key = QString::fromUtf8(*data).trimmed();
    if (key.isEmpty())
        return std::nullopt;
    // A control character inside (a line break between two pasted keys, say) would split the header
    // and put a line of our choosing on the wire: no key is better than that.
    for (const QChar character : key) {
        if (character.category() == QChar::Other_Control) {
            qCWarning(logServer, "The stored assistant key holds a control character; it is not used");
            return std::nullopt;
        }
    }
    return key;
}

} // namespace Keychain
