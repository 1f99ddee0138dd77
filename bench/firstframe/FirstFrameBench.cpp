// How soon a window shows something after it appears: on a first run (a fresh home, no journal, no
// settings), the time from the program's start until its window is mapped, and from then until the
// window shows anything but black. Against, in the same run, a bare Qt window, whose first frame is its
// plain background. Runs its own X server (Xvfb) with a window manager (openbox) and watches the
// window through the X server itself, as a person's screen would show it: the window is looked up by
// its process every few milliseconds and grabbed until its pixels are not black. Build in Release.
//
//   bench_firstframe [--rounds N] [--program PATH]
#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QProcess>
#include <QScreen>
#include <QTemporaryDir>
#include <QTextStream>
#include <QThread>
#include <algorithm>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <optional>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>
#include <xcb/xcb.h>

extern char** environ;

namespace {

constexpr int kPollMs = 5;
constexpr int kGiveUpMs = 20000;
// A grab counts as painted once this share of its sampled pixels is not black.
constexpr double kPaintedShare = 0.5;

QTextStream& out()
{
    static QTextStream stream(stdout);
    return stream;
}

// A helper program started before the benchmark's own X connection exists, ended with the benchmark.
class Spawned {
public:
    explicit Spawned(const std::vector<std::string>& command)
    {
        std::vector<char*> argv;
        for (const std::string& word : command)
            argv.push_back(const_cast<char*>(word.c_str()));
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
        if (posix_spawnp(&m_pid, argv[0], &actions, nullptr, argv.data(), environ) != 0)
            m_pid = -1;
        posix_spawn_file_actions_destroy(&actions);
    }
    ~Spawned()
    {
        if (m_pid <= 0)
            return;
        kill(m_pid, SIGTERM);
        waitpid(m_pid, nullptr, 0);
    }
    Spawned(const Spawned&) = delete;
    Spawned& operator=(const Spawned&) = delete;

private:
    pid_t m_pid = -1;
};

xcb_atom_t atom(xcb_connection_t* connection, const char* name)
{
    xcb_intern_atom_reply_t* reply = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, uint16_t(strlen(name)), name), nullptr);
    const xcb_atom_t found = reply ? reply->atom : XCB_ATOM_NONE;
    free(reply);
    return found;
}

// The 32-bit values of a window's property.
std::vector<uint32_t> property(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t name,
                               xcb_atom_t type)
{
    std::vector<uint32_t> values;
    xcb_get_property_reply_t* reply = xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, window, name, type, 0, 1024), nullptr);
    if (reply && reply->format == 32) {
        const auto* data = static_cast<const uint32_t*>(xcb_get_property_value(reply));
        values.assign(data, data + xcb_get_property_value_length(reply) / 4);
    }
    free(reply);
    return values;
}

// The mapped top-level window of process `pid` (of any process for 0), when the window manager has one.
std::optional<xcb_window_t> mappedWindowOf(xcb_connection_t* connection, qint64 pid)
{
    static const xcb_atom_t clients = atom(connection, "_NET_CLIENT_LIST");
    static const xcb_atom_t processId = atom(connection, "_NET_WM_PID");
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    for (const uint32_t window : property(connection, root, clients, XCB_ATOM_WINDOW)) {
        const std::vector<uint32_t> owner = property(connection, window, processId, XCB_ATOM_CARDINAL);
        if (pid != 0 && (owner.empty() || owner.front() != uint32_t(pid)))
            continue;
        xcb_get_window_attributes_reply_t* attributes = xcb_get_window_attributes_reply(
            connection, xcb_get_window_attributes(connection, window), nullptr);
        const bool viewable = attributes && attributes->map_state == XCB_MAP_STATE_VIEWABLE;
        free(attributes);
        if (viewable)
            return window;
    }
    return std::nullopt;
}

// What shows of a window, sampled in small patches spread over it (a grab of the whole window takes
// longer than a frame): the share of pixels that are not black, and the share that are neither black
// nor the flat colour `fill` the X server fills the window with before the program paints.
struct Shown {
    double notBlack = 0;
    double painted = 0;
};

Shown shownOf(xcb_connection_t* connection, xcb_window_t window, QRgb fill)
{
    xcb_get_geometry_reply_t* geometry =
        xcb_get_geometry_reply(connection, xcb_get_geometry(connection, window), nullptr);
    if (!geometry)
        return {};
    const int width = geometry->width, height = geometry->height;
    free(geometry);
    constexpr int kPatch = 8;
    constexpr int kLevel = 2; // a channel at most this bright is black
    QScreen* screen = QGuiApplication::primaryScreen();
    int notBlack = 0, painted = 0, sampled = 0;
    for (int row = 1; row < 4; ++row) {
        for (int column = 1; column < 4; ++column) {
            const QImage patch =
                screen->grabWindow(window, width * column / 4, height * row / 4, kPatch, kPatch).toImage();
            for (int y = 0; y < patch.height(); ++y) {
                for (int x = 0; x < patch.width(); ++x) {
                    const QRgb pixel = patch.pixel(x, y);
                    ++sampled;
                    if (qRed(pixel) > kLevel || qGreen(pixel) > kLevel || qBlue(pixel) > kLevel) {
                        ++notBlack;
                        if ((pixel & 0xffffff) != (fill & 0xffffff))
                            ++painted;
                    }
                }
            }
        }
    }
    if (!sampled)
        return {};
    return {double(notBlack) / sampled, double(painted) / sampled};
}

struct Times {
    double mapped = -1;   // ms from the start until the window is mapped
    double notBlack = -1; // until it shows anything but black
    double painted = -1;  // until it shows what the program paints
};

// With `session`, the program runs as a person's would: on a session bus of its own with an unlocked
// keyring, in a process group of its own that is ended whole.
Times watch(xcb_connection_t* connection, QString program, QStringList arguments,
            const QProcessEnvironment& environment, bool session, QRgb fill)
{
    if (session) {
        arguments = QStringList{QStringLiteral("dbus-run-session"),
                                QStringLiteral("--"),
                                QStringLiteral("bash"),
                                QStringLiteral("-c"),
                                QStringLiteral("echo '' | gnome-keyring-daemon --unlock --components=secrets "
                                               ">/dev/null 2>&1; exec \"$0\" \"$@\""),
                                program} +
                    arguments;
        program = QStringLiteral("setsid");
    }
    Times times;
    QProcess process;
    process.setProcessEnvironment(environment);
    process.setStandardOutputFile(QProcess::nullDevice());
    process.setStandardErrorFile(QProcess::nullDevice());
    QElapsedTimer clock;
    clock.start();
    process.start(program, arguments);
    process.waitForStarted();
    const auto now = [&clock] { return double(clock.nsecsElapsed()) / 1e6; };
    std::optional<xcb_window_t> window;
    while (clock.elapsed() < kGiveUpMs && process.state() == QProcess::Running) {
        if (!window) {
            // Each run is alone on the display: under a session the window is the only one there.
            window = mappedWindowOf(connection, session ? 0 : process.processId());
            if (window)
                times.mapped = now();
        }
        if (window) {
            const Shown shown = shownOf(connection, *window, fill);
            if (times.notBlack < 0 && shown.notBlack >= kPaintedShare)
                times.notBlack = now();
            if (shown.painted >= kPaintedShare) {
                times.painted = now();
                if (times.notBlack < 0)
                    times.notBlack = times.painted;
                break;
            }
        }
        QThread::msleep(kPollMs);
    }
    if (session)
        kill(pid_t(-process.processId()), SIGTERM);
    else
        process.terminate();
    if (!process.waitForFinished(5000)) {
        process.kill();
        process.waitForFinished(5000);
    }
    return times;
}

struct Figures {
    std::vector<double> values;
    void add(double value)
    {
        if (value >= 0)
            values.push_back(value);
    }
    double median() const
    {
        std::vector<double> sorted = values;
        std::sort(sorted.begin(), sorted.end());
        return sorted.empty() ? -1 : sorted[sorted.size() / 2];
    }
    QString summary() const
    {
        std::vector<double> sorted = values;
        std::sort(sorted.begin(), sorted.end());
        if (sorted.empty())
            return QStringLiteral("none");
        return QStringLiteral("%1 / %2 / %3 ms")
            .arg(sorted.front(), 0, 'f', 0)
            .arg(sorted[sorted.size() / 2], 0, 'f', 0)
            .arg(sorted.back(), 0, 'f', 0);
    }
};

struct Subject {
    QString name;
    QString program;
    bool session;
    QRgb fill; // what the X server fills the window with until it is painted
    Figures mapped, black, painted;
    int neverPainted = 0;
};

} // namespace

int main(int argc, char** argv)
{
    int rounds = 5;
    QString program = QStringLiteral(QUORVEL_PROGRAM);
    for (int i = 1; i + 1 < argc; i += 2) {
        if (qstrcmp(argv[i], "--rounds") == 0)
            rounds = std::max(1, atoi(argv[i + 1]));
        else if (qstrcmp(argv[i], "--program") == 0)
            program = QString::fromLocal8Bit(argv[i + 1]);
    }

    int number = 80;
    while (QFile::exists(QStringLiteral("/tmp/.X%1-lock").arg(number)) ||
           QFile::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(number)))
        ++number;
    const std::string display = ":" + std::to_string(number);
    Spawned server({"Xvfb", display, "-screen", "0", "1920x1200x24", "-nolisten", "tcp"});
    for (int i = 0; i < 50 && !QFile::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(number)); ++i)
        QThread::msleep(100);
    setenv("DISPLAY", display.c_str(), 1);
    unsetenv("QT_QPA_PLATFORM");
    Spawned manager({"openbox"});
    QThread::msleep(1000);

    QGuiApplication app(argc, argv);
    auto* x11 = app.nativeInterface<QNativeInterface::QX11Application>();
    if (!x11 || !x11->connection()) {
        out() << "needs an X server" << Qt::endl;
        return 1;
    }
    xcb_connection_t* connection = x11->connection();

    // The program's window colour (the backdrop's) fills its window from the moment it maps.
    const QRgb windowColour = 0x04101a;
    std::vector<Subject> subjects{
        {QStringLiteral("bare window"), QStringLiteral(QUORVEL_BASELINE), false, 0, {}, {}, {}, 0},
        {QStringLiteral("program, first run"), program, false, windowColour, {}, {}, {}, 0},
        {QStringLiteral("program, first run, with a session bus and keyring"),
         program,
         true,
         windowColour,
         {},
         {},
         {},
         0},
    };
    out() << "display " << QString::fromStdString(display) << ", " << rounds << " rounds" << Qt::endl;
    for (int round = 0; round < rounds; ++round) {
        for (Subject& subject : subjects) {
            // A first run: a home of its own, nothing in it.
            QTemporaryDir home;
            QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
            environment.insert(QStringLiteral("HOME"), home.path());
            environment.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
            environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
            environment.insert(QStringLiteral("XDG_CACHE_HOME"), home.filePath(QStringLiteral("cache")));
            QDir(home.path()).mkpath(QStringLiteral("run"));
            QFile::setPermissions(home.filePath(QStringLiteral("run")),
                                  QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
            environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), home.filePath(QStringLiteral("run")));
            environment.insert(QStringLiteral("QUORVEL_UPDATE_URL"), QStringLiteral("https://127.0.0.1:9"));
            const Times times =
                watch(connection, subject.program, {}, environment, subject.session, subject.fill);
            if (times.painted < 0) {
                ++subject.neverPainted;
            } else {
                subject.mapped.add(times.mapped);
                subject.black.add(times.notBlack - times.mapped);
                subject.painted.add(times.painted - times.mapped);
            }
            QThread::msleep(500);
        }
    }

    out() << "min / median / max:" << Qt::endl;
    for (const Subject& subject : subjects) {
        out() << "  " << subject.name << ": start to mapped " << subject.mapped.summary()
              << "; black after mapping " << subject.black.summary() << "; mapped to first painted frame "
              << subject.painted.summary();
        if (subject.neverPainted)
            out() << "; " << subject.neverPainted << " never painted";
        out() << Qt::endl;
    }
    out() << "black after mapping, program / bare window (medians): "
          << QString::number(subjects[1].black.median(), 'f', 0) << " / "
          << QString::number(subjects[0].black.median(), 'f', 0) << " ms" << Qt::endl;
    return 0;
}
