/*
 * Opens a library by its soname, looks up one function and checks that the result counts as loaded
 * only when both are found. On failure the error has to name what was absent; on success it has to
 * be empty and the function has to work.
 */
#include "platform/library/SharedLibrary.h"

#include <QTest>
#include <sqlite3.h>

class TestSharedLibrary : public QObject {
    Q_OBJECT

private slots:
    // SQLite stands in for any system library: the store needs it, so it is always installed.
    void opensOnlyWhatIsComplete_data()
    {
        QTest::addColumn<QByteArray>("soname");
        QTest::addColumn<QByteArray>("function");
        QTest::addColumn<bool>("loaded");
        QTest::addColumn<QString>("told");
        QTest::newRow("present") << QByteArray("libsqlite3.so.0") << QByteArray("sqlite3_libversion") << true
                                 << QString();
        QTest::newRow("library missing")
            << QByteArray("libquorvel-absent.so.9") << QByteArray("sqlite3_libversion") << false
            << QStringLiteral("libquorvel-absent.so.9");
        QTest::newRow("function missing")
            << QByteArray("libsqlite3.so.0") << QByteArray("sqlite3_no_such_function") << false
            << QStringLiteral("libsqlite3.so.0 lacks sqlite3_no_such_function");
    }

    void opensOnlyWhatIsComplete()
    {
        QFETCH(QByteArray, soname);
        QFETCH(QByteArray, function);
        QFETCH(bool, loaded);
        QFETCH(QString, told);
        SharedLibrary library(soname.constData());
        decltype(&::sqlite3_libversion) version = nullptr;
        // Called even when the library did not open; the error must still name the library
        // afterwards, as the second row expects.
        library.resolve(version, function.constData());
        QCOMPARE(library.isLoaded(), loaded);
        // An empty `told` is contained in any text, so for the "present" row the next comparison
        // is what proves there is no error.
        QVERIFY2(library.error().contains(told), qPrintable(library.error()));
        QCOMPARE(library.error().isEmpty(), loaded);
        // The pointer may be called only after a successful load. SQLITE_VERSION comes from the
        // header at build time, so this also requires the library found at run time to be the same
        // version.
        if (loaded)
            QCOMPARE(QByteArray(version()), QByteArray(SQLITE_VERSION));
    }
};

QTEST_GUILESS_MAIN(TestSharedLibrary)
#include "TestSharedLibrary.moc"
