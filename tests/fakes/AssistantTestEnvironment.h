#pragma once

#include "platform/keychain/MemorySecretStore.h"
#include "tests/fakes/FakeServer.h"
#include "tests/fakes/TestAccount.h"

// What an assistant test runs in: a keychain in memory that the program reads, the account
// notifications, and a loopback server answering for both the assistant provider and the account
// server. Made in init() (or inside one test) and dropped in cleanup(); let running workers finish
// first, since they may still read the keychain or call the server.
//
// Going, it forgets the account and takes the keychain away. The addresses keep pointing at the
// closed loopback port, so that a stray request fails on the spot instead of leaving the machine.
class AssistantTestEnvironment {
public:
    AssistantTestEnvironment()
    {
        TestAccount::useKeychain(m_keychain);
        TestAccount::useServer(m_server);
    }

    ~AssistantTestEnvironment()
    {
        TestAccount::forget();
        SecretStore::setShared(nullptr);
    }

    AssistantTestEnvironment(const AssistantTestEnvironment&) = delete;
    AssistantTestEnvironment& operator=(const AssistantTestEnvironment&) = delete;

    MemorySecretStore& keychain() { return m_keychain; }
    FakeServer& server() { return m_server; }

private:
    MemorySecretStore m_keychain;
    FakeServer m_server;
};
