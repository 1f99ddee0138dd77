/*
 * Checks the user-facing text and the equality of ClaudeError values. A data table pairs each
 * expected sentence with an index, and the test body builds one error per index and compares both
 * of its text accessors with that sentence. A separate test covers operator==, which must tell
 * apart both kinds and payloads.
 */
#include "assistant/ClaudeError.h"
#include "tests/support/TestSupport.h"

#include <QTest>

// The sentences the ask, dig-in and build-out sheets show as they stand.
class TestClaudeError : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { enterTestMode(); }

    void sentences_data()
    {
        // An index into the errors array in sentences(), so rows and array entries must stay in
        // step: row 4 expects the text of errors[4], the network error.
        QTest::addColumn<int>("which");
        QTest::addColumn<QString>("sentence");
        const auto row = [](const char* name, int which, const char16_t* sentence) {
            QTest::newRow(name) << which << QString::fromUtf16(sentence);
        };
        row("limit reached hides the day", 0,
            u"You’ve used this month’s allowance. It’ll be written up when it resets.");
        row("401 is about the key", 1, u"Your Claude API key wasn’t accepted. Check it in Settings.");
        // The %1 comes from the server's message and must come through literally, not be filled in
        // as a QString::arg placeholder.
        row("other status with message", 2, u"Claude returned an error (529): Overloaded %1");
        row("decoding keeps the decoder's words out", 3,
            u"Claude’s reply couldn’t be read: it isn’t in the expected form.");
        row("network", 4, u"Couldn’t reach Claude: The request timed out.");
        row("signed out", 5, u"This computer was signed out. Pair it with your iPhone again to continue.");
        row("paused", 6, u"Your account is paused. Message Varno to turn it back on.");
        row("refused", 7, u"Claude declined this request.");
        row("truncated", 8, u"Claude’s reply was cut short.");
        row("empty", 9, u"Claude sent an empty reply.");
        row("too large", 10, u"Claude’s reply was too large to read.");
        // The line break becomes one space, while U+202E and the bell character leave no trace,
        // giving "a bc ". Those 5 characters, 294 x's and the ellipsis make 300, so the limit
        // counts the ellipsis but not the prefix.
        QTest::newRow("message cleaned and cut")
            << 11
            << QString::fromUtf16(u"Claude returned an error (500): a bc ") + QString(294, u'x') +
                   QChar(0x2026);
    }

    void sentences()
    {
        QFETCH(int, which);
        QFETCH(QString, sentence);
        const ClaudeError errors[] = {
            ClaudeError::limitReached(QStringLiteral("2026-02-15")),
            ClaudeError::http(401, QStringLiteral("invalid x-api-key")),
            ClaudeError::http(529, QStringLiteral("Overloaded %1")),
            ClaudeError::decoding(QStringLiteral("keyNotFound at content")),
            ClaudeError::network(QStringLiteral("The request timed out.")),
            ClaudeError::signedOut(),
            ClaudeError::paused(),
            ClaudeError::refused(),
            ClaudeError::truncated(),
            ClaudeError::emptyResponse(),
            ClaudeError::tooLarge(),
            ClaudeError::http(500, QStringLiteral("a\r\nb\u202Ec\u0007 ") + QString(1 << 20, u'x')),
        };
        QCOMPARE(errors[which].description(), sentence);
        // The sentences hold curly apostrophes, so what() has to return UTF-8 for this round trip
        // to match.
        QCOMPARE(QString::fromUtf8(errors[which].what()), sentence);
    }

    void equalityComparesEveryPayload()
    {
        QVERIFY(ClaudeError::http(500, QStringLiteral("a")) == ClaudeError::http(500, QStringLiteral("a")));
        QVERIFY(
            !(ClaudeError::http(500, QStringLiteral("a")) == ClaudeError::http(502, QStringLiteral("a"))));
        QVERIFY(
            !(ClaudeError::http(500, QStringLiteral("a")) == ClaudeError::http(500, QStringLiteral("b"))));
        QVERIFY(!(ClaudeError::limitReached(QStringLiteral("x")) ==
                  ClaudeError::limitReached(QStringLiteral("y"))));
        // Same payload, different kind: comparing the text alone would wrongly make these equal.
        QVERIFY(!(ClaudeError::network(QStringLiteral("x")) == ClaudeError::decoding(QStringLiteral("x"))));
    }
};

// Runs on QCoreApplication, so no display is needed. The .moc include below is required because
// the Q_OBJECT class is defined in a .cpp.
QTEST_GUILESS_MAIN(TestClaudeError)
#include "TestClaudeError.moc"
