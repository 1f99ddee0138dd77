#include "platform/keychain/SecretServiceStore.h"

#include "platform/keychain/KeychainError.h"

#include <atomic>

// GLib's D-Bus headers name a struct member "signals", which Qt defines as a keyword.
#pragma push_macro("signals")
#undef signals
#include <libsecret/secret.h>
#pragma pop_macro("signals")

namespace {

const SecretSchema* genericPasswordSchema()
{
    // The schema name is stored with every item; it stays the product's even for test services so
    // that all of this program's items are recognisable in a keyring browser.
    static const QByteArray name = QByteArray(kProductIdentifier) + ".GenericPassword";
    static const SecretSchema schema = [] {
        SecretSchema s{};
        s.name = name.constData();
        s.flags = SECRET_SCHEMA_NONE;
        s.attributes[0] = {"service", SECRET_SCHEMA_ATTRIBUTE_STRING};
        s.attributes[1] = {"account", SECRET_SCHEMA_ATTRIBUTE_STRING};
        s.attributes[2] = {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING};
        return s;
    }();
    return &schema;
}

// The lookup attributes of one item; the table borrows the two byte arrays, which outlive it.
class ItemAttributes {
public:
    ItemAttributes(const QString& service, const QString& account)
        : m_service(service.toUtf8()), m_account(account.toUtf8()),
          m_table(g_hash_table_new(g_str_hash, g_str_equal))
    {
        g_hash_table_insert(m_table, const_cast<char*>("service"), m_service.data());
        g_hash_table_insert(m_table, const_cast<char*>("account"), m_account.data());
    }
    ~ItemAttributes() { g_hash_table_unref(m_table); }
    ItemAttributes(const ItemAttributes&) = delete;
    ItemAttributes& operator=(const ItemAttributes&) = delete;

    GHashTable* table() const { return m_table; }

private:
    QByteArray m_service;
    QByteArray m_account;
    GHashTable* m_table;
};

QString takeMessage(GError* error)
{
    const QString message = QString::fromUtf8(error->message);
    g_error_free(error);
    return message;
}

} // namespace

SecretServiceStore::SecretServiceStore(const QString& service) : m_service(service) {}

std::optional<QByteArray> SecretServiceStore::read(const QString& account) const
{
    const ItemAttributes attributes(m_service, account);
    GError* error = nullptr;
    SecretValue* value =
        secret_password_lookupv_binary_sync(genericPasswordSchema(), attributes.table(), nullptr, &error);
    if (error) {
        // Said once: a missing keyring makes every read fail the same way.
        static std::atomic_bool warned{false};
        const QString message = takeMessage(error);
        if (!warned.exchange(true))
            qCWarning(logApp, "Keychain read failed: %s", qUtf8Printable(message));
        return std::nullopt;
    }
    if (!value)
        return std::nullopt;
    gsize length = 0;
    const gchar* bytes = secret_value_get(value, &length);
    QByteArray secret(bytes, qsizetype(length));
    secret_value_unref(value);
    return secret;
}

void SecretServiceStore::write(const QString& account, const QByteArray& secret)
{
    const ItemAttributes attributes(m_service, account);
    const QByteArray label = QStringLiteral("%1 (%2)").arg(account, m_service).toUtf8();
    SecretValue* value = secret_value_new(secret.constData(), secret.size(), "text/plain");
    GError* error = nullptr;
    // An item with the same attributes is replaced in the same call, never deleted first.
    const gboolean stored = secret_password_storev_binary_sync(genericPasswordSchema(), attributes.table(),
                                                               SECRET_COLLECTION_DEFAULT, label.constData(),
                                                               value, nullptr, &error);
    secret_value_unref(value);
    if (error)
        throw KeychainError(KeychainError::Operation::save, takeMessage(error));
    if (!stored)
        throw KeychainError(KeychainError::Operation::save, QStringLiteral("the keyring refused the item"));
}

void SecretServiceStore::remove(const QString& account)
{
    const ItemAttributes attributes(m_service, account);
    GError* error = nullptr;
    // False without an error only means there was nothing to delete.
    secret_password_clearv_sync(genericPasswordSchema(), attributes.table(), nullptr, &error);
    if (error)
        throw KeychainError(KeychainError::Operation::remove, takeMessage(error));
}
