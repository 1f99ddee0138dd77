#pragma once

#include "assistant/AccountNotifications.h"
#include "assistant/Keychain.h"
#include "assistant/ServerSession.h"
#include "platform/defaults/UserDefaults.h"
#include "platform/keychain/SecretStore.h"
#include "tests/fakes/FakeServer.h"

#include <QDateTime>
#include <QtTest>

// The account states the assistant tests start from, written where the program reads them: the
// preferences and the keychain (a MemorySecretStore installed with SecretStore::setShared).
namespace TestAccount {

// The keychain the program reads for the whole test case; the account notifications exist before
// any sheet listens to them. Undo with SecretStore::setShared(nullptr).
inline void useKeychain(SecretStore& keychain)
{
    SecretStore::setShared(&keychain);
    AccountNotifications::instance();
}

// Both the assistant provider and the account server answer from `server`.
inline void useServer(const FakeServer& server)
{
    qputenv("QUORVEL_ASSISTANT_URL", server.url().toEncoded());
    qputenv("QUORVEL_SERVER_URL", server.url().toEncoded());
}

// Requests go straight to the provider with the person's own key (none stored when `key` is empty).
inline void useOwnKey(const QByteArray& key = "sk-own", const QString& role = QStringLiteral("admin"))
{
    UserDefaults::standard().setValue(QStringLiteral("useOwnAPIKey"), true);
    UserDefaults::standard().setValue(QStringLiteral("accountRole"), role);
    if (!key.isEmpty())
        QVERIFY(Keychain::write(Keychain::apiKeyAccount, key));
}

// A paired computer whose session stays valid for an hour.
inline void pair()
{
    ServerSession::save(ServerSession{QStringLiteral("access-1"),
                                      QDateTime::currentDateTimeUtc().addSecs(3600),
                                      QStringLiteral("refresh-1")});
}

// Neither road: the preferences gone and the own key and session deleted.
inline void forget()
{
    UserDefaults::standard().remove(QStringLiteral("useOwnAPIKey"));
    UserDefaults::standard().remove(QStringLiteral("accountRole"));
    Keychain::write(Keychain::apiKeyAccount, std::nullopt);
    Keychain::write(Keychain::sessionAccount, std::nullopt);
}

} // namespace TestAccount
