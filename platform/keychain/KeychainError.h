#pragma once

#include "platform/core/DescribedError.h"

#include <QString>

// A keychain write or delete that did not happen. description() is a sentence that can be shown to the
// person as it stands; it never holds the secret.
class KeychainError : public DescribedError {
public:
    enum class Operation { save, remove };

    // `detail` is the keyring's own explanation, appended to the sentence.
    KeychainError(Operation operation, const QString& detail);
};
