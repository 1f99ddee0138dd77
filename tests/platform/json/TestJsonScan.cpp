/*
 * Feeds byte arrays to JsonScan and to JsonCoding::parse and compares the outcomes. Qt Test pairs
 * each slot with the function of the same name ending in _data: that one fills a table, then the
 * slot runs once per row and takes its columns by name with QFETCH. The first pair holds the scan
 * and the parser to one verdict on validity, the second follows a path of member names to a
 * string, and the third checks which valid documents the parser turns down for their density. The
 * rows share no state, so they can run in any order.
 */
#include "platform/json/JsonCoding.h"
#include "platform/json/JsonScan.h"

#include <QTest>

class TestJsonScan : public QObject {
    Q_OBJECT
private slots:
    // The scan and Qt's parser agree on what is JSON; the scan never builds what it reads.
    void acceptsExactlyOneJsonValue_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("valid");
        QTest::newRow("object")
            << QByteArray(" {\"a\": [1, -2.5e+3, true, false, null, \"x\\\"\\u00e9\"], \"b\": {}} ") << true;
        QTest::newRow("bare scalar") << QByteArray("\"text\"") << true;
        QTest::newRow("zero") << QByteArray("0") << true;
        QTest::newRow("empty") << QByteArray("  ") << false;
        QTest::newRow("two values") << QByteArray("1 2") << false;
        QTest::newRow("trailing comma") << QByteArray("[1,]") << false;
        QTest::newRow("member without value") << QByteArray("{\"a\":}") << false;
        QTest::newRow("unterminated string") << QByteArray("{\"a\":\"xyz") << false;
        // Here \n is a real line feed byte inside the JSON string, while the next row holds a
        // backslash followed by x.
        QTest::newRow("control character in a string") << QByteArray("[\"a\nb\"]") << false;
        QTest::newRow("bad escape") << QByteArray("[\"\\x\"]") << false;
        QTest::newRow("leading zero") << QByteArray("[01]") << false;
        QTest::newRow("mismatched brackets") << QByteArray("[}") << false;
        QTest::newRow("unclosed array of empty arrays") << QByteArray("[[],[],[]") << false;
        QTest::newRow("nested past the limit") << QByteArray(JsonScan::kMaxDepth + 1, '[') << false;
    }

    void acceptsExactlyOneJsonValue()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, valid);
        QCOMPARE(JsonScan::shape(bytes).has_value(), valid);
        // A refusal arrives as an exception, so it is turned into a flag that can be compared with
        // the same column as the scan's answer.
        bool parsed = true;
        try {
            JsonCoding::parse(bytes);
        } catch (const JsonDecodingError&) {
            parsed = false;
        }
        QCOMPARE(parsed, valid);
    }

    void readsOneStringMember_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("found"); // "-": nothing
        // An "error" member also sits inside the array under "x"; it is not on the path from the
        // root, so "no" must not be found.
        QTest::newRow("nested member")
            << QByteArray("{\"x\":[{\"error\":\"no\"}],\"error\":{\"type\":\"t\",\"message\":\"m\"}}") << "m";
        // The expected text is exactly 8 UTF-16 units: a, line feed, b, space, two for the emoji,
        // space, é. It just fits the limit of 8 that the test passes.
        QTest::newRow("escapes and a surrogate pair")
            << QByteArray("{\"error\":{\"message\":\"a\\nb \\ud83d\\ude00 \\u00e9\"}}")
            << QString::fromUtf8("a\nb 😀 é");
        QTest::newRow("last of a repeated name")
            << QByteArray("{\"error\":{\"message\":\"1\",\"message\":\"2\"}}") << "2";
        QTest::newRow("not a string") << QByteArray("{\"error\":{\"message\":3}}") << "-";
        QTest::newRow("under an array, not an object")
            << QByteArray("{\"error\":[{\"message\":\"m\"}]}") << "-";
        // The member is complete before the stray comma, yet nothing may be returned: the whole
        // input has to be valid, not just the part up to the match.
        QTest::newRow("valid part of invalid data") << QByteArray("{\"error\":{\"message\":\"m\"}},") << "-";
        QTest::newRow("cut to the characters asked for")
            << QByteArray("{\"error\":{\"message\":\"") + QByteArray(100000, 'z') + "\"}}" << QString(8, 'z');
    }

    void readsOneStringMember()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, found);
        const std::optional<QString> text = JsonScan::string(bytes, {u"error", u"message"}, 8);
        // An absent result becomes "-", so no row can expect that text as a found string.
        QCOMPARE(text.value_or(QStringLiteral("-")), found);
    }

    // A reply of megabytes of tiny values would build a tree dozens of times its size; it is refused
    // before any is built. Replies of text, however long, are read.
    void parseRefusesDataWhoseTreeWouldDwarfIt_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("read");
        QByteArray emptyArrays = "[";
        QByteArray smallNumbers = "[";
        for (int i = 0; i < 200000; ++i) {
            emptyArrays += "[],";
            smallNumbers += "1,";
        }
        // The last comma becomes the closing bracket, which makes both arrays valid JSON. Their
        // refusal therefore comes from the number of values for their size: 200000 values in
        // 600001 bytes and in 400001 bytes.
        emptyArrays.back() = ']';
        smallNumbers.back() = ']';
        QTest::newRow("empty arrays") << emptyArrays << false;
        QTest::newRow("small numbers") << smallNumbers << false;
        QTest::newRow("a long text") << QByteArray("{\"text\":\"") + QByteArray(1 << 20, 't') + "\"}" << true;
        // Each record takes 60 bytes for one object and two strings, about 1.2 MB in total. It is
        // larger than the refused arrays but less dense, so size alone must not decide.
        QByteArray records = "{\"items\":[";
        for (int i = 0; i < 20000; ++i)
            records += "{\"id\":\"8F1C6A52-3C0B-4C43-9F3E-2D1B8C1E5A70\",\"owner\":\"YOU\"},";
        records.back() = ']';
        records += '}';
        QTest::newRow("many small records") << records << true;
        // Six values in 16 bytes are as dense as the refused arrays, but the tree stays tiny, so
        // density alone must not decide either.
        QTest::newRow("a small dense document") << QByteArray("[1,2,3,[],[],{}]") << true;
    }

    void parseRefusesDataWhoseTreeWouldDwarfIt()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, read);
        bool parsed = true;
        try {
            JsonCoding::parse(bytes);
        } catch (const JsonDecodingError& error) {
            parsed = false;
            // The kind is checked as well, so that a refusal of another kind does not pass for
            // this one.
            QCOMPARE(error.kind(), JsonDecodingError::Kind::DataCorrupted);
        }
        QCOMPARE(parsed, read);
    }
};

QTEST_GUILESS_MAIN(TestJsonScan)
#include "TestJsonScan.moc"
