/*
 * Builds the sentence for a failed keyring operation, choosing its opening by the operation and
 * putting the given detail in brackets at the end.
 */
#include "platform/keychain/KeychainError.h"

namespace {

QString describe(KeychainError::Operation operation, const QString& detail)
{
    // Both arguments go into one arg() call, so a `%1` or `%2` inside the detail stays as it is
    // instead of being replaced.
    return QStringLiteral("%1 Make sure a Secret Service keyring (such as GNOME Keyring or KWallet) "
                          "is running and unlocked. (%2)")
        .arg(operation == KeychainError::Operation::save
                 ? QStringLiteral("Couldn’t save to the keyring.")
                 : QStringLiteral("Couldn’t delete from the keyring."),
             detail);
}

} // namespace

KeychainError::KeychainError(Operation operation, const QString& detail)
    : DescribedError(describe(operation, detail))
{
}
