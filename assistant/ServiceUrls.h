#pragma once

#include <QString>
#include <QUrl>

// Base addresses of the remote services: the build's settings, each overridable by an environment
// variable (QUORVEL_SERVER_URL, QUORVEL_ASSISTANT_URL, QUORVEL_UPDATE_URL, QUORVEL_WEBCHAT_URL) so that
// tests and staging can point the program elsewhere. Read at every call.
namespace ServiceUrls {
QUrl serverUrl();    // the account server
QUrl assistantUrl(); // the assistant provider
QUrl updateUrl();    // where "latest.json" lives
QUrl webChatUrl();   // the assistant's web chat, opening a new conversation

// `path` appended to the base's own path: endpoint("https://h/api", "/me") is "https://h/api/me".
QUrl endpoint(const QUrl& base, const QString& path);
} // namespace ServiceUrls
