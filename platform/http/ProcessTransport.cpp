#include "platform/http/ProcessTransport.h"

#include "platform/library/BesideProgram.h"

#include <QFile>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <utility>
#include <vector>

extern char** environ;

namespace {

constexpr int kPollMs = 20;
// How long past the request's own whole-exchange time-out the child is given to report it before it
// is stopped here: a child that hangs (in name resolution, say) must not hold the caller.
constexpr std::chrono::seconds kChildGrace{5};

// The two ends of a pipe, closed when they go out of scope.
struct Pipe {
    int read = -1;
    int write = -1;

    Pipe()
    {
        int ends[2];
        if (::pipe2(ends, O_CLOEXEC) != 0)
            throw TransportError(TransportError::Code::Unknown, QString::fromLocal8Bit(std::strerror(errno)));
        read = ends[0];
        write = ends[1];
        // Only this end: a read never blocks the wait, while the child writes as usual.
        ::fcntl(read, F_SETFL, ::fcntl(read, F_GETFL) | O_NONBLOCK);
    }
    Pipe(const Pipe&) = delete;
    Pipe& operator=(const Pipe&) = delete;
    ~Pipe()
    {
        closeRead();
        closeWrite();
    }
    void closeRead()
    {
        if (read >= 0)
            ::close(std::exchange(read, -1));
    }
    void closeWrite()
    {
        if (write >= 0)
            ::close(std::exchange(write, -1));
    }
};

// The child's status once it has ended, waited for so that it leaves no zombie.
int reap(pid_t pid)
{
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return status;
}

// Reads what the child has written so far; false once it has closed its end.
bool drain(int fd, QByteArray& into)
{
    char buffer[16 * 1024];
    const ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got > 0)
        into.append(buffer, got);
    return got > 0 || (got < 0 && (errno == EINTR || errno == EAGAIN));
}

// What the child wrote when it failed: the error's code on the first line, its detail after.
TransportError childError(const QByteArray& written)
{
    const qsizetype end = written.indexOf('\n');
    bool ok = false;
    const int code = written.left(end).toInt(&ok);
    if (!ok || end < 0 || code < 0 || code > int(TransportError::Code::Unknown))
        return TransportError(TransportError::Code::Unknown, QString::fromUtf8(written));
    return TransportError(TransportError::Code(code), QString::fromUtf8(written.mid(end + 1)));
}

} // namespace

ProcessTransport::ProcessTransport(QString program) : m_program(std::move(program)) {}

HttpResponse ProcessTransport::data(const HttpRequest& request, std::stop_token stop) const
{
    if (!request.body.isEmpty() || request.method != "GET")
        throw TransportError(
            TransportError::Code::Unknown,
            QStringLiteral("Only a GET request without a body is made by the fetch program."));
    if (stop.stop_requested())
        throw TransportError(TransportError::Code::Cancelled);

    // An argument vector, never a shell: the address and fields reach the child as they are.
    QList<QByteArray> arguments{QFile::encodeName(m_program), "--timeout-ms",
                                QByteArray::number(qint64(request.timeout.count())), "--total-timeout-ms",
                                QByteArray::number(qint64(request.totalTimeout.count()))};
    if (request.maxBodySize)
        arguments << "--max-body" << QByteArray::number(*request.maxBodySize);
    for (const HttpHeaders::Field& field : request.headers.fields())
        arguments << "--header" << field.first + ": " + field.second;
    arguments << "--" << request.url.toEncoded();
    std::vector<char*> argv;
    for (QByteArray& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);

    Pipe out;
    Pipe err;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, out.write, STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, err.write, STDERR_FILENO);
    pid_t pid = -1;
    const int spawned = ::posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0)
        throw TransportError(
            TransportError::Code::Unknown,
            QStringLiteral("%1: %2").arg(m_program, QString::fromLocal8Bit(std::strerror(spawned))));
    out.closeWrite();
    err.closeWrite();

    // The child keeps the request's own time-outs; the wait here ends with it, with the caller's stop,
    // or, should the child hang, a little after the whole exchange's time-out.
    const auto started = std::chrono::steady_clock::now();
    QByteArray written;
    QByteArray failure;
    pollfd fds[2] = {{out.read, POLLIN, 0}, {err.read, POLLIN, 0}};
    while (fds[0].fd >= 0 || fds[1].fd >= 0) {
        if (stop.stop_requested()) {
            ::kill(pid, SIGKILL);
            reap(pid);
            throw TransportError(TransportError::Code::Cancelled);
        }
        if (request.totalTimeout.count() > 0 &&
            std::chrono::steady_clock::now() - started > request.totalTimeout + kChildGrace) {
            ::kill(pid, SIGKILL);
            reap(pid);
            throw TransportError(TransportError::Code::TimedOut);
        }
        if (::poll(fds, 2, kPollMs) < 0 && errno != EINTR)
            break;
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd >= 0 && fds[i].revents != 0 && !drain(fds[i].fd, i == 0 ? written : failure))
                fds[i].fd = -1;
        }
    }
    const int status = reap(pid);
    if (!WIFEXITED(status))
        throw TransportError(TransportError::Code::Unknown,
                             QStringLiteral("The fetch program ended abnormally."));
    if (WEXITSTATUS(status) == kTransportFailed)
        throw childError(failure);
    // The status line, then the body's bytes as they came.
    const qsizetype end = written.indexOf('\n');
    bool ok = false;
    HttpResponse response;
    response.status = end < 0 ? 0 : written.left(end).toInt(&ok);
    if (WEXITSTATUS(status) != 0 || !ok)
        throw TransportError(TransportError::Code::Unknown, QString::fromUtf8(failure));
    response.body = written.mid(end + 1);
    return response;
}

QString ProcessTransport::defaultProgram()
{
    return besideProgram(QLatin1String(kProgramFile), QStringLiteral(QUORVEL_FETCH_DIR));
}

std::shared_ptr<const HttpTransport> ProcessTransport::shared()
{
    static const auto transport = std::make_shared<const ProcessTransport>();
    return transport;
}
