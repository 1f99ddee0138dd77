// CPU of the program left alone, as a share of one core: at rest on each space, with another window
// in front, with the talk overlay open (still, and with the level moving as while recording), and
// minimised; against, in the same run, a bare Qt window and
// a window showing only a particle core of the size Home gives its own. Each figure is the process's
// user and system time over a stretch of wall time (/proc/<pid>/stat); the rounds interleave program
// and baselines, and each figure is given as min/median/max over the rounds. Runs its own X server
// (Xvfb) with a window manager (openbox) unless given --display. Build in Release.
//
//   bench_idle [--rounds N] [--seconds S] [--days N] [--program PATH] [--baseline PATH] [--display :N]
//              [--scale R] [--paints]
// --scale R also runs everything at device pixel ratio R (QT_SCALE_FACTOR, the same window in logical
// pixels), after the run at ratio 1, and prints both ratios' figures.
// --paints also lists, for the first round, the widgets painted on each space by class and name.
#include "app/storage/StoreFolders.h"
#include "model/QuorvelSchemaV7.h"
#include "platform/store/Container.h"
#include "tools/JournalSeeder.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSize>
#include <QTemporaryDir>
#include <QTextStream>
#include <QThread>
#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <unistd.h>
#include <vector>

namespace {

constexpr int kSettleMs = 2500;
constexpr int kWidth = 1440;
constexpr int kHeight = 900;

QTextStream& out()
{
    static QTextStream stream(stdout);
    return stream;
}

// Busy time of a process so far, in seconds: user and system time of all its threads.
double busySeconds(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray text = stat.readAll();
    // The command name may hold blanks; the fields are counted from after its closing parenthesis.
    const QList<QByteArray> fields = text.mid(text.lastIndexOf(')') + 2).split(' ');
    return (fields.value(11).toDouble() + fields.value(12).toDouble()) / double(sysconf(_SC_CLK_TCK));
}

// The share of one core `pid` uses over `seconds` of wall time, in percent.
double cpuPercent(qint64 pid, int seconds)
{
    const double before = busySeconds(pid);
    QElapsedTimer wall;
    wall.start();
    QThread::msleep(seconds * 1000);
    const double after = busySeconds(pid);
    return (after - before) / (double(wall.nsecsElapsed()) / 1e9) * 100;
}

class Process {
public:
    Process(const QString& program, const QStringList& arguments, const QProcessEnvironment& environment)
    {
        m_process.setProcessEnvironment(environment);
        m_process.setStandardErrorFile(QProcess::nullDevice());
        m_process.start(program, arguments);
        m_process.waitForStarted();
    }
    ~Process()
    {
        if (m_process.state() == QProcess::NotRunning)
            return;
        m_process.terminate();
        if (!m_process.waitForFinished(5000)) {
            m_process.kill();
            m_process.waitForFinished(5000);
        }
    }

    qint64 pid() const { return m_process.processId(); }
    bool running() const { return m_process.state() == QProcess::Running; }

    // Sends a command to the benchmark's plugin in the program and returns its answer.
    QByteArray command(const QByteArray& line)
    {
        m_process.write(line + '\n');
        m_process.waitForBytesWritten(5000);
        QElapsedTimer waited;
        waited.start();
        while (waited.elapsed() < 20000) {
            while (m_process.canReadLine()) {
                const QByteArray answer = m_process.readLine().trimmed();
                if (answer == "ok" || answer == "missing" || answer == "unknown" ||
                    answer.startsWith("core ") || answer.startsWith("paints"))
                    return answer;
            }
            m_process.waitForReadyRead(500);
        }
        return "no answer";
    }

private:
    QProcess m_process;
};

// A display of its own: the first free number from 80, an X server on it and a window manager.
struct Display {
    QString name;
    std::unique_ptr<Process> server;
    std::unique_ptr<Process> manager;
};

Display startDisplay(QProcessEnvironment environment, const QSize& screen)
{
    Display display;
    int number = 80;
    while (QFile::exists(QStringLiteral("/tmp/.X%1-lock").arg(number)) ||
           QFile::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(number)))
        ++number;
    display.name = QStringLiteral(":%1").arg(number);
    display.server = std::make_unique<Process>(
        QStringLiteral("Xvfb"),
        QStringList{display.name, QStringLiteral("-screen"), QStringLiteral("0"),
                    QStringLiteral("%1x%2x24").arg(screen.width()).arg(screen.height()),
                    QStringLiteral("-nolisten"), QStringLiteral("tcp")},
        environment);
    for (int i = 0; i < 50 && !QFile::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(number)); ++i)
        QThread::msleep(100);
    environment.insert(QStringLiteral("DISPLAY"), display.name);
    display.manager = std::make_unique<Process>(QStringLiteral("openbox"), QStringList{}, environment);
    QThread::msleep(1000);
    return display;
}

struct Figures {
    std::vector<double> values;
    QString summary() const
    {
        std::vector<double> sorted = values;
        std::sort(sorted.begin(), sorted.end());
        if (sorted.empty())
            return QStringLiteral("none");
        return QStringLiteral("%1 / %2 / %3")
            .arg(sorted.front(), 0, 'f', 1)
            .arg(sorted[sorted.size() / 2], 0, 'f', 1)
            .arg(sorted.back(), 0, 'f', 1);
    }
    double median() const
    {
        std::vector<double> sorted = values;
        std::sort(sorted.begin(), sorted.end());
        return sorted.empty() ? 0 : sorted[sorted.size() / 2];
    }
};

} // namespace

int main(int argc, char** argv)
{
    QTemporaryDir home;
    qputenv("HOME", home.path().toLocal8Bit());
    qputenv("XDG_DATA_HOME", home.filePath(QStringLiteral("data")).toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", home.filePath(QStringLiteral("config")).toLocal8Bit());
    qputenv("XDG_CACHE_HOME", home.filePath(QStringLiteral("cache")).toLocal8Bit());
    QCoreApplication app(argc, argv);

    int rounds = 3;
    int seconds = 10;
    int days = 5 * 365;
    QString program = QStringLiteral(QUORVEL_PROGRAM);
    QString baselineProgram = QStringLiteral(QUORVEL_BASELINE);
    QString displayName;
    double scale = 1;
    bool showPaints = false;
    const QStringList arguments = QCoreApplication::arguments();
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        if (arguments[i] == QStringLiteral("--paints"))
            showPaints = true;
    }
    for (qsizetype i = 1; i + 1 < arguments.size(); i += 2) {
        if (arguments[i] == QStringLiteral("--paints")) {
            --i; // a flag without a value
            continue;
        }
        const QString& key = arguments[i];
        const QString& value = arguments[i + 1];
        if (key == QStringLiteral("--rounds"))
            rounds = std::max(1, value.toInt());
        else if (key == QStringLiteral("--seconds"))
            seconds = std::max(1, value.toInt());
        else if (key == QStringLiteral("--days"))
            days = std::max(1, value.toInt());
        else if (key == QStringLiteral("--program"))
            program = value;
        else if (key == QStringLiteral("--baseline"))
            baselineProgram = value;
        else if (key == QStringLiteral("--display"))
            displayName = value;
        else if (key == QStringLiteral("--scale"))
            scale = std::max(1.0, value.toDouble());
    }

    ensureStoreFolders();
    {
        auto container = store::Container::open({storeURL()}, QuorvelSchemaV7::schema());
        SeedOptions options;
        options.days = days;
        JournalSeeder::seed(container->mainContext(), options);
    }

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.remove(QStringLiteral("QT_QPA_PLATFORM"));
    environment.insert(QStringLiteral("QUORVEL_UPDATE_URL"), QStringLiteral("https://127.0.0.1:9"));
    Display display;
    if (displayName.isEmpty()) {
        // Room for the window at the largest ratio.
        display = startDisplay(environment, QSize(std::max(1920, int(std::ceil(kWidth * scale)) + 64),
                                                  std::max(1200, int(std::ceil(kHeight * scale)) + 64)));
        displayName = display.name;
    }
    environment.insert(QStringLiteral("DISPLAY"), displayName);
    QProcessEnvironment programEnvironment = environment;
    programEnvironment.insert(QStringLiteral("QT_PLUGIN_PATH"), QStringLiteral(QUORVEL_PLUGIN_DIR));
    programEnvironment.insert(QStringLiteral("QT_QPA_GENERIC_PLUGINS"), QStringLiteral("quorvel_idle"));
    out() << "display " << displayName << ", journal of " << days << " days, " << rounds << " rounds of "
          << seconds << " s" << Qt::endl;

    std::vector<double> ratios{1.0};
    if (scale != 1)
        ratios.push_back(scale);
    for (const double ratio : ratios) {
        QProcessEnvironment ratioEnvironment = environment;
        QProcessEnvironment programRatioEnvironment = programEnvironment;
        if (ratio != 1) {
            ratioEnvironment.insert(QStringLiteral("QT_SCALE_FACTOR"), QString::number(ratio));
            programRatioEnvironment.insert(QStringLiteral("QT_SCALE_FACTOR"), QString::number(ratio));
        }
        out() << "pixel ratio " << ratio << Qt::endl;
        Process quorvel(program, {}, programRatioEnvironment);
        QByteArray core;
        for (int i = 0; i < 120 && quorvel.running(); ++i) {
            core = quorvel.command("core");
            if (core != "core 0 0" && core.startsWith("core "))
                break;
            QThread::msleep(500);
        }
        if (!core.startsWith("core ") || core == "core 0 0") {
            out() << "the program showed no core (" << core << ")" << Qt::endl;
            return 1;
        }
        quorvel.command(QByteArrayLiteral("resize ") + QByteArray::number(kWidth) + ' ' +
                        QByteArray::number(kHeight));
        QThread::msleep(6000); // the boot sequence plays out
        core = quorvel.command("core");
        const QList<QByteArray> coreSize = core.split(' ');
        out() << "Home's core: " << coreSize.value(1) << " x " << coreSize.value(2) << Qt::endl;

        const auto settle = [] { QThread::msleep(kSettleMs); };
        const auto baseline = [&](const QStringList& args) {
            Process window(baselineProgram, args, ratioEnvironment);
            settle();
            return cpuPercent(window.pid(), seconds);
        };
        const std::vector<std::pair<QString, QByteArray>> spaces{
            {QStringLiteral("Home"), "dock-Home"},
            {QStringLiteral("Journal"), "dock-Journal"},
            {QStringLiteral("To-do"), "dock-To-do"},
            {QStringLiteral("Ideas"), "dock-Ideas"},
            {QStringLiteral("Insights"), "dock-Insights"}};

        std::map<QString, Figures> figures;
        std::vector<QString> order;
        const auto record = [&](const QString& name, double value) {
            if (!figures.count(name))
                order.push_back(name);
            figures[name].values.push_back(value);
        };
        for (int round = 0; round < rounds; ++round) {
            record(QStringLiteral("bare window"), baseline({}));
            record(QStringLiteral("core alone"),
                   baseline({QStringLiteral("--core"), QString::fromLatin1(coreSize.value(1)),
                             QString::fromLatin1(coreSize.value(2))}));
            for (const auto& [name, button] : spaces) {
                quorvel.command("click " + button);
                settle();
                if (round == 0 && showPaints)
                    quorvel.command("paints");
                record(QStringLiteral("program on ") + name, cpuPercent(quorvel.pid(), seconds));
                if (round == 0 && showPaints)
                    out() << name << ": " << quorvel.command("paints") << Qt::endl;
            }
            quorvel.command("click dock-Home");
            {
                // Another window in front takes the focus.
                Process front(baselineProgram, {}, ratioEnvironment);
                settle();
                record(QStringLiteral("program on Home, another window focused"),
                       cpuPercent(quorvel.pid(), seconds));
            }
            quorvel.command("restore");
            quorvel.command("click dock-talk");
            settle();
            if (round == 0 && showPaints)
                quorvel.command("paints");
            record(QStringLiteral("program with the talk overlay open"), cpuPercent(quorvel.pid(), seconds));
            if (round == 0 && showPaints)
                out() << "talk overlay: " << quorvel.command("paints") << Qt::endl;
            // Recording moves the core's energy with the microphone's level.
            quorvel.command("level on");
            settle();
            record(QStringLiteral("program with the talk overlay open, the level moving"),
                   cpuPercent(quorvel.pid(), seconds));
            quorvel.command("level off");
            quorvel.command("click closeButton");
            settle();
            quorvel.command("minimise");
            settle();
            record(QStringLiteral("program minimised on Home"), cpuPercent(quorvel.pid(), seconds));
            quorvel.command("restore");
            settle();
        }
        quorvel.command("quit");

        out() << "at pixel ratio " << ratio << ", % of one core, min / median / max:" << Qt::endl;
        for (const QString& name : order)
            out() << "  " << name << ": " << figures[name].summary() << Qt::endl;
        const double onHome = figures[QStringLiteral("program on Home")].median();
        const double alone = figures[QStringLiteral("core alone")].median();
        out() << "at pixel ratio " << ratio << ", program on Home / core alone (medians): "
              << QString::number(onHome / std::max(alone, 0.1), 'f', 2) << Qt::endl;
    }
    return 0;
}
