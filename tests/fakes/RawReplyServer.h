#pragma once

#include <QByteArray>
#include <QUrl>
#include <memory>

// A loopback TCP server that is no HTTP server: it reads each request's head, writes the fixed
// bytes it was given (nothing at all when empty) and closes the connection. For replies an HTTP
// library cannot produce: a peer that is not HTTP, or one that hangs up without a word.
class RawReplyServer {
public:
    explicit RawReplyServer(QByteArray reply);
    ~RawReplyServer();
    RawReplyServer(const RawReplyServer&) = delete;
    RawReplyServer& operator=(const RawReplyServer&) = delete;

    QUrl url(const QString& path = QStringLiteral("/")) const;

private:
    struct Private;
    std::unique_ptr<Private> d;
};
