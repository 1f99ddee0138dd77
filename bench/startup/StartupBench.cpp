// Process start to the first painted frame of the main window over journals of the sizes asked for,
// against a bare Qt window of the same size, the two started in turn in one run; the longest the main
// thread stalls from the first frame through the boot sequence; then the peak resident memory of each
// after ten seconds idle. Both run with a private home and the same environment; the first-frame
// stamp comes from an event filter this benchmark loads into both (a Qt generic plugin). The program is
// started once before measuring, so every measured start is a later start (backup taken, build
// recorded). Prints one figure a line, each size's start-up ratio last. Build in Release; run under Xvfb
// (xvfb-run -a) or with QT_QPA_PLATFORM=offscreen.
//
// Arguments: `--years 1,5,20,50` (default 5), and `--journals DIR` to start from DIR/<years>/Quorvel.store
// (as quorvel-seed writes it) where there is one, rather than seeding in the run.
#include "app/storage/StoreFolders.h"
#include "bench/BenchYears.h"
#include "model/QuorvelSchemaV7.h"
#include "platform/store/Container.h"
#include "tools/JournalSeeder.h"

#include <QCoreApplication>
#include <QDir>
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
constexpr int kStallRounds = 3;
constexpr int kIdleSeconds = 10;

qint64 startupBenchMonotonicNs()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return qint64(now.tv_sec) * 1000000000LL + now.tv_nsec;
}

struct Launch {
    std::unique_ptr<QProcess> process;
    std::optional<double> firstFrameMs;
    QByteArray output; // what it printed after its first frame
};

// Starts `program` and waits for its first frame; nothing when it shows none within the time.
Launch launch(const QString& program, const QProcessEnvironment& environment)
{
    Launch result;
    result.process = std::make_unique<QProcess>();
    result.process->setProcessEnvironment(environment);
    result.process->setProcessChannelMode(QProcess::SeparateChannels);
    result.process->setStandardErrorFile(QProcess::nullDevice());
    const qint64 start = startupBenchMonotonicNs();
    result.process->start(program, {});
    QByteArray output;
    static const QRegularExpression stamp(QStringLiteral("first-frame (\\d+)"));
    while (result.process->waitForReadyRead(30000)) {
        output += result.process->readAllStandardOutput();
        const auto match = stamp.match(QString::fromLatin1(output));
        if (match.hasMatch()) {
            result.firstFrameMs = double(match.captured(1).toLongLong() - start) / 1e6;
            result.output = output.mid(match.capturedEnd());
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

// The longest stall the plugin reports once the boot sequence is over; nothing when it says none.
std::optional<double> longestStall(Launch& launched)
{
    static const QRegularExpression stall(QStringLiteral("longest-stall ([0-9.]+)"));
    QByteArray& output = launched.output;
    while (true) {
        const auto match = stall.match(QString::fromLatin1(output));
        if (match.hasMatch())
            return match.captured(1).toDouble();
        if (!launched.process->waitForReadyRead(30000))
            return std::nullopt;
        output += launched.process->readAllStandardOutput();
    }
}

// The journal of `years` where the program opens it: copied from `journals` when it holds one, else
// seeded. Whatever an earlier size left there (the store, its backups) goes first.
void makeJournal(int years, const QString& journals, QTextStream& out)
{
    const QString store = storeURL();
    QDir folder = QFileInfo(store).dir();
    folder.removeRecursively();
    ensureStoreFolders();
    const QString seeded = QDir(journals).filePath(QStringLiteral("%1/Quorvel.store").arg(years));
    if (!journals.isEmpty() && QFile::exists(seeded) && QFile::copy(seeded, store)) {
        out << years << " years: journal from " << seeded << Qt::endl;
        return;
    }
    auto container = store::Container::open({store}, QuorvelSchemaV7::schema());
    SeedOptions options;
    options.days = years * 365;
    const SeedSummary summary = JournalSeeder::seed(container->mainContext(), options);
    out << years << " years: journal records " << summary.total() << " (to-dos "
        << summary.counts.value("TodoItem") << ")" << Qt::endl;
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

    const QStringList arguments = app.arguments();
    const QList<int> sizes = yearsArgument(arguments, {5});
    const qsizetype journalsAt = arguments.indexOf(QStringLiteral("--journals"));
    const QString journals = journalsAt > 0 ? arguments.value(journalsAt + 1) : QString();

    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("QT_PLUGIN_PATH"), QStringLiteral(QUORVEL_PLUGIN_DIR));
    environment.insert(QStringLiteral("QT_QPA_GENERIC_PLUGINS"), QStringLiteral("quorvel_firstframe"));
    // No update check leaves the machine.
    environment.insert(QStringLiteral("QUORVEL_UPDATE_URL"), QStringLiteral("https://127.0.0.1:9"));
    out << "platform: " << environment.value(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("default"))
        << Qt::endl;

    QStringList summary;
    for (const int years : sizes) {
        makeJournal(years, journals, out);
        const QString at = QString::number(years) + QStringLiteral(" years: ");
        // The first start by this build backs the journal up and records the build.
        {
            Launch first = launch(QStringLiteral(QUORVEL_PROGRAM), environment);
            if (!first.firstFrameMs) {
                out << "the program showed no frame" << Qt::endl;
                return 1;
            }
            out << at << "first start by a new build (ms): " << QString::number(*first.firstFrameMs, 'f', 1)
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
        out << at << "program peak resident after " << kIdleSeconds
            << " s idle (MiB): " << QString::number(memory[1][0], 'f', 1) << " (resident now "
            << QString::number(memory[1][1], 'f', 1) << ")" << Qt::endl;
        out << at << "bare window peak resident after " << kIdleSeconds
            << " s idle (MiB): " << QString::number(memory[0][0], 'f', 1) << " (resident now "
            << QString::number(memory[0][1], 'f', 1) << ")" << Qt::endl;
        out << at << "store pages held by the program (MiB): " << QString::number(cache, 'f', 1) << Qt::endl;
        out << at << "ratio peak memory / (bare window + page cache): "
            << QString::number(memory[1][0] / (memory[0][0] + cache), 'f', 2) << Qt::endl;

        const double programMs = median(program);
        const double bareMs = median(bare);
        out << at << "program, process start to first frame, median of " << kRounds
            << " (ms): " << QString::number(programMs, 'f', 1) << Qt::endl;
        out << at << "bare window, process start to first frame, median of " << kRounds
            << " (ms): " << QString::number(bareMs, 'f', 1) << Qt::endl;
        out << at << "ratio start-up / bare window: " << QString::number(programMs / bareMs, 'f', 2)
            << Qt::endl;

        // The longest stall from the first frame through the boot sequence, program and bare window in turn.
        std::vector<double> stalls[2];
        for (int round = 0; round < kStallRounds; ++round) {
            for (bool isProgram : {true, false}) {
                Launch launched =
                    launch(QString::fromUtf8(isProgram ? QUORVEL_PROGRAM : QUORVEL_BARE_WINDOW), environment);
                if (const std::optional<double> stall = longestStall(launched))
                    stalls[isProgram].push_back(*stall);
                stop(launched);
            }
        }
        const double programStall =
            stalls[1].empty() ? 0 : *std::max_element(stalls[1].begin(), stalls[1].end());
        const double bareStall =
            stalls[0].empty() ? 0 : *std::max_element(stalls[0].begin(), stalls[0].end());
        out << at << "longest main-thread stall through the boot sequence, worst of " << kStallRounds
            << " (ms): " << QString::number(programStall, 'f', 1) << " (bare window "
            << QString::number(bareStall, 'f', 1) << ")" << Qt::endl;

        summary << at + QStringLiteral("longest boot stall (ms) %1 (within 100: %2)")
                            .arg(programStall, 0, 'f', 1)
                            .arg(programStall <= 100 ? QStringLiteral("yes") : QStringLiteral("no"));
        summary << at + QStringLiteral("ratio start-up / bare window: %1").arg(programMs / bareMs, 0, 'f', 2);
    }
    for (const QString& line : std::as_const(summary))
        out << line << Qt::endl;
    return 0;
}
