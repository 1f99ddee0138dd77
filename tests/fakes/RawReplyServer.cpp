/*
 * A background thread accepts loopback connections and handles them one after another, giving each
 * the same stored reply. The constructor opens the wake pipe and the listening socket before it
 * starts the thread, so `port` and the descriptors are set before `run()` reads them. The
 * destructor stops the thread through the pipe, which both the accept loop and the pauses between
 * trickled bytes watch.
 */
#include "tests/fakes/RawReplyServer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

struct RawReplyServer::Private {
    QByteArray reply;
    std::chrono::milliseconds byteInterval{0};
    int listening = -1;
    int wakeRead = -1;
    int wakeWrite = -1;
    int port = 0;
    std::thread thread;

    void serve(int connection)
    {
        QByteArray head;
        char buffer[4096];
        // A silent peer is given up after two seconds. A timeout, an error or an early close only
        // ends the reading: the reply is still sent after it.
        while (!head.contains("\r\n\r\n")) {
            pollfd ready{connection, POLLIN, 0};
            if (::poll(&ready, 1, 2000) <= 0)
                break;
            const ssize_t count = ::recv(connection, buffer, sizeof buffer, 0);
            if (count <= 0)
                break;
            head.append(buffer, count);
        }
        qsizetype sent = 0;
        const bool trickles = byteInterval.count() > 0;
        while (sent < reply.size()) {
            // The first byte goes out at once, so a reply of 5 bytes at 10 ms has four pauses,
            // about 40 ms in all.
            if (trickles && sent > 0) {
                // The pause ends early when the server is being destroyed.
                pollfd wake{wakeRead, POLLIN, 0};
                if (::poll(&wake, 1, int(byteInterval.count())) != 0)
                    break;
            }
            const size_t piece = trickles ? 1 : size_t(reply.size() - sent);
            // MSG_NOSIGNAL turns a send to a client that hung up into an error return; a SIGPIPE
            // would end the whole test process.
            const ssize_t count = ::send(connection, reply.constData() + sent, piece, MSG_NOSIGNAL);
            if (count <= 0)
                break;
            sent += count;
        }
        ::shutdown(connection, SHUT_RDWR);
        ::close(connection);
    }

    void run()
    {
        while (true) {
            pollfd fds[2] = {{listening, POLLIN, 0}, {wakeRead, POLLIN, 0}};
            if (::poll(fds, 2, -1) < 0 || (fds[1].revents & POLLIN))
                return;
            const int connection = ::accept(listening, nullptr, nullptr);
            if (connection >= 0)
                serve(connection);
        }
    }
};

RawReplyServer::RawReplyServer(QByteArray reply, std::chrono::milliseconds byteInterval)
    : d(std::make_unique<Private>())
{
    d->reply = std::move(reply);
    d->byteInterval = byteInterval;
    int pipeEnds[2];
    if (::pipe(pipeEnds) != 0)
        qFatal("RawReplyServer: no pipe");
    d->wakeRead = pipeEnds[0];
    d->wakeWrite = pipeEnds[1];

    d->listening = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the system pick a free port; getsockname() below writes the chosen one back into
    // `address`.
    address.sin_port = 0;
    socklen_t length = sizeof address;
    if (d->listening < 0 ||
        ::bind(d->listening, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(d->listening, 8) != 0 ||
        ::getsockname(d->listening, reinterpret_cast<sockaddr*>(&address), &length) != 0)
        qFatal("RawReplyServer: cannot listen on 127.0.0.1");
    d->port = ntohs(address.sin_port);
    d->thread = std::thread([this] { d->run(); });
}

RawReplyServer::~RawReplyServer()
{
    const char wake = 1;
    // The byte is not read by either poll, so the pipe stays readable: it first ends a pause in
    // `serve()`, then the loop in `run()`. The descriptors are closed after the join, when the
    // thread no longer uses them.
    [[maybe_unused]] const ssize_t written = ::write(d->wakeWrite, &wake, 1);
    d->thread.join();
    ::close(d->listening);
    ::close(d->wakeRead);
    ::close(d->wakeWrite);
}

QUrl RawReplyServer::url(const QString& path) const
{
    QUrl url(QStringLiteral("http://127.0.0.1:%1").arg(d->port));
    url.setPath(path);
    return url;
}
