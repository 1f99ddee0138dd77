#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <memory>

// A PulseAudio daemon of the test's own, reached only through a socket in a temporary folder. It has
// two null sinks, "one" and "two", and two microphones made of their monitors, "micA" (of one) and
// "micB" (of two); micB is the default source, though listed last. From construction on this process
// is pointed at its socket, so no other server is ever asked and none is spawned, also while the
// daemon is not running. The daemon runs from start() to kill() or the destructor, which resumes
// it first when it was paused.
class PrivatePulseServer {
public:
    PrivatePulseServer();
    ~PrivatePulseServer();
    PrivatePulseServer(const PrivatePulseServer&) = delete;
    PrivatePulseServer& operator=(const PrivatePulseServer&) = delete;

    // Starts the daemon and waits until it answers; false (with its log as a warning) when it does not.
    bool start();
    void kill();
    void pause();  // SIGSTOP: the daemon hangs, its socket stays
    void resume(); // SIGCONT
    bool isRunning() const;

    // Runs pactl against the daemon; false when it fails.
    bool pactl(const QStringList& arguments);
    // The server's default source, as pactl names it.
    QString defaultSource();
    // A player that stops when it goes.
    struct StopPlaying {
        void operator()(QProcess* player) const;
    };
    using Player = std::unique_ptr<QProcess, StopPlaying>;
    // Plays a sound file into `sink` through the daemon (paplay), until it ends or the player goes.
    Player play(const QString& file, const QString& sink);

    QString socket() const;

private:
    QProcessEnvironment clientEnvironment() const;

    QTemporaryDir m_folder;
    QByteArray m_oldServer;
    bool m_hadServer = false;
    std::unique_ptr<QProcess> m_daemon;
    bool m_paused = false;
};
