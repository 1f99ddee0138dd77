/*
 * Keeps secrets in a hash table, with one mutex held for the whole of each method, so calls from
 * several threads take effect one after another.
 */
#include "platform/keychain/MemorySecretStore.h"

#include "platform/keychain/KeychainError.h"

std::optional<QByteArray> MemorySecretStore::read(const QString& account) const
{
    QMutexLocker lock(&m_mutex);
    // An unavailable store and an unknown account give the same empty result.
    if (!m_available)
        return std::nullopt;
    const auto found = m_secrets.constFind(account);
    if (found == m_secrets.cend())
        return std::nullopt;
    return *found;
}

void MemorySecretStore::write(const QString& account, const QByteArray& secret)
{
    QMutexLocker lock(&m_mutex);
    if (!m_available)
        throw KeychainError(KeychainError::Operation::save, QStringLiteral("no keyring in this test"));
    m_secrets.insert(account, secret);
}

void MemorySecretStore::remove(const QString& account)
{
    QMutexLocker lock(&m_mutex);
    if (!m_available)
        throw KeychainError(KeychainError::Operation::remove, QStringLiteral("no keyring in this test"));
    // Removing an account that holds nothing is not an error.
    m_secrets.remove(account);
}

void MemorySecretStore::setAvailable(bool available)
{
    QMutexLocker lock(&m_mutex);
    // Only the flag changes: the secrets stay and can be read again once the store is available.
    m_available = available;
}

QStringList MemorySecretStore::accounts() const
{
    QMutexLocker lock(&m_mutex);
    // Lists the accounts even while the store is unavailable, in no particular order.
    return m_secrets.keys();
}
