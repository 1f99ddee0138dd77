#include "platform/keychain/KeychainError.h"

KeychainError::KeychainError(Operation operation, const QString& detail)
    : m_description(QStringLiteral("%1 Make sure a Secret Service keyring (such as GNOME Keyring or KWallet) "
                                   "is running and unlocked. (%2)")
                        .arg(operation == Operation::save
                                 ? QStringLiteral("Couldn’t save to the keyring.")
                                 : QStringLiteral("Couldn’t delete from the keyring."),
                             detail)),
      m_what(m_description.toUtf8())
{
}
