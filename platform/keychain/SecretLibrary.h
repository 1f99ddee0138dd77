#pragma once

// GLib's D-Bus headers name a struct member "signals", which Qt defines as a keyword.
#pragma push_macro("signals")
#undef signals
#include <libsecret/secret.h>
#pragma pop_macro("signals")

#include <QString>

// The libsecret (and GLib) functions the keychain calls, opened on the keychain's first use (see
// SharedLibrary): the program's start does not map libsecret and the GIO/GObject libraries it brings.
struct SecretLibrary {
    decltype(&::secret_password_lookupv_binary_sync) password_lookupv_binary_sync = nullptr;
    decltype(&::secret_password_storev_binary_sync) password_storev_binary_sync = nullptr;
    decltype(&::secret_password_clearv_sync) password_clearv_sync = nullptr;
    decltype(&::secret_value_new) value_new = nullptr;
    decltype(&::secret_value_get) value_get = nullptr;
    decltype(&::secret_value_unref) value_unref = nullptr;
    // GLib's, found through libsecret: the same GLib the rest of the process uses.
    decltype(&::g_hash_table_new) hash_table_new = nullptr;
    decltype(&::g_hash_table_insert) hash_table_insert = nullptr;
    decltype(&::g_hash_table_unref) hash_table_unref = nullptr;
    decltype(&::g_str_hash) str_hash = nullptr;
    decltype(&::g_str_equal) str_equal = nullptr;
    decltype(&::g_error_free) error_free = nullptr;

    // The process's one table, or nullptr when libsecret cannot be opened; `error` then tells why.
    static const SecretLibrary* get(QString* error = nullptr);
};
