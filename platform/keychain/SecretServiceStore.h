#pragma once

#include "platform/keychain/SecretStore.h"
#include "platform/log/Log.h"

// Secrets in the desktop's Secret Service, through libsecret's synchronous calls. Each item carries
// the attributes "service" and "account" and lives in the default collection (the login keyring).
// There is deliberately no plain-text fallback: without a Secret Service, reads give nothing and
// writes throw.
class SecretServiceStore : public SecretStore {
public:
    // `service` tells this program's items apart from every other program's; tests pass their own.
    explicit SecretServiceStore(const QString& service = QString::fromLatin1(kProductIdentifier));

    QString service() const { return m_service; }

    std::optional<QByteArray> read(const QString& account) const override;
    void write(const QString& account, const QByteArray& secret) override;
    void remove(const QString& account) override;

private:
    QString m_service;
};
