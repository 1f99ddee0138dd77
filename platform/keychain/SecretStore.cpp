/*
 * Picks the process-wide store: an atomically held override when one is installed, else a Secret
 * Service store built on first use.
 */
#include "platform/keychain/SecretStore.h"

#include "platform/keychain/SecretServiceStore.h"

#include <atomic>

namespace {

std::atomic<SecretStore*> installedStore{nullptr};

} // namespace

SecretStore& SecretStore::shared()
{
    if (SecretStore* store = installedStore.load())
        return *store;
    static SecretServiceStore secretService;
    return secretService;
}

void SecretStore::setShared(SecretStore* store)
{
    installedStore.store(store);
}
