#include "platform/library/SharedLibrary.h"

#include <QTest>
#include <zlib.h>

class TestSharedLibrary : public QObject {
    Q_OBJECT

private slots:
    // zlib stands in for any system library: every Qt program on this system has it.
    void opensOnlyWhatIsComplete_data()
    {
        QTest::addColumn<QByteArray>("soname");
        QTest::addColumn<QByteArray>("function");
        QTest::addColumn<bool>("loaded");
        QTest::addColumn<QString>("told");
        QTest::newRow("present") << QByteArray("libz.so.1") << QByteArray("zlibVersion") << true << QString();
        QTest::newRow("library missing") << QByteArray("libquorvel-absent.so.9") << QByteArray("zlibVersion")
                                         << false << QStringLiteral("libquorvel-absent.so.9");
        QTest::newRow("function missing") << QByteArray("libz.so.1") << QByteArray("zlibNoSuchFunction")
                                          << false << QStringLiteral("libz.so.1 lacks zlibNoSuchFunction");
    }

    void opensOnlyWhatIsComplete()
    {
        QFETCH(QByteArray, soname);
        QFETCH(QByteArray, function);
        QFETCH(bool, loaded);
        QFETCH(QString, told);
        SharedLibrary library(soname.constData());
        decltype(&::zlibVersion) version = nullptr;
        library.resolve(version, function.constData());
        QCOMPARE(library.isLoaded(), loaded);
        QVERIFY2(library.error().contains(told), qPrintable(library.error()));
        QCOMPARE(library.error().isEmpty(), loaded);
        if (loaded)
            QCOMPARE(QByteArray(version()), QByteArray(ZLIB_VERSION));
    }
};

QTEST_GUILESS_MAIN(TestSharedLibrary)
#include "TestSharedLibrary.moc"
