#pragma once

#include <QByteArray>
#include <QString>
#include <optional>

// Secrets of the signed-in user, one per account name, under the product's service identifier.
// Implementations are safe to call from any thread; the calls block (the Secret Service is a D-Bus
// round trip), so callers on the main thread should expect a short wait and may prefer a worker thread.
class SecretStore {
public:
    virtual ~SecretStore() = default;

    // The secret stored under `account`; nothing when there is none or the keyring cannot be reached.
    virtual std::optional<QByteArray> read(const QString& account) const = 0;

    // Stores `secret` under `account`, replacing the one stored before in the same step.
    // Throws KeychainError when it could not be stored; then the earlier secret is unchanged.
    virtual void write(const QString& account, const QByteArray& secret) = 0;

    // Deletes the secret under `account`; deleting one that is not there succeeds.
    // Throws KeychainError when the keyring cannot be reached.
    virtual void remove(const QString& account) = 0;

    // The store every caller uses: the Secret Service unless setShared() put another in its place.
    static SecretStore& shared();

    // Tests put an in-memory store (or a Secret Service store under a service of their own) in place
    // of the default; nullptr restores it. The caller keeps ownership and keeps `store` alive while
    // it is installed.
    static void setShared(SecretStore* store);
};
