/*
 * Opens libsecret at run time and fills a table of function pointers that the whole process
 * shares.
 */
#include "platform/keychain/SecretLibrary.h"

#include "platform/library/SharedLibrary.h"

namespace {

// Keeps the library handle beside the pointers resolved from it, so that both live equally long.
// The handle is declared first because the constructor needs it open to fill the table.
struct LoadedSecret {
    SharedLibrary library{"libsecret-1.so.0"};
    SecretLibrary table;

    LoadedSecret()
    {
        library.resolve(table.password_lookupv_binary_sync, "secret_password_lookupv_binary_sync");
        library.resolve(table.password_storev_binary_sync, "secret_password_storev_binary_sync");
        library.resolve(table.password_clearv_sync, "secret_password_clearv_sync");
        library.resolve(table.value_new, "secret_value_new");
        library.resolve(table.value_get, "secret_value_get");
        library.resolve(table.value_unref, "secret_value_unref");
        library.resolve(table.hash_table_new, "g_hash_table_new");
        library.resolve(table.hash_table_insert, "g_hash_table_insert");
        library.resolve(table.hash_table_unref, "g_hash_table_unref");
        library.resolve(table.str_hash, "g_str_hash");
        library.resolve(table.str_equal, "g_str_equal");
        library.resolve(table.error_free, "g_error_free");
    }
};

} // namespace

const SecretLibrary* SecretLibrary::get(QString* error)
{
    // Built on the first call, and only once even when threads race for it. A failed load is kept
    // as well: later calls report the same error without trying again.
    static const LoadedSecret loaded;
    if (!loaded.library.isLoaded()) {
        if (error)
            *error = QStringLiteral("libsecret could not be loaded: %1").arg(loaded.library.error());
        return nullptr;
    }
    return &loaded.table;
}
