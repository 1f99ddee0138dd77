/*
 * Runs a separate PulseAudio daemon as a child process and points this process and the tools it
 * launches at that daemon's socket. The constructor writes the daemon's script and the client
 * configuration into a temporary folder and changes the environment; start() then launches the
 * daemon and polls it with pactl until it replies. m_daemon and m_paused carry the state between
 * start(), pause(), resume() and kill(), and the destructor ends the daemon before it puts
 * PULSE_SERVER back.
 */
#include "tests/support/PrivatePulseServer.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QThread>
#include <QtDebug>
#include <csignal>
#include <sys/prctl.h>

namespace {

// Limits both the polling in start() and a single pactl run. The two can add up: a pactl begun
// just before the deadline may still take its own 20 s, so start() can need nearly 40 s to give
// up.
constexpr int kAnswerLimitMs = 20000;

} // namespace

#if defined(__SANITIZE_THREAD__)
// The daemon and its tools are started from a test whose threads run (the sound server's client
// among them); the child only sets its death signal and runs the program, so ThreadSanitizer's
// refusal of threads in a child forked from threads does not concern it.
extern "C" const char* __tsan_default_options()
{
    return "die_after_fork=0";
}
#endif

// The old PULSE_SERVER is read in the initialisers, before the body overwrites it. Whether it was
// set is kept apart from its value, since qgetenv gives an empty array for an unset variable as
// well as for an empty one.
PrivatePulseServer::PrivatePulseServer()
    : m_folder(QDir::tempPath() + QStringLiteral("/quorvel-pulse-XXXXXX")),
      m_oldServer(qgetenv("PULSE_SERVER")), m_hadServer(qEnvironmentVariableIsSet("PULSE_SERVER"))
{
    QDir(m_folder.path()).mkpath(QStringLiteral("runtime"));
    QFile client(m_folder.filePath(QStringLiteral("client.conf")));
    if (client.open(QIODevice::WriteOnly))
        client.write("autospawn = no\n");
    client.close();
    // The daemon's modules, its sources made from the sinks' monitors, the default not the first.
    QFile script(m_folder.filePath(QStringLiteral("default.pa")));
    if (script.open(QIODevice::WriteOnly))
        script.write(QStringLiteral("load-module module-native-protocol-unix socket=%1 auth-anonymous=1\n"
                                    "load-module module-null-sink sink_name=one\n"
                                    "load-module module-null-sink sink_name=two\n"
                                    "load-module module-remap-source source_name=micA master=one.monitor\n"
                                    "load-module module-remap-source source_name=micB master=two.monitor\n"
                                    "set-default-source micB\n")
                         .arg(socket())
                         .toUtf8());
    script.close();
    qputenv("PULSE_SERVER", ("unix:" + socket()).toUtf8());
    qputenv("PULSE_CLIENTCONFIG", m_folder.filePath(QStringLiteral("client.conf")).toUtf8());
}

PrivatePulseServer::~PrivatePulseServer()
{
    // Runs before the members are destroyed, so the daemon has ended when the temporary folder
    // with its socket and state is removed.
    kill();
    if (m_hadServer)
        qputenv("PULSE_SERVER", m_oldServer);
    else
        qunsetenv("PULSE_SERVER");
    qunsetenv("PULSE_CLIENTCONFIG");
}

QString PrivatePulseServer::socket() const
{
    return m_folder.filePath(QStringLiteral("native"));
}

QProcessEnvironment PrivatePulseServer::clientEnvironment() const
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("PULSE_SERVER"), QStringLiteral("unix:") + socket());
    environment.insert(QStringLiteral("PULSE_CLIENTCONFIG"),
                       m_folder.filePath(QStringLiteral("client.conf")));
    return environment;
}

bool PrivatePulseServer::start()
{
    // A second start() replaces the running daemon; on a first call there is none and kill()
    // returns at once.
    kill();
    m_daemon = std::make_unique<QProcess>();
    QProcessEnvironment environment = clientEnvironment();
    // Its cookie, state and runtime files stay in the folder; it has no session bus to look for.
    environment.insert(QStringLiteral("HOME"), m_folder.path());
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), m_folder.path());
    environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_folder.filePath(QStringLiteral("runtime")));
    environment.remove(QStringLiteral("DBUS_SESSION_BUS_ADDRESS"));
    environment.remove(QStringLiteral("DISPLAY"));
    m_daemon->setProcessEnvironment(environment);
    // Puts the log, sent to stderr below, into the one stream that readAll() takes when the daemon
    // does not answer.
    m_daemon->setProcessChannelMode(QProcess::MergedChannels);
    // It never idles out: should the test itself die, the daemon goes with it.
    m_daemon->setChildProcessModifier([] { ::prctl(PR_SET_PDEATHSIG, SIGKILL); });
    // CI runs as root: --system=no keeps it a per-user daemon (it warns and goes on).
    m_daemon->start(QStringLiteral("pulseaudio"),
                    {QStringLiteral("-n"), QStringLiteral("-F"),
                     m_folder.filePath(QStringLiteral("default.pa")), QStringLiteral("--daemonize=no"),
                     QStringLiteral("--system=no"), QStringLiteral("--exit-idle-time=-1"),
                     QStringLiteral("--use-pid-file=no"), QStringLiteral("--log-target=stderr"),
                     QStringLiteral("--log-level=error")});
    if (!m_daemon->waitForStarted()) {
        qWarning() << "pulseaudio did not start:" << m_daemon->errorString();
        m_daemon.reset();
        return false;
    }
    const QDeadlineTimer deadline(kAnswerLimitMs);
    while (!deadline.hasExpired()) {
        if (m_daemon->state() != QProcess::Running)
            break;
        // The cheap file test spares a pactl run while the socket is not there yet. The file alone
        // does not prove that the daemon replies, so pactl must succeed as well.
        if (QFile::exists(socket()) && pactl({QStringLiteral("info")}))
            return true;
        QThread::msleep(20);
    }
    qWarning() << "pulseaudio did not answer:" << m_daemon->readAll();
    kill();
    return false;
}

void PrivatePulseServer::kill()
{
    if (!m_daemon)
        return;
    // Clears m_paused once the signal goes through; left set, it would make pause() do nothing on
    // the next daemon.
    resume();
    m_daemon->kill();
    m_daemon->waitForFinished();
    m_daemon.reset();
}

void PrivatePulseServer::pause()
{
    // The leading :: picks the system call; the class's own kill() would end the daemon.
    if (m_daemon && !m_paused && ::kill(pid_t(m_daemon->processId()), SIGSTOP) == 0)
        m_paused = true;
}

void PrivatePulseServer::resume()
{
    if (m_daemon && m_paused && ::kill(pid_t(m_daemon->processId()), SIGCONT) == 0)
        m_paused = false;
}

bool PrivatePulseServer::isRunning() const
{
    return m_daemon && m_daemon->state() == QProcess::Running;
}

bool PrivatePulseServer::pactl(const QStringList& arguments)
{
    QProcess process;
    process.setProcessEnvironment(clientEnvironment());
    process.start(QStringLiteral("pactl"), arguments);
    // A pactl that cannot start, runs past the limit, crashes or exits with a code other than 0
    // gives false.
    return process.waitForFinished(kAnswerLimitMs) && process.exitStatus() == QProcess::NormalExit &&
           process.exitCode() == 0;
}

QString PrivatePulseServer::defaultSource()
{
    QProcess process;
    process.setProcessEnvironment(clientEnvironment());
    process.start(QStringLiteral("pactl"), {QStringLiteral("get-default-source")});
    process.waitForFinished(kAnswerLimitMs);
    // Trims the line end after the name. With no output the result is an empty string.
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

// Waits after the kill so that the QProcess is not destroyed while its program still runs.
// unique_ptr does not call this for a null player.
void PrivatePulseServer::StopPlaying::operator()(QProcess* player) const
{
    player->kill();
    player->waitForFinished();
    delete player;
}

PrivatePulseServer::Player PrivatePulseServer::play(const QString& file, const QString& sink)
{
    Player player(new QProcess);
    player->setProcessEnvironment(clientEnvironment());
    player->start(QStringLiteral("paplay"), {QStringLiteral("--device=") + sink, file});
    player->waitForStarted();
    return player;
}
