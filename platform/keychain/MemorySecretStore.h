#pragma once

#include "platform/keychain/SecretStore.h"

#include <QHash>
#include <QMutex>

// A keychain held in memory, for tests of the code that keeps secrets: install it with
// SecretStore::setShared(). setAvailable(false) makes it behave like a desktop without a Secret
// Service (reads give nothing, writes and deletes throw KeychainError).
class MemorySecretStore : public SecretStore {
public:
    std::optional<QByteArray> read(const QString& account) const override;
    void write(const QString& account, const QByteArray& secret) override;
    void remove(const QString& account) override;

    void setAvailable(bool available);
    // Every account that holds a secret, for tests that check nothing else was stored.
    QStringList accounts() const;

private:
    mutable QMutex m_mutex;
    QHash<QString, QByteArray> m_secrets;
    bool m_available = true;
};
