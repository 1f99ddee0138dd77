/*
 * Checks where UserDefaults keeps its values and what it refuses to touch, using real files in the
 * test's own places. A value written through one object is read back through a second one on the
 * same suite, which shows that it reached the disk. Two tests point HOME at a temporary folder
 * while they run, one to look at the folders that get made and one to plant unsuitable things
 * where the settings folder or file belongs, and both put the real HOME back.
 */
#include "platform/defaults/UserDefaults.h"
#include "tests/support/TestSupport.h"

#include <QDir>
#include <QFileInfo>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

class TestUserDefaults : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { enterTestMode(); }

    void writesReachDiskOwnerOnlyAndNotify()
    {
        UserDefaults defaults(QStringLiteral("unit"));
        QSignalSpy changed(&defaults, &UserDefaults::changed);
        defaults.setValue(QStringLiteral("profile.firstName"), QStringLiteral("Ada"));
        QCOMPARE(changed.count(), 1);
        QCOMPARE(changed.first().first().toString(), QStringLiteral("profile.firstName"));

        QFileInfo file(defaults.fileName());
        QVERIFY(file.exists());
        // Qt gives each class of user one hex digit, with group and others as the last two, so the
        // mask 0x0077 covers just those.
        QCOMPARE(file.permissions() & 0x0077, QFileDevice::Permissions{}); // nothing for group or others
        QVERIFY(!file.absoluteFilePath().contains(QStringLiteral("/root/.config/quorvel/")));

        UserDefaults reopened(QStringLiteral("unit"));
        QCOMPARE(reopened.string(QStringLiteral("profile.firstName")), QStringLiteral("Ada"));
        reopened.remove(QStringLiteral("profile.firstName"));
        QVERIFY(!UserDefaults(QStringLiteral("unit")).contains(QStringLiteral("profile.firstName")));
    }

    void missingFoldersAreMadeOwnerOnly()
    {
        QTemporaryDir home;
        const QByteArray realHome = qgetenv("HOME");
        qputenv("HOME", QFile::encodeName(home.path() + QStringLiteral("/person")));
        const QString file = UserDefaults(QStringLiteral("fresh")).fileName();
        qputenv("HOME", realHome);

        // Every folder made on the way to the file, from the home folder down, is the owner's alone.
        QString folder = QFileInfo(file).path();
        // Also keeps the loop below finite: from a folder outside the temporary home it would
        // climb to "/" and stay there, never meeting home.path(). The temporary folder itself is
        // left out, as QTemporaryDir made it.
        QVERIFY2(folder.startsWith(home.path() + QStringLiteral("/person/")), qPrintable(folder));
        for (; folder != home.path(); folder = QFileInfo(folder).path()) {
            struct stat info {};
            QCOMPARE(::stat(QFile::encodeName(folder).constData(), &info), 0);
            QCOMPARE(info.st_mode & 0777, 0700u);
        }
    }

    void plantedThingsAreNeitherReadNorWritten_data()
    {
        QTest::addColumn<QString>("place"); // "folder" or "file"
        QTest::addColumn<QString>("thing");
        for (const char* place : {"folder", "file"}) {
            for (const char* thing : {"FIFO", "device", "wrong kind", "link of another user",
                                      "link to another user's", "another user's", "own link"})
                QTest::addRow("%s: %s", place, thing)
                    << QString::fromLatin1(place) << QString::fromLatin1(thing);
        }
    }

    void plantedThingsAreNeitherReadNorWritten()
    {
        QFETCH(QString, place);
        QFETCH(QString, thing);
        QTemporaryDir home;
        const QByteArray realHome = qgetenv("HOME");
        qputenv("HOME", QFile::encodeName(home.path()));
        // QVERIFY and QCOMPARE return from the function when they fail, and the "own link" case
        // returns early, so a guard restores HOME on each of these ways out.
        const auto restoreHome = qScopeGuard([&] { qputenv("HOME", realHome); });
        const QString folder = QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) +
                               QStringLiteral("/quorvel");
        const bool isFolder = place == u"folder";
        const QString path = isFolder ? folder : folder + QStringLiteral("/planted.conf");
        // Makes just the parent, so that the path itself is still free for the thing to be
        // planted.
        QVERIFY(QDir().mkpath(QFileInfo(path).path()));

        // Where a link leads: the person's own folder or file, or someone else's, open to others.
        const QString target = home.filePath(QStringLiteral("elsewhere"));
        if (isFolder) {
            QVERIFY(QDir().mkpath(target));
        } else {
            QFile file(target);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("[General]\nname=kept\n");
        }
        // These are Qt's hex flags, not octal modes: 0x7755 matches 0755 and 0x6644 matches 0644,
        // so others may read the target. A tightening of its permissions would therefore show up
        // in the later comparison.
        QVERIFY(QFile::setPermissions(target, QFileDevice::Permissions(isFolder ? 0x7755 : 0x6644)));
        const QByteArray name = QFile::encodeName(path);
        if (thing == u"FIFO") {
            QCOMPARE(::mkfifo(name.constData(), 0644), 0);
        } else if (thing == u"device") {
            // makedev(1, 3) is the null device on Linux. Making a device node needs privileges, so
            // without them a link to /dev/null takes its place.
            if (::mknod(name.constData(), S_IFCHR | 0644, makedev(1, 3)) != 0)
                QVERIFY(QFile::link(QStringLiteral("/dev/null"), path));
        } else if (thing == u"wrong kind") {
            if (isFolder)
                QVERIFY(QFile(path).open(QIODevice::WriteOnly));
            else
                QVERIFY(QDir().mkpath(path));
        } else if (thing == u"another user's") {
            // The target is moved into place, so it no longer exists under its old name, and
            // "watched" below has to follow it to the new path. Giving a file to another user
            // needs root on Linux; without it the chown check fails.
            QVERIFY(QFile::rename(target, path));
            QCOMPARE(::chown(name.constData(), 65534, 65534), 0);
        } else {
            QVERIFY(QFile::link(target, path));
            // lchown changes the owner of the link itself, while chown follows a link to what it
            // leads to. The two cases differ in just that: whose link it is, or whose target.
            if (thing == u"link of another user")
                QCOMPARE(::lchown(name.constData(), 65534, 65534), 0);
            if (thing == u"link to another user's")
                QCOMPARE(::chown(QFile::encodeName(target).constData(), 65534, 65534), 0);
        }
        const QString watched = thing == u"another user's" ? path : target;
        const QFileInfo before(watched);
        // QFileInfo looks at the disk when first asked, so mode and time are read into variables
        // before UserDefaults gets a chance to change them.
        const QFileDevice::Permissions modeBefore = before.permissions();
        const QDateTime changedBefore = before.lastModified();

        // A FIFO that is opened waits for a writer for ever: the alarm ends the test instead.
        ::alarm(30);
        UserDefaults defaults(QStringLiteral("planted"));
        defaults.setValue(QStringLiteral("name"), QStringLiteral("new"));
        ::alarm(0);
        // The value holds for the run wherever it lives.
        QCOMPARE(defaults.string(QStringLiteral("name")), QStringLiteral("new"));
        // A person's own link to their own folder or file is followed, so the value must reach a
        // second object. The case returns here because its target is meant to change, unlike those
        // checked below.
        if (thing == u"own link") {
            QVERIFY2(defaults.problem().isEmpty(), qPrintable(defaults.problem()));
            QCOMPARE(UserDefaults(QStringLiteral("planted")).string(QStringLiteral("name")),
                     QStringLiteral("new"));
            return;
        }
        // In the other cases the value lives in memory alone, and problem() has to name the path
        // that was turned down.
        QVERIFY2(defaults.problem().contains(path), qPrintable(defaults.problem()));
        const QFileInfo after(watched);
        QCOMPARE(after.permissions(), modeBefore);
        QCOMPARE(after.lastModified(), changedBefore);
        if (!isFolder && thing != u"FIFO" && thing != u"device" && thing != u"wrong kind") {
            QFile file(watched);
            QVERIFY(file.open(QIODevice::ReadOnly));
            QCOMPARE(file.readAll(), QByteArray("[General]\nname=kept\n"));
        }
        // Nothing may have been created inside the refused folder; hidden entries are listed too,
        // so a dot file would also be noticed.
        if (isFolder && thing != u"wrong kind" && thing != u"FIFO" && thing != u"device")
            QCOMPARE(QDir(watched).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                     QStringList());
    }

    void suitesAreSeparateFiles()
    {
        UserDefaults a(QStringLiteral("suite-a"));
        UserDefaults b(QStringLiteral("suite-b"));
        a.setValue(QStringLiteral("useOwnAPIKey"), true);
        QVERIFY(a.boolean(QStringLiteral("useOwnAPIKey")));
        QVERIFY(!b.boolean(QStringLiteral("useOwnAPIKey")));
        QVERIFY(a.fileName() != b.fileName());
    }
};

QTEST_GUILESS_MAIN(TestUserDefaults)
#include "TestUserDefaults.moc"
