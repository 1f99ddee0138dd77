/*
 * Stores secrets as items of the desktop's Secret Service, each found by its service and account
 * attributes. An operation first obtains the library table, then builds the attributes, makes one
 * blocking libsecret call and turns its GError into this program's own terms. Reading never throws
 * a KeychainError: a failure is logged and gives nothing, whereas writing and deleting throw one.
 */
#include "platform/keychain/SecretServiceStore.h"

#include "platform/keychain/KeychainError.h"
#include "platform/keychain/SecretLibrary.h"

#include <atomic>

namespace {

const SecretSchema* genericPasswordSchema()
{
    // The schema name is stored with every item; it stays the product's even for test services so
    // that all of this program's items are recognisable in a keyring browser.
    static const QByteArray name = QByteArray(kProductIdentifier) + ".GenericPassword";
    // The schema points into `name`, so both are static and `name` comes first.
    static const SecretSchema schema = [] {
        SecretSchema s{};
        s.name = name.constData();
        // Without flags libsecret matches the schema name too on lookup, so items stored under
        // another name would not be found.
        s.flags = SECRET_SCHEMA_NONE;
        s.attributes[0] = {"service", SECRET_SCHEMA_ATTRIBUTE_STRING};
        s.attributes[1] = {"account", SECRET_SCHEMA_ATTRIBUTE_STRING};
        // The entry with a null name ends the attribute list.
        s.attributes[2] = {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING};
        return s;
    }();
    return &schema;
}

// The lookup attributes of one item; the table borrows the two byte arrays, which outlive it.
class ItemAttributes {
public:
    // The table is made without destroy functions, so releasing it frees neither keys nor values.
    // Hashing and comparing go by the text, not by the pointer, so a key equal in text is found
    // whatever its address.
    ItemAttributes(const SecretLibrary& secret, const QString& service, const QString& account)
        : m_secret(secret), m_service(service.toUtf8()), m_account(account.toUtf8()),
          m_table(secret.hash_table_new(secret.str_hash, secret.str_equal))
    {
        secret.hash_table_insert(m_table, const_cast<char*>("service"), m_service.data());
        secret.hash_table_insert(m_table, const_cast<char*>("account"), m_account.data());
    }
    ~ItemAttributes() { m_secret.hash_table_unref(m_table); }
    // A copy would release the same table a second time.
    ItemAttributes(const ItemAttributes&) = delete;
    ItemAttributes& operator=(const ItemAttributes&) = delete;

    GHashTable* table() const { return m_table; }

private:
    const SecretLibrary& m_secret;
    QByteArray m_service;
    QByteArray m_account;
    GHashTable* m_table;
};

// Takes over the error: the text is copied out before the error is freed, and the caller must not
// use it afterwards.
QString takeMessage(const SecretLibrary& secret, GError* error)
{
    const QString message = QString::fromUtf8(error->message);
    secret.error_free(error);
    return message;
}

// Said once: a missing keyring (or libsecret) makes every read fail the same way.
void warnReadFailed(const QString& message)
{
    static std::atomic_bool warned{false};
    // exchange() sets the flag and returns its old value in one step, so only one of several
    // threads failing together writes the warning.
    if (!warned.exchange(true))
        qCWarning(logApp, "Keychain read failed: %s", qUtf8Printable(message));
}

// For the operations that must report failure: a library that cannot be opened becomes a
// KeychainError naming the operation.
const SecretLibrary& libraryFor(KeychainError::Operation operation)
{
    QString why;
    const SecretLibrary* secret = SecretLibrary::get(&why);
    if (!secret)
        throw KeychainError(operation, why);
    return *secret;
}

} // namespace

SecretServiceStore::SecretServiceStore(const QString& service) : m_service(service) {}

std::optional<QByteArray> SecretServiceStore::read(const QString& account) const
{
    QString why;
    const SecretLibrary* library = SecretLibrary::get(&why);
    if (!library) {
        warnReadFailed(why);
        return std::nullopt;
    }
    const ItemAttributes attributes(*library, m_service, account);
    GError* error = nullptr;
    SecretValue* value =
        library->password_lookupv_binary_sync(genericPasswordSchema(), attributes.table(), nullptr, &error);
    // An error means the lookup itself failed. A null value without an error only means that no
    // such item exists, so it gives nothing and logs nothing.
    if (error) {
        warnReadFailed(takeMessage(*library, error));
        return std::nullopt;
    }
    if (!value)
        return std::nullopt;
    gsize length = 0;
    const gchar* bytes = library->value_get(value, &length);
    // The bytes belong to the value, so they are copied before it is released. The explicit length
    // keeps a secret that contains zero bytes whole.
    QByteArray secret(bytes, qsizetype(length));
    library->value_unref(value);
    return secret;
}

void SecretServiceStore::write(const QString& account, const QByteArray& secret)
{
    const SecretLibrary& library = libraryFor(KeychainError::Operation::save);
    const ItemAttributes attributes(library, m_service, account);
    // The label is for people looking through their keyring; lookups go by the attributes. Account
    // `main` of service `demo` is shown as `main (demo)`.
    const QByteArray label = QStringLiteral("%1 (%2)").arg(account, m_service).toUtf8();
    SecretValue* value = library.value_new(secret.constData(), secret.size(), "text/plain");
    GError* error = nullptr;
    // An item with the same attributes is replaced in the same call, never deleted first.
    const gboolean stored = library.password_storev_binary_sync(genericPasswordSchema(), attributes.table(),
                                                                SECRET_COLLECTION_DEFAULT, label.constData(),
                                                                value, nullptr, &error);
    // Released before the result is examined, so that neither throw below can leak it. The message
    // is still readable then, as the error is a separate object.
    library.value_unref(value);
    if (error)
        throw KeychainError(KeychainError::Operation::save, takeMessage(library, error));
    // Covers a refusal that came without an error, so that write() does not return as if the
    // secret had been kept.
    if (!stored)
        throw KeychainError(KeychainError::Operation::save, QStringLiteral("the keyring refused the item"));
}

void SecretServiceStore::remove(const QString& account)
{
    // Deleting can be repeated: an account without an item returns normally, and only a missing
    // library or a reported error throws.
    const SecretLibrary& library = libraryFor(KeychainError::Operation::remove);
    const ItemAttributes attributes(library, m_service, account);
    GError* error = nullptr;
    // False without an error only means there was nothing to delete.
    library.password_clearv_sync(genericPasswordSchema(), attributes.table(), nullptr, &error);
    if (error)
        throw KeychainError(KeychainError::Operation::remove, takeMessage(library, error));
}
