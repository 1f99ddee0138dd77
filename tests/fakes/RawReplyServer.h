#pragma once

#include <QByteArray>
#include <QUrl>
#include <chrono>
#include <memory>

// A loopback TCP server that is no HTTP server: it reads each request's head, writes the fixed
// bytes it was given (nothing at all when empty) and closes the connection. For replies an HTTP
// library cannot produce: a peer that is not HTTP, one that hangs up without a word, or one that
// trickles its reply, status line and header fields included, one byte every `byteInterval`.
class RawReplyServer {
public:
    explicit RawReplyServer(QByteArray reply, std::chrono::milliseconds byteInterval = {});
    ~RawReplyServer();
    RawReplyServer(const RawReplyServer&) = delete;
    RawReplyServer& operator=(const RawReplyServer&) = delete;

    QUrl url(const QString& path = QStringLiteral("/")) const;

private:
    struct Private;
    std::unique_ptr<Private> d;
};
