#pragma once

#include <QString>
#include <exception>

// A keychain write or delete that did not happen. description() is a sentence that can be shown to the
// person as it stands; it never holds the secret.
class KeychainError : public std::exception {
public:
    enum class Operation { save, remove };

    // `detail` is the keyring's own explanation, appended to the sentence.
    KeychainError(Operation operation, const QString& detail);

    QString description() const { return m_description; }
    const char* what() const noexcept override { return m_what.constData(); }

private:
    QString m_description;
    QByteArray m_what;
};
