/*
 * Pins down the functions beneath the pairing sheet without a server or a window: how a code is
 * grouped for reading, what its QR image says, and how a lifetime in seconds becomes a deadline.
 * The link is checked by drawing it and decoding the picture again, the deadlines by their
 * distance from the moment the code was shown.
 */
#include "assistant/sheets/PairingCode.h"
#include "assistant/sheets/PairingSteps.h"
#include "tests/assistant/sheets/QrDecode.h"
#include "tests/support/TestSupport.h"

#include <QtTest>
#include <cmath>
#include <limits>

class TestPairingCode : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { enterTestMode(); }

    void formatsEightCharactersInTwoGroups_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QString>("shown");
        QTest::newRow("eight") << "ABCDEFGH"
                               << "ABCD EFGH";
        // Only a code of exactly eight characters is split; other lengths pass through unchanged.
        QTest::newRow("six") << "K7Q2XP"
                             << "K7Q2XP";
        QTest::newRow("seven") << "ABCDEFG"
                               << "ABCDEFG";
        QTest::newRow("nine") << "ABCDEFGHI"
                              << "ABCDEFGHI";
        QTest::newRow("empty") << ""
                               << "";
        // Counted as people see them: a combining accent belongs to its letter.
        QTest::newRow("combining accent")
            << QStringLiteral("CAFE\u0301BCDE") << QStringLiteral("CAFE\u0301 BCDE");
        // The emoji takes two UTF-16 units, so the string has nine units but eight characters. The
        // space belongs after the fourth character, which is the fifth unit.
        QTest::newRow("nine code units, eight characters")
            << QStringLiteral("AB\U0001F600DEFGH") << QStringLiteral("AB\U0001F600D EFGH");
    }

    void formatsEightCharactersInTwoGroups()
    {
        QFETCH(QString, code);
        QFETCH(QString, shown);
        QCOMPARE(formatPairingCode(code), shown);
    }

    void linkCarriesTheCodeAsReceived()
    {
        const QString link = pairingLink(QStringLiteral("ABCDEFGH"));
        QCOMPARE(link, QStringLiteral("quorvel://pair/ABCDEFGH"));
        // The QR code must carry the ungrouped code: the space is for reading only.
        QCOMPARE(decodeQrCodes(pairingQRImage(link)), QStringList{link});
    }

    void lifetimesThatCannotBePolledHaveExpired_data()
    {
        QTest::addColumn<double>("expiresIn");
        QTest::addColumn<qint64>("expectedMilliseconds");
        QTest::newRow("ten minutes") << 600.0 << qint64(600'000);
        QTest::newRow("fraction") << 1.5 << qint64(1'500);
        QTest::newRow("zero") << 0.0 << qint64(0);
        QTest::newRow("negative") << -5.0 << qint64(0);
        // Every ordered comparison with NaN is false, so a bare "expiresIn <= 0" would let it
        // through.
        QTest::newRow("not a number") << std::numeric_limits<double>::quiet_NaN() << qint64(0);
    }

    void lifetimesThatCannotBePolledHaveExpired()
    {
        QFETCH(double, expiresIn);
        QFETCH(qint64, expectedMilliseconds);
        const auto shownAt = PairingSteps::Clock::now();
        // Both ends use the same shownAt, so the difference is the lifetime itself, however long
        // the test takes. Zero means the code has expired as it appears.
        const auto lifetime = PairingSteps::deadline(shownAt, expiresIn) - shownAt;
        QCOMPARE(std::chrono::duration_cast<std::chrono::milliseconds>(lifetime).count(),
                 expectedMilliseconds);
    }

    void absurdLifetimeStaysInRange()
    {
        const auto shownAt = PairingSteps::Clock::now();
        QVERIFY(PairingSteps::deadline(shownAt, std::numeric_limits<double>::infinity()) == shownAt);
        // 1e300 seconds is more than a 64-bit tick count can hold. The deadline must still lie
        // ahead and not wrap into the past, whereas infinity counts as expired.
        QVERIFY(PairingSteps::deadline(shownAt, 1e300) > shownAt);
    }
};

QTEST_GUILESS_MAIN(TestPairingCode)
#include "TestPairingCode.moc"
