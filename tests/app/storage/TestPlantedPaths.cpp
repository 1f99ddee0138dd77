#include "app/storage/FileError.h"
#include "app/storage/SingleInstanceLock.h"
#include "app/storage/StoreFolders.h"
#include "app/storage/StoreOpening.h"
#include "platform/defaults/UserDefaults.h"
#include "tests/app/storage/NotesJournal.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace {

// Someone else on the machine: the tests run as root, which can hand a file to any user.
constexpr uid_t kOtherUser = 65534;

struct State {
    int mode = -1;
    uid_t owner = 0;
    QStringList entries;
    QByteArray contents;
    bool operator==(const State&) const = default;
};

// What a place looks like, without opening it for reading when it is no regular file.
State stateOf(const QString& path)
{
    State state;
    struct stat info {};
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
        return state;
    state.mode = int(info.st_mode);
    state.owner = info.st_uid;
    if (S_ISDIR(info.st_mode))
        state.entries =
            QDir(path).entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    if (S_ISREG(info.st_mode)) {
        QFile file(path);
        if (file.open(QIODevice::ReadOnly))
            state.contents = file.readAll();
    }
    return state;
}

} // namespace

// Things planted where the program keeps its own files: a FIFO, a device, the wrong kind, links and
// places of someone else's. Each is refused with a message that names it, nothing waits on it, and
// nothing outside the person's own places changes mode or gets written; a link the person made to a
// place of their own is followed.
class TestPlantedPaths : public QObject {
    Q_OBJECT

    QTemporaryDir m_elsewhere;

private slots:
    void initTestCase() { enterTestMode(); }

    void init()
    {
        // What a row planted may be no folder: it goes as it is, never followed.
        struct stat info {};
        const QByteArray folder = QFile::encodeName(applicationSupportURL());
        if (::lstat(folder.constData(), &info) == 0 && !S_ISDIR(info.st_mode))
            QCOMPARE(::unlink(folder.constData()), 0);
        QDir(applicationSupportURL()).removeRecursively();
        UserDefaults::standard().setValue(QStringLiteral("store.openedBuild"), QStringLiteral("4"));
    }

    void cleanupTestCase() { UserDefaults::standard().remove(QStringLiteral("store.openedBuild")); }

    void plantedThingIsRefusedWithoutWaiting_data()
    {
        QTest::addColumn<QString>("place");
        QTest::addColumn<QString>("thing");
        QTest::addColumn<bool>("followed");
        const QStringList places{"data folder", "program folder", "backups",
                                 "store",       "store log",      "lock file"};
        const QStringList things{"FIFO",
                                 "device",
                                 "wrong kind",
                                 "own link",
                                 "link of another user",
                                 "link to another user's",
                                 "another user's"};
        for (const QString& place : places) {
            for (const QString& thing : things) {
                const bool followed = thing == u"own link";
                // A lock file or log that is a link is not one the program made; nothing to follow.
                if (followed && (place == u"lock file" || place == u"store log"))
                    continue;
                QTest::addRow("%s: %s", qPrintable(place), qPrintable(thing)) << place << thing << followed;
            }
        }
    }

    void plantedThingIsRefusedWithoutWaiting()
    {
        QFETCH(QString, place);
        QFETCH(QString, thing);
        QFETCH(bool, followed);
        const bool isFolder = place == u"data folder" || place == u"program folder" || place == u"backups";
        const QString path = place == u"data folder"      ? applicationSupportURL()
                             : place == u"program folder" ? storeFolderURL({}).chopped(1)
                             : place == u"backups"        ? backupsDirectoryURL()
                             : place == u"store"          ? storeURL()
                             : place == u"store log"      ? storeURL() + "-wal"
                                                          : applicationSupportURL() + "/quorvel.lock";
        // A journal to back up, where the place planted allows one.
        if (place == u"backups" || place == u"lock file" || place == u"store log") {
            QVERIFY(QDir().mkpath(storeFolderURL({})));
            writeNotes(storeURL(), {QStringLiteral("kept")});
        } else {
            QVERIFY(QDir().mkpath(QFileInfo(path).path()));
        }

        // The place a link leads to: a folder or a journal of the person's own, open to others.
        const QString target = m_elsewhere.filePath(QString::fromLatin1(QTest::currentDataTag()));
        if (isFolder) {
            QVERIFY(QDir().mkpath(target));
            QFile marker(target + "/marker");
            QVERIFY(marker.open(QIODevice::WriteOnly));
        } else {
            writeNotes(target, {QStringLiteral("elsewhere")});
        }
        QVERIFY(QFile::setPermissions(target, QFileDevice::Permissions(isFolder ? 0x7755 : 0x6644)));

        const QByteArray name = QFile::encodeName(path);
        if (thing == u"FIFO") {
            QCOMPARE(::mkfifo(name.constData(), 0644), 0);
        } else if (thing == u"device") {
            // The null device's numbers; a link to it where a device cannot be made here.
            if (::mknod(name.constData(), S_IFCHR | 0644, makedev(1, 3)) != 0)
                QVERIFY(QFile::link(QStringLiteral("/dev/null"), path));
        } else if (thing == u"wrong kind") {
            if (isFolder) {
                QFile file(path);
                QVERIFY(file.open(QIODevice::WriteOnly));
            } else {
                QVERIFY(QDir().mkpath(path));
            }
        } else if (thing == u"another user's") {
            if (isFolder)
                QVERIFY(QDir().mkpath(path));
            else
                writeNotes(path, {QStringLiteral("theirs")});
            QVERIFY(QFile::setPermissions(path, QFileDevice::Permissions(isFolder ? 0x7755 : 0x6644)));
            QCOMPARE(::chown(name.constData(), kOtherUser, kOtherUser), 0);
        } else {
            QVERIFY(QFile::link(target, path));
            if (thing == u"link of another user")
                QCOMPARE(::lchown(name.constData(), kOtherUser, kOtherUser), 0);
            if (thing == u"link to another user's")
                QCOMPARE(::chown(QFile::encodeName(target).constData(), kOtherUser, kOtherUser), 0);
        }
        const State planted = stateOf(path);
        const State before = stateOf(target);

        // As the program starts: the lock, then the store. A FIFO that is opened would wait for a
        // writer for ever; the alarm ends the test instead.
        ::alarm(30);
        QString refusal;
        SingleInstanceLock lock;
        std::unique_ptr<StoreOpening> opening;
        if (!lock.tryLock()) {
            refusal = lock.refusal();
        } else {
            opening = std::make_unique<StoreOpening>();
            opening->backup.build = QStringLiteral("5");
            opening->arguments = {QStringLiteral("quorvel")};
            opening->makeContainer = [](const QString& url, bool cloudSync) {
                return store::Container::open({url, cloudSync}, notesVersion(1));
            };
            try {
                opening->open();
            } catch (const FileError& error) {
                refusal = error.description();
            }
        }
        ::alarm(0);

        if (followed) {
            QVERIFY2(refusal.isEmpty(), qPrintable(refusal));
            QVERIFY(opening && opening->container());
            if (place == u"store")
                QCOMPARE(readNotes(target), QStringList({"elsewhere"}));
            else if (place == u"backups")
                QCOMPARE(QDir(target).entryList({"5-*"}, QDir::Dirs).size(), 1);
            else
                QVERIFY(QFileInfo::exists(
                    target + (place == u"data folder" ? "/Quorvel/Quorvel.store" : "/Quorvel.store")));
            return;
        }
        QVERIFY2(refusal.contains(path), qPrintable(refusal));
        QVERIFY(!opening || !opening->container());
        // Nothing there or behind it changed: no mode, no owner, no file written.
        QVERIFY(stateOf(path) == planted);
        QVERIFY(stateOf(target) == before);
        if (place != u"backups")
            QVERIFY(!QFileInfo::exists(backupsDirectoryURL()) || QDir(backupsDirectoryURL()).isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestPlantedPaths)
#include "TestPlantedPaths.moc"
