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
#include <QRegularExpression>
#include <algorithm>
#include <cerrno>

namespace {

const QString kOpenedBuildKey = QStringLiteral("store.openedBuild");
const QString kFailedPrefix = QStringLiteral("failed-");
// A backup being written; renamed to its real name once every file is in, so a half-made backup is
// never listed, reused or restored.
const QString kPartialPrefix = QStringLiteral(".partial-");
const QString kRestoringSuffix = QStringLiteral(".restoring");
constexpr qsizetype kKeptBackups = 3;

// Backups this process made, by store and build. Reusing one on a retry restores the same pre-open
// copy; a folder left by an earlier run may be far older than the journal and is only reused when it
// holds exactly the live files.
QHash<QString, QString>& madeThisRun()
{
    static QHash<QString, QString> folders;
    return folders;
}

bool isBackupName(const QString& name)
{
    static const QRegularExpression form(
        QStringLiteral(R"(^[0-9A-Za-z_][0-9A-Za-z._]*-\d{4}-\d{2}-\d{2}-\d{6}$)"));
    return !name.startsWith(kFailedPrefix) && form.match(name).hasMatch();
}

bool isDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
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
    if (first.size() != second.size() || !first.open(QIODevice::ReadOnly) ||
        !second.open(QIODevice::ReadOnly))
        return false;
    constexpr qint64 chunk = 1 << 16;
    while (!first.atEnd()) {
        if (first.read(chunk) != second.read(chunk))
            return false;
    }
    return second.atEnd();
}

// True when the two lists name the same files: each present in both with equal bytes, or in neither.
bool sameFiles(const QStringList& a, const QStringList& b)
{
    for (qsizetype i = 0; i < a.size(); ++i) {
        const bool inA = QFileInfo(a[i]).isFile();
        if (inA != QFileInfo(b[i]).isFile() || (inA && !sameContents(a[i], b[i])))
            return false;
    }
    return true;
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
      now([] { return QDateTime::currentDateTime(); }), files(&FileOperations::system())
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
    const QString name = build + QLatin1Char('-') + timestamp(now());
    const QString folder = backupsDirectory + QLatin1Char('/') + name;
    const QString partial = backupsDirectory + QLatin1Char('/') + kPartialPrefix + name;
    if (QFileInfo::exists(folder))
        throw FileError::fromErrno(QStringLiteral("makeFolder"), folder, EEXIST);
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

void StoreBackup::markOpened() const
{
    defaults->setValue(kOpenedBuildKey, build);
    const QStringList folders = backups();
    for (qsizetype i = 0; i < folders.size() - kKeptBackups; ++i)
        attempt([&] { files->removeFolder(folders[i]); });
}

QString StoreBackup::newFailedFolder() const
{
    const QString base =
        backupsDirectory + QLatin1Char('/') + kFailedPrefix + build + QLatin1Char('-') + timestamp(now());
    QString folder = base;
    for (int n = 2; QFileInfo::exists(folder); ++n)
        folder = base + QLatin1Char('-') + QString::number(n);
    return folder;
}

// Moves `from` back to `to`, replacing whatever is there; copies when the move is refused.
void StoreBackup::putBack(const QString& from, const QString& to) const
{
    if (attempt([&] { files->rename(from, to); }))
        return;
    const QString temporary = to + kRestoringSuffix;
    if (QFileInfo::exists(temporary))
        files->removeFile(temporary);
    files->copyFile(from, temporary);
    files->rename(temporary, to);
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

void StoreBackup::restore(const QString& backupFolder) const
{
    if (!QFileInfo(backupFolder + QLatin1Char('/') + fileName({})).isFile())
        return; // a folder without the store would leave the journal with none
    QString failed;
    const bool madeFailedFolder = attempt([&] {
        files->makePath(backupsDirectory);
        failed = newFailedFolder();
        files->makeFolder(failed);
    });
    if (!madeFailedFolder)
        return; // nowhere to keep the live files: leave them where they are

    QStringList moved;
    QStringList placed;
    const auto rollBack = [&] {
        bool complete = true;
        for (const QString& suffix : placed) {
            if (!moved.contains(suffix))
                complete &= attempt([&] { files->removeFile(storeFile(suffix)); });
        }
        for (const QString& suffix : moved)
            complete &=
                attempt([&] { putBack(failed + QLatin1Char('/') + fileName(suffix), storeFile(suffix)); });
        if (complete)
            attempt([&] { files->removeFolder(failed); });
    };

    for (const QString& suffix : fileSuffixes()) {
        if (!QFileInfo::exists(storeFile(suffix)))
            continue;
        if (!attempt(
                [&] { files->rename(storeFile(suffix), failed + QLatin1Char('/') + fileName(suffix)); })) {
            rollBack();
            return;
        }
        moved << suffix;
    }

    for (const QString& suffix : fileSuffixes()) {
        const QString source = backupFolder + QLatin1Char('/') + fileName(suffix);
        if (!QFileInfo(source).isFile())
            continue;
        const QString temporary = storeFile(suffix) + kRestoringSuffix;
        const bool copied = attempt([&] {
            if (QFileInfo::exists(temporary))
                files->removeFile(
                    temporary); // a leftover of an interrupted restore; the backup still holds it
            files->copyFile(source, temporary);
            try {
                files->rename(temporary, storeFile(suffix));
            } catch (const FileError&) {
                attempt([&] { files->removeFile(temporary); });
                throw;
            }
        });
        if (!copied) {
            rollBack();
            return;
        }
        placed << suffix;
    }

    // Nothing was moved, or what was moved is already kept elsewhere: another copy would only pile up.
    if (moved.isEmpty() || isDuplicateFailure(failed, backupFolder))
        attempt([&] { files->removeFolder(failed); });
}
