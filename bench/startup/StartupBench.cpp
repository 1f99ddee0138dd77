// Process start to the first painted frame of the main window over a five-year journal, against a bare
// Qt window of the same size, the two started in turn in one run; then the peak resident memory of
// each after ten seconds idle. Both run with a private home and the same environment; the first-frame
// stamp comes from an event filter this benchmark loads into both (a Qt generic plugin). The program is
// started once before measuring, so every measured start is a later start (backup taken, build
// recorded). Prints one figure a line, the start-up ratio last. Build in Release; run under Xvfb
// (xvfb-run -a) or with QT_QPA_PLATFORM=offscreen.
#include "app/storage/StoreFolders.h"
#include "model/QuorvelSchemaV7.h"
#include "platform/store/Container.h"
#include "tools/JournalSeeder.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTextStream>
#include <QThread>
#include <algorithm>
#include <ctime>
#include <optional>
#include <vector>

namespace {

constexpr int kRounds = 15;
constexpr int kIdleSeconds = 10;

qint64 monotonicNs()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return qint64(now.tv_sec) * 1000000000LL + now.tv_nsec;
}

struct Launch {
    std::unique_ptr<QProcess> process;
    std::optional<double> firstFrameMs;
};

// Starts `program` and waits for its first frame; nothing when it shows none within the time.
Launch launch(const QString& program, const QProcessEnvironment& environment)
{
    Launch result;
    result.process = std::make_unique<QProcess>();
    result.process->setProcessEnvironment(environment);
    result.process->setProcessChannelMode(QProcess::SeparateChannels);
    result.process->setStandardErrorFile(QProcess::nullDevice());
    const qint64 start = monotonicNs();
    result.process->start(program, {});
    QByteArray output;
    static const QRegularExpression stamp(QStringLiteral("first-frame (\\d+)"));
    while (result.process->waitForReadyRead(30000)) {
        output += result.process->readAllStandardOutput();
        const auto match = stamp.match(QString::fromLatin1(output));
        if (match.hasMatch()) {
            result.firstFrameMs = double(match.captured(1).toLongLong() - start) / 1e6;
            break;
        }
    }
    return result;
}

// Quits the way a person would (through the benchmark's plugin), so the next start is an ordinary one.
void stop(Launch& launched)
{
    launched.process->write("quit\n");
    launched.process->closeWriteChannel();
    if (!launched.process->waitForFinished(5000)) {
        launched.process->terminate();
        launched.process->waitForFinished(5000);
    }
    if (launched.process->state() != QProcess::NotRunning) {
        launched.process->kill();
        launched.process->waitForFinished(5000);
    }
}

// Peak and current resident memory in MiB, from the kernel's view of the process.
std::pair<double, double> residentMiB(qint64 pid)
{
    QFile status(QStringLiteral("/proc/%1/status").arg(pid));
    double peak = 0;
    double now = 0;
    if (status.open(QIODevice::ReadOnly)) {
        for (const QByteArray& line : status.readAll().split('\n')) {
            const QList<QByteArray> parts = line.simplified().split(' ');
            if (parts.size() >= 2 && parts[0] == "VmHWM:")
                peak = parts[1].toDouble() / 1024;
            if (parts.size() >= 2 && parts[0] == "VmRSS:")
                now = parts[1].toDouble() / 1024;
        }
    }
    return {peak, now};
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// The store's pages the process holds in memory, in MiB: the resident part of its mapping of the
// store file. The store reads through a memory map, so this is its page cache (pages it only reads are
// not copied into SQLite's own cache).
double storePagesMiB(qint64 pid, const QString& storePath)
{
    QFile maps(QStringLiteral("/proc/%1/smaps").arg(pid));
    double kib = 0;
    bool inStore = false;
    const QByteArray name = QFile::encodeName(storePath);
    if (maps.open(QIODevice::ReadOnly)) {
        for (const QByteArray& line : maps.readAll().split('\n')) {
            const QList<QByteArray> parts = line.simplified().split(' ');
            if (!parts.isEmpty() && parts[0].contains('-') && !parts[0].endsWith(':'))
                inStore = parts.size() >= 6 && parts.last() == name;
            else if (inStore && parts.size() >= 2 && parts[0] == "Rss:")
                kib += parts[1].toDouble();
        }
    }
    return kib / 1024;
}

} // namespace

int main(int argc, char** argv)
{
    // A private home: no person's journal, preferences or keyring is touched.
    QTemporaryDir home;
    const QByteArray homePath = home.path().toLocal8Bit();
    qputenv("HOME", homePath);
    qputenv("XDG_DATA_HOME", home.filePath(QStringLiteral("data")).toLocal8Bit());
    qputenv("XDG_CONFIG_HOME", home.filePath(QStringLiteral("config")).toLocal8Bit());
    qputenv("XDG_CACHE_HOME", home.filePath(QStringLiteral("cache")).toLocal8Bit());
    QCoreApplication app(argc, argv);
    QTextStream out(stdout);

    ensureStoreFolders();
    {
        auto container = store::Container::open({storeURL()}, QuorvelSchemaV7::schema());
        SeedOptions options;
        options.days = 5 * 365;
        const SeedSummary summary = JournalSeeder::seed(container->mainContext(), options);
        out << "journal records: " << summary.total() << " (to-dos " << summary.counts.value("TodoItem")
            << ")" << Qt::endl;
    }

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_PLUGIN_PATH"), QStringLiteral(QUORVEL_PLUGIN_DIR));
    environment.insert(QStringLiteral("QT_QPA_GENERIC_PLUGINS"), QStringLiteral("quorvel_firstframe"));
    // No update check leaves the machine.
    environment.insert(QStringLiteral("QUORVEL_UPDATE_URL"), QStringLiteral("https://127.0.0.1:9"));
    out << "platform: " << environment.value(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("default"))
        << Qt::endl;

    // The first start by this build backs the journal up and records the build.
    {
        Launch first = launch(QStringLiteral(QUORVEL_PROGRAM), environment);
        if (!first.firstFrameMs) {
            out << "the program showed no frame" << Qt::endl;
            return 1;
        }
        out << "first start by a new build (ms): " << QString::number(*first.firstFrameMs, 'f', 1)
            << Qt::endl;
        stop(first);
    }

    std::vector<double> program;
    std::vector<double> bare;
    for (int round = 0; round < kRounds; ++round) {
        for (bool isProgram : {true, false}) {
            Launch launched =
                launch(QString::fromUtf8(isProgram ? QUORVEL_PROGRAM : QUORVEL_BARE_WINDOW), environment);
            if (!launched.firstFrameMs) {
                out << "no frame from " << (isProgram ? "the program" : "the bare window") << Qt::endl;
                return 1;
            }
            (isProgram ? program : bare).push_back(*launched.firstFrameMs);
            stop(launched);
        }
    }

    // Idle memory: each started once more and left alone.
    double memory[2][2] = {};
    double cache = 0;
    for (bool isProgram : {true, false}) {
        Launch launched =
            launch(QString::fromUtf8(isProgram ? QUORVEL_PROGRAM : QUORVEL_BARE_WINDOW), environment);
        QThread::sleep(kIdleSeconds);
        const auto [peak, now] = residentMiB(launched.process->processId());
        memory[isProgram][0] = peak;
        memory[isProgram][1] = now;
        if (isProgram)
            cache = storePagesMiB(launched.process->processId(), storeURL());
        stop(launched);
    }
    out << "program peak resident after " << kIdleSeconds
        << " s idle (MiB): " << QString::number(memory[1][0], 'f', 1) << " (resident now "
        << QString::number(memory[1][1], 'f', 1) << ")" << Qt::endl;
    out << "bare window peak resident after " << kIdleSeconds
        << " s idle (MiB): " << QString::number(memory[0][0], 'f', 1) << " (resident now "
        << QString::number(memory[0][1], 'f', 1) << ")" << Qt::endl;
    out << "store pages held by the program (MiB): " << QString::number(cache, 'f', 1) << Qt::endl;
    out << "ratio peak memory / (bare window + page cache): "
        << QString::number(memory[1][0] / (memory[0][0] + cache), 'f', 2) << Qt::endl;

    const double programMs = median(program);
    const double bareMs = median(bare);
    out << "program, process start to first frame, median of " << kRounds
        << " (ms): " << QString::number(programMs, 'f', 1) << Qt::endl;
    out << "bare window, process start to first frame, median of " << kRounds
        << " (ms): " << QString::number(bareMs, 'f', 1) << Qt::endl;
    out << "ratio start-up / bare window: " << QString::number(programMs / bareMs, 'f', 2) << Qt::endl;
    return 0;
}
