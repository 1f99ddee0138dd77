#include "app/storage/StoreBackup.h"

#include "BuildInfo.h"
#include "app/storage/FileError.h"
#include "app/storage/StoreFolders.h"
#include "platform/defaults/UserDefaults.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QLocale>
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <unistd.h>

namespace {

const QString kOpenedBuildKey = QStringLiteral("store.openedBuild");
const QString kFailedPrefix = QStringLiteral("failed-");
// A backup being written; renamed to its real name once every file is in, so a half-made backup is
// never listed, reused or restored.
const QString kPartialPrefix = QStringLiteral(".partial-");
// Beside the store file: the backup's files being copied, then (renamed) the complete copy that is
// moved into place.
const QString kStagingSuffix = QStringLiteral(".restore-partial");
const QString kStagedSuffix = QStringLiteral(".restore");
// Inside the complete copy's folder: the live companions it replaces, until the copy is in place.
const QString kReplacedPrefix = QStringLiteral("replaced-");
constexpr qsizetype kKeptBackups = 3;

// Backups this process made, by store and build. Reusing one on a retry restores the same pre-open
// copy; a folder left by an earlier run may be far older than the journal and is only reused when it
// holds exactly the live files.
QHash<QString, QString>& madeThisRun()
{
    static QHash<QString, QString> folders;
    return folders;
}

// Names are read by hand rather than with patterns: the backups are listed on every open, and the
// first pattern loads the regular-expression engine for the rest of the run.
bool isDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

// The length of the backup folder's name that `name` starts with, or -1: the build (letters, digits,
// "_" and ".", not starting with "."), then "-YYYY-MM-DD-HHMMSS".
qsizetype backupNameLength(QStringView name)
{
    const auto buildCharacter = [](QChar c) {
        return isDigit(c) || (c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z') || c == u'_' || c == u'.';
    };
    const qsizetype dash = name.indexOf(u'-');
    if (dash <= 0 || name.front() == u'.' || !std::all_of(name.begin(), name.begin() + dash, buildCharacter))
        return -1;
    static constexpr QStringView kStamp = u"-0000-00-00-000000";
    const QStringView stamp = name.sliced(dash);
    if (stamp.size() < kStamp.size())
        return -1;
    for (qsizetype i = 0; i < kStamp.size(); ++i) {
        if (kStamp[i] == u'-' ? stamp[i] != u'-' : !isDigit(stamp[i]))
            return -1;
    }
    return dash + kStamp.size();
}

// A backup folder's name and maybe "-2", "-3"... (a name taken already gets the next count).
bool isCountedBackupName(QStringView name)
{
    const qsizetype length = backupNameLength(name);
    if (length < 0)
        return false;
    const QStringView count = name.sliced(length);
    return count.isEmpty() || (count.size() > 1 && count.front() == u'-' &&
                               std::all_of(count.begin() + 1, count.end(), isDigit));
}

bool isBackupName(const QString& name)
{
    return !name.startsWith(kFailedPrefix) && isCountedBackupName(name);
}

// A name this program gives a failed copy: "failed-" and a backup folder's name.
bool isFailedName(QStringView name)
{
    return name.startsWith(kFailedPrefix) && isCountedBackupName(name.sliced(kFailedPrefix.size()));
}

// The first of `base`, `base`-2, `base`-3... that names nothing in `folder`.
QString freeName(const QString& folder, const QString& base)
{
    QString name = base;
    for (int n = 2; QFileInfo::exists(folder + QLatin1Char('/') + name); ++n)
        name = base + QLatin1Char('-') + QString::number(n);
    return name;
}

// The hidden name a folder is made under until it is complete: the prefix, the maker's process id,
// "@" and the folder's name. The id tells a later run whether its maker still runs.
QString partialName(const QString& name)
{
    return kPartialPrefix + QString::number(::getpid()) + QLatin1Char('@') + name;
}

// When process `pid` started, from the kernel's process table: clock ticks after boot plus the boot
// time (whole seconds, so the result may be up to a second early). None when it cannot be read.
std::optional<QDateTime> processStartTime(pid_t pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    QFile system(QStringLiteral("/proc/stat"));
    if (!stat.open(QIODevice::ReadOnly) || !system.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray line = stat.readAll();
    // The command name in parentheses may hold spaces; the fields after it start with the third.
    const QList<QByteArray> fields = line.mid(line.lastIndexOf(')') + 2).split(' ');
    bool ticksRead = false;
    const qint64 ticks = fields.value(19).toLongLong(&ticksRead);
    qint64 bootTime = -1;
    for (const QByteArray& row : system.readAll().split('\n')) {
        if (row.startsWith("btime "))
            bootTime = row.mid(6).trimmed().toLongLong();
    }
    const long ticksPerSecond = ::sysconf(_SC_CLK_TCK);
    if (!ticksRead || bootTime <= 0 || ticksPerSecond <= 0)
        return std::nullopt;
    return QDateTime::fromMSecsSinceEpoch(bootTime * 1000 + ticks * 1000 / ticksPerSecond, Qt::UTC);
}

// When this process started. Falls back to the first call, which only makes the removal of old
// partial folders cautious.
QDateTime processStartTime()
{
    static const QDateTime firstCall = QDateTime::currentDateTimeUtc();
    return processStartTime(::getpid()).value_or(firstCall);
}

// True when the partial folder `entry`, made by process `pid`, belongs to a run that has ended: no
// process has that id now, this process has it (its own partial folders never outlive the call that
// makes them), or the one that has it started after the folder last changed.
bool makerHasEnded(pid_t pid, const QFileInfo& entry)
{
    if (pid == ::getpid())
        return true;
    if (::kill(pid, 0) != 0 && errno == ESRCH)
        return true;
    const std::optional<QDateTime> started = processStartTime(pid);
    // A second's margin: the start time is read in whole seconds.
    return started && entry.lastModified().isValid() && *started > entry.lastModified().addSecs(1);
}

QStringView run(QStringView text, qsizetype from)
{
    const bool digits = isDigit(text[from]);
    qsizetype end = from;
    while (end < text.size() && isDigit(text[end]) == digits)
        ++end;
    return text.mid(from, end - from);
}

// Orders names as a file browser does: runs of digits by their value (9 before 10), other text without
// regard to case. QCollator's numeric mode is ignored in the C locale, which is common on servers and
// in test runs, so the comparison is our own.
bool sortsBefore(QStringView a, QStringView b)
{
    qsizetype i = 0;
    qsizetype j = 0;
    while (i < a.size() && j < b.size()) {
        QStringView left = run(a, i);
        QStringView right = run(b, j);
        i += left.size();
        j += right.size();
        if (isDigit(left[0]) && isDigit(right[0])) {
            while (left.size() > 1 && left[0] == QLatin1Char('0'))
                left = left.mid(1);
            while (right.size() > 1 && right[0] == QLatin1Char('0'))
                right = right.mid(1);
            if (left.size() != right.size())
                return left.size() < right.size();
        }
        if (const int order = left.compare(right, Qt::CaseInsensitive); order != 0)
            return order < 0;
    }
    return a.size() - i < b.size() - j;
}

bool sameContents(const QString& a, const QString& b)
{
    QFile first(a);
    QFile second(b);
    if (!first.open(QIODevice::ReadOnly) || !second.open(QIODevice::ReadOnly))
        return false;
    constexpr qint64 chunk = 1 << 16;
    while (!first.atEnd()) {
        if (first.read(chunk) != second.read(chunk))
            return false;
    }
    return second.atEnd();
}

// True when the two lists name the same files: each present in both with equal bytes, or in neither.
// What is cheap to tell comes first: after a crash the log differs in size from the copy's, and the
// store file, by far the largest, is read only when everything else agrees.
bool sameFiles(const QStringList& a, const QStringList& b)
{
    QList<std::pair<qint64, qsizetype>> present; // size, index
    for (qsizetype i = 0; i < a.size(); ++i) {
        const QFileInfo first(a[i]);
        const QFileInfo second(b[i]);
        if (first.isFile() != second.isFile())
            return false;
        if (!first.isFile())
            continue;
        if (first.size() != second.size())
            return false;
        present.append({first.size(), i});
    }
    std::sort(present.begin(), present.end());
    return std::all_of(present.cbegin(), present.cend(),
                       [&](const auto& file) { return sameContents(a[file.second], b[file.second]); });
}

template <typename Operation> bool attempt(Operation operation)
{
    try {
        operation();
        return true;
    } catch (const FileError&) {
        return false;
    }
}

} // namespace

StoreBackup::StoreBackup()
    : storeURL(::storeURL()), backupsDirectory(backupsDirectoryURL()),
      build(QString::fromUtf8(BuildInfo::build)), defaults(&UserDefaults::standard()),
      now([] { return QDateTime::currentDateTime(); }), files(&FileOperations::system()),
      processStarted(processStartTime())
{
    if (build.isEmpty())
        build = QStringLiteral("0");
}

const QStringList& StoreBackup::fileSuffixes()
{
    return storeFileSuffixes();
}

QString StoreBackup::timestamp(const QDateTime& date)
{
    return QLocale::c().toString(date.toLocalTime(), QStringLiteral("yyyy-MM-dd-HHmmss"));
}

QString StoreBackup::fileName(const QString& suffix) const
{
    return QFileInfo(storeURL).fileName() + suffix;
}

QStringList StoreBackup::backups() const
{
    const QFileInfoList entries =
        QDir(backupsDirectory)
            .entryInfoList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot | QDir::NoSymLinks);
    QStringList names;
    for (const QFileInfo& entry : entries) {
        if (isBackupName(entry.fileName()))
            names << entry.fileName();
    }
    std::sort(names.begin(), names.end(), sortsBefore);
    QStringList folders;
    for (const QString& name : names)
        folders << backupsDirectory + QLatin1Char('/') + name;
    return folders;
}

bool StoreBackup::holdsLiveFiles(const QString& folder) const
{
    QStringList live;
    QStringList copies;
    for (const QString& suffix : fileSuffixes()) {
        live << storeFile(suffix);
        copies << folder + QLatin1Char('/') + fileName(suffix);
    }
    return sameFiles(live, copies);
}

std::optional<QString> StoreBackup::backupIfNeeded(bool olderSchema) const
{
    if (defaults->string(kOpenedBuildKey) == build && !olderSchema)
        return std::nullopt;
    if (!QFileInfo::exists(storeURL))
        return std::nullopt;

    const QString key = backupsDirectory + QLatin1Char('\n') + storeURL + QLatin1Char('\n') + build;
    if (const auto made = madeThisRun().constFind(key);
        made != madeThisRun().cend() && QFileInfo(*made).isDir())
        return *made;

    const QStringList folders = backups();
    for (auto folder = folders.crbegin(); folder != folders.crend(); ++folder) {
        if (!QFileInfo(*folder).fileName().startsWith(build + QLatin1Char('-')))
            continue;
        if (holdsLiveFiles(*folder)) {
            madeThisRun().insert(key, *folder);
            return *folder;
        }
        break;
    }

    files->makePath(backupsDirectory);
    // A run killed within the same second as this one may have made a folder of this name already.
    const QString name = freeName(backupsDirectory, build + QLatin1Char('-') + timestamp(now()));
    const QString folder = backupsDirectory + QLatin1Char('/') + name;
    const QString partial = backupsDirectory + QLatin1Char('/') + partialName(name);
    files->makeFolder(partial); // when this fails the folder is not ours, so it is left alone
    try {
        for (const QString& suffix : fileSuffixes()) {
            if (QFileInfo::exists(storeFile(suffix)))
                files->copyFile(storeFile(suffix), partial + QLatin1Char('/') + fileName(suffix));
        }
        files->rename(partial, folder);
    } catch (const FileError&) {
        attempt([&] { files->removeFolder(partial); });
        throw;
    }
    madeThisRun().insert(key, folder);
    return folder;
}

void StoreBackup::markOpened(const std::optional<QString>& keep) const
{
    // Every later start of a build finds its own number here: writing it again would only put a
    // synced rewrite of the preferences file in front of the window's first frame.
    if (defaults->string(kOpenedBuildKey) != build)
        defaults->setValue(kOpenedBuildKey, build);
    const QStringList folders = backups();
    for (qsizetype i = 0; i < folders.size() - kKeptBackups; ++i) {
        if (folders[i] != keep)
            attempt([&] { files->removeFolder(folders[i]); });
    }
}

QString StoreBackup::newFailedFolder() const
{
    return backupsDirectory + QLatin1Char('/') +
           freeName(backupsDirectory, kFailedPrefix + build + QLatin1Char('-') + timestamp(now()));
}

bool StoreBackup::isDuplicateFailure(const QString& failedFolder, const QString& backupFolder) const
{
    const auto filesIn = [this](const QString& folder) {
        QStringList paths;
        for (const QString& suffix : fileSuffixes())
            paths << folder + QLatin1Char('/') + fileName(suffix);
        return paths;
    };
    const QStringList failed = filesIn(failedFolder);
    if (sameFiles(failed, filesIn(backupFolder)))
        return true;
    const QFileInfoList others =
        QDir(backupsDirectory)
            .entryInfoList({kFailedPrefix + QLatin1Char('*')}, QDir::Dirs | QDir::NoSymLinks);
    return std::any_of(others.cbegin(), others.cend(), [&](const QFileInfo& other) {
        return other.absoluteFilePath() != QFileInfo(failedFolder).absoluteFilePath() &&
               sameFiles(failed, filesIn(other.absoluteFilePath()));
    });
}

QString StoreBackup::stagedFolder() const
{
    return storeURL + kStagedSuffix;
}

void StoreBackup::restore(const QString& backupFolder) const
{
    if (!QFileInfo(backupFolder + QLatin1Char('/') + fileName({})).isFile())
        return; // a folder without the store would leave the journal with none
    // An earlier restore still under way is finished first; when it cannot be, nothing more is done.
    if (!attempt([&] { finishInterruptedRestore(); }))
        return;

    // 1. The live files, copied into a folder that is named as a failed copy only once complete.
    QString failed;
    QString partialFailed;
    if (!attempt([&] {
            files->makePath(backupsDirectory);
            failed = newFailedFolder();
            partialFailed = backupsDirectory + QLatin1Char('/') + partialName(QFileInfo(failed).fileName());
            files->makeFolder(partialFailed);
        }))
        return; // nowhere to keep the live files: leave them where they are

    const QString staging = storeURL + kStagingSuffix;
    bool stagingMade = false;
    QStringList copied;
    const bool prepared = attempt([&] {
        for (const QString& suffix : fileSuffixes()) {
            if (!QFileInfo::exists(storeFile(suffix)))
                continue;
            files->copyFile(storeFile(suffix), partialFailed + QLatin1Char('/') + fileName(suffix));
            copied << suffix;
        }
        // 2. The backup, copied complete beside the live files.
        if (QFileInfo::exists(staging))
            files->removeFolder(staging); // a copy an earlier run never finished
        files->makeFolder(staging);
        stagingMade = true;
        for (const QString& suffix : fileSuffixes()) {
            const QString source = backupFolder + QLatin1Char('/') + fileName(suffix);
            if (QFileInfo(source).isFile())
                files->copyFile(source, staging + QLatin1Char('/') + fileName(suffix));
        }
        files->rename(partialFailed, failed);
        // 3. The point of no return: from here the restore is finished, now or at the next open.
        files->rename(staging, stagedFolder());
    });
    if (!prepared) {
        // The live files were not touched: drop the copies.
        if (stagingMade)
            attempt([&] { files->removeFolder(staging); });
        attempt([&] { files->removeFolder(QFileInfo::exists(failed) ? failed : partialFailed); });
        return;
    }

    // 4. A failure here leaves the complete copy beside the store for the next open to put in place.
    attempt([&] { finishRestore(); });

    // Nothing was copied aside, or it is already kept elsewhere: another copy would only pile up.
    if (copied.isEmpty() || isDuplicateFailure(failed, backupFolder))
        attempt([&] { files->removeFolder(failed); });
}

// Moves the complete copy in place of the live files. Each step can be repeated after a crash. The
// live companions belong to the store file the copy replaces, so they must not stay beside it; they
// are moved into the copy's folder rather than deleted, and moved back when the store file cannot be
// put in place, so a failed step never leaves the live store without its log. They are deleted with
// that folder only once the copy is in place.
void StoreBackup::finishRestore() const
{
    const QString staged = stagedFolder();
    if (!QFileInfo(staged).isDir() || QFileInfo(staged).isSymLink())
        return;
    const QString stagedStore = staged + QLatin1Char('/') + fileName({});
    const auto replaced = [&](const QString& suffix) {
        return staged + QLatin1Char('/') + kReplacedPrefix + fileName(suffix);
    };
    if (QFileInfo(stagedStore).isFile()) {
        QStringList movedAside;
        try {
            for (const QString& suffix : fileSuffixes()) {
                if (!suffix.isEmpty() && QFileInfo::exists(storeFile(suffix))) {
                    files->rename(storeFile(suffix), replaced(suffix));
                    movedAside << suffix;
                }
            }
            files->rename(stagedStore, storeFile({})); // the live store file is replaced in one step
        } catch (const FileError&) {
            for (const QString& suffix : std::as_const(movedAside))
                attempt([&] { files->rename(replaced(suffix), storeFile(suffix)); });
            throw;
        }
    }
    for (const QString& suffix : fileSuffixes()) {
        const QString stagedFile = staged + QLatin1Char('/') + fileName(suffix);
        if (!suffix.isEmpty() && QFileInfo(stagedFile).isFile())
            files->rename(stagedFile, storeFile(suffix));
    }
    files->removeFolder(staged);
}

void StoreBackup::finishInterruptedRestore() const
{
    // A copy that never became complete was never used: the live files are as they were.
    const QString staging = storeURL + kStagingSuffix;
    if (QFileInfo(staging).isDir() && !QFileInfo(staging).isSymLink())
        attempt([&] { files->removeFolder(staging); });
    finishRestore();
}

void StoreBackup::removeAbandonedPartials() const
{
    // The prefix is compared here, not given as a name filter: a filter is a wildcard pattern, and
    // compiling one loads the regular-expression engine on every open.
    const QFileInfoList entries =
        QDir(backupsDirectory)
            .entryInfoList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot | QDir::NoSymLinks);
    QStringList ownFiles;
    for (const QString& suffix : fileSuffixes())
        ownFiles << fileName(suffix);
    for (const QFileInfo& entry : entries) {
        if (!entry.fileName().startsWith(kPartialPrefix, Qt::CaseInsensitive))
            continue;
        const QString entryName = entry.fileName();
        QStringView name = QStringView(entryName).sliced(kPartialPrefix.size());
        const qsizetype at = name.indexOf(u'@');
        const QStringView maker = at > 0 ? name.first(at) : QStringView();
        bool makerRead = false;
        const pid_t pid = pid_t(maker.toInt(&makerRead));
        if (makerRead && pid > 0 && std::all_of(maker.begin(), maker.end(), isDigit)) {
            name = name.sliced(at + 1);
            if (!makerHasEnded(pid, entry))
                continue;
        } else if (!entry.lastModified().isValid() || entry.lastModified() >= processStarted) {
            // A name without its maker (an older build made it): made by a run that has ended when it
            // is older than this process.
            continue;
        }
        if (!isBackupName(name.toString()) && !isFailedName(name))
            continue;
        const QFileInfoList inside =
            QDir(entry.absoluteFilePath())
                .entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
        const bool onlyStoreFiles = std::all_of(inside.cbegin(), inside.cend(), [&](const QFileInfo& file) {
            return !file.isSymLink() && file.isFile() && ownFiles.contains(file.fileName());
        });
        if (onlyStoreFiles)
            attempt([&] { files->removeFolder(entry.absoluteFilePath()); });
    }
}
