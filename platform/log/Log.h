#pragma once

#include <QLoggingCategory>

// The product's fixed reverse-domain identifier: names the log categories and the keychain service.
inline constexpr const char* kProductIdentifier = "app.quorvel.desktop";

// One category per logging component, named "<product identifier>.<Category>". Never log a token,
// a key, a pairing code or journal text.
Q_DECLARE_LOGGING_CATEGORY(logClaude)
Q_DECLARE_LOGGING_CATEGORY(logServer)
Q_DECLARE_LOGGING_CATEGORY(logStore)
Q_DECLARE_LOGGING_CATEGORY(logApp)
