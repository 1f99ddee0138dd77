/*
 * Checks that the model's small value types survive a trip through JSON and that malformed input
 * is refused as a whole. A table row names a type as text and carries raw JSON; reencodeAs picks
 * the matching decoder and encoder, and the result is compared with the input or with a canonical
 * form. Later tests build values directly to cover dates, non-finite numbers, lists, equality and
 * hashing. The fixture constants are shared by many rows, which alter them by key, so an edit to
 * one of them shifts several expectations at once.
 */
#include "model/DayRecordItem.h"
#include "model/DigInQuestion.h"
#include "model/SessionSegment.h"
#include "model/TomorrowItem.h"
#include "model/ValueCoding.h"
#include "model/WordTiming.h"
#include "model/WrapUpCard.h"
#include "tests/support/TestSupport.h"

#include <QJsonDocument>
#include <QTest>
#include <limits>

namespace {

// Stops the whole run on a syntax error, so a typo in a raw string cannot pass for a value that
// was rightly refused. Well-formed JSON that is not an object comes back as an empty object.
QJsonObject object(const QByteArray& json)
{
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(json, &error);
    if (error.error != QJsonParseError::NoError)
        qFatal("bad fixture: %s in %s", qPrintable(error.errorString()), json.constData());
    return document.object();
}

// An empty result means fromJson refused the input, in which case toJson is not reached. Decoding
// and encoding are judged together: a field lost in either direction shows up as a missing key in
// the result.
template <store::JsonValueType T> std::optional<QJsonObject> reencode(const QJsonObject& json)
{
    if (const auto value = T::fromJson(json))
        return value->toJson();
    return std::nullopt;
}

// A QTest column can hold a type's name but not the type itself, so the name is turned into a
// template instance here. A new value type needs an entry in this table before rows can use it.
std::optional<QJsonObject> reencodeAs(const QString& type, const QJsonObject& json)
{
    using Reencode = std::optional<QJsonObject> (*)(const QJsonObject&);
    static const QHash<QString, Reencode> coders{
        {"WordTiming", &reencode<WordTiming>},       {"SessionSegment", &reencode<SessionSegment>},
        {"DigInQuestion", &reencode<DigInQuestion>}, {"TomorrowItem", &reencode<TomorrowItem>},
        {"DayRecordItem", &reencode<DayRecordItem>}, {"WrapUpCard", &reencode<WrapUpCard>},
    };
    // Precondition: type is one of the keys above, spelled exactly so. For another name, value()
    // gives a null function pointer.
    return coders.value(type)(json);
}

// Key order and line breaks in these raw strings have no effect, as the tests compare parsed
// objects and not text.
const QByteArray kSegment = R"({"id":"8f1c2d3e-4b5a-4c6d-8e7f-901a2b3c4d5e","mode":"digIn","start":12.5,
    "text":"went for a run","words":[{"text":"went","start":0,"duration":0.25}]})";
// The prefix is present but empty, so the plain card row also shows that an empty text is written
// back rather than dropped.
const QByteArray kCard =
    R"({"id":"0b7e1f52-3c4d-4e5f-8a9b-0c1d2e3f4a5b","kind":"topProject","label":"Top project",
    "value":42.5,"decimals":1,"prefix":"","suffix":" h","heroText":"Garden","caption":"most time","colorKey":"teal"})";
const QByteArray kItem = R"({"id":"5a6b7c8d-9e0f-4a1b-8c2d-3e4f5a6b7c8d","title":"Call the bank",
    "projectID":"1a2b3c4d-5e6f-4a7b-8c9d-0e1f2a3b4c5d","projectName":"Home","colorKey":"violet",
    "outcome":"carriedOver","carriedOverCount":2})";

// Works on a parsed copy, so calls can be nested and the constants stay as they are. Removing a
// key that is not there changes nothing, so the name must match the fixture's.
QByteArray without(const QByteArray& json, const QString& key)
{
    QJsonObject fields = object(json);
    fields.remove(key);
    return QJsonDocument(fields).toJson(QJsonDocument::Compact);
}

// Replaces the value of a key that exists and adds the key otherwise. QJsonValue::Null stores an
// explicit null, which is a different input from a missing key.
QByteArray with(const QByteArray& json, const QString& key, const QJsonValue& value)
{
    QJsonObject fields = object(json);
    fields.insert(key, value);
    return QJsonDocument(fields).toJson(QJsonDocument::Compact);
}

} // namespace

// QTest runs a slot once for each row of the slot with the same name plus "_data", and once if
// there is none.
class TestValueCoding : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { enterTestMode(); }

    // Each fixture is what the phone stores; a value that decodes must encode back to the same object
    // (or to the given canonical one), so nothing the phone wrote is lost when the desktop rewrites it.
    void handWrittenValues_data()
    {
        QTest::addColumn<QString>("type");
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<bool>("decodes");
        QTest::addColumn<QByteArray>("canonical");

        // Marks rows whose output must equal their input; handWrittenValues() tests for it with
        // isEmpty(). Rows that must not decode carry it too, but there it is not read.
        const QByteArray same;
        QTest::newRow("segment") << "SessionSegment" << kSegment << true << same;
        // The unknown key does not hinder decoding, yet it is not carried along: the expected
        // output has no speaker.
        QTest::newRow("segment, extra key ignored")
            << "SessionSegment" << with(kSegment, "speaker", "me") << true << kSegment;
        QTest::newRow("segment without words")
            << "SessionSegment" << without(kSegment, "words") << false << same;
        QTest::newRow("segment with words not a list")
            << "SessionSegment" << with(kSegment, "words", "none") << false << same;
        // The word has neither start nor duration. The segment is refused rather than kept with
        // that word left out.
        QTest::newRow("segment with a bad word")
            << "SessionSegment" << with(kSegment, "words", QJsonArray{QJsonObject{{"text", "hi"}}}) << false
            << same;
        // Enum texts match by case: "digIn" decodes and "DigIn" does not.
        QTest::newRow("segment with capitalised mode")
            << "SessionSegment" << with(kSegment, "mode", "DigIn") << false << same;
        QTest::newRow("segment with a bad id")
            << "SessionSegment" << with(kSegment, "id", "not-a-uuid") << false << same;
        // Quoted numbers are not converted, even where the text would parse.
        QTest::newRow("segment with start as text")
            << "SessionSegment" << with(kSegment, "start", "12.5") << false << same;
        QTest::newRow("segment with null text")
            << "SessionSegment" << with(kSegment, "text", QJsonValue::Null) << false << same;

        QTest::newRow("word timing") << "WordTiming"
                                     << QByteArray(R"({"text":"run","start":1,"duration":0.5})") << true
                                     << same;

        QTest::newRow("question")
            << "DigInQuestion"
            << QByteArray(R"({"id":"c0ffee00-1234-4abc-8def-0123456789ab","question":"Why then?",
                "why":"It came up twice","askedAt":1709626530125,"round":2})")
            << true << same;
        // Upper-case hex digits are accepted and come back in lower case, hence the explicit
        // canonical form. The empty why also shows that an empty text counts as present.
        QTest::newRow("question with an upper-case id")
            << "DigInQuestion"
            << QByteArray(R"({"id":"C0FFEE00-1234-4ABC-8DEF-0123456789AB","question":"Why then?",
                "why":"","askedAt":1709626530125,"round":2})")
            << true << QByteArray(R"({"id":"c0ffee00-1234-4abc-8def-0123456789ab","question":"Why then?",
                "why":"","askedAt":1709626530125,"round":2})");
        // Refused rather than rounded to 2 or 3.
        QTest::newRow("question with a fractional round")
            << "DigInQuestion"
            << QByteArray(R"({"id":"c0ffee00-1234-4abc-8def-0123456789ab","question":"q","why":"w",
                "askedAt":1709626530125,"round":2.5})")
            << false << same;
        // The text names the same instant that the rows above store as 1709626530125 milliseconds,
        // but dates are read from numbers alone.
        QTest::newRow("question dated as text")
            << "DigInQuestion"
            << QByteArray(R"({"id":"c0ffee00-1234-4abc-8def-0123456789ab","question":"q","why":"w",
                "askedAt":"2024-03-05T08:15:30.125Z","round":1})")
            << false << same;
        // QDateTime resolves to one millisecond, so the extra half could not be written back.
        QTest::newRow("question dated with a fraction of a millisecond")
            << "DigInQuestion"
            << QByteArray(R"({"id":"c0ffee00-1234-4abc-8def-0123456789ab","question":"q","why":"w",
                "askedAt":1709626530125.5,"round":1})")
            << false << same;

        QTest::newRow("tomorrow item")
            << "TomorrowItem"
            << QByteArray(R"({"id":"a1b2c3d4-e5f6-4a7b-8c9d-0e1f2a3b4c5d","text":"Swim","isDone":true})")
            << true << same;
        QTest::newRow("tomorrow item with isDone as number")
            << "TomorrowItem"
            << QByteArray(R"({"id":"a1b2c3d4-e5f6-4a7b-8c9d-0e1f2a3b4c5d","text":"Swim","isDone":1})")
            << false << same;

        // Serves twice: as an input of its own and as the canonical form of the row with nulls.
        const QByteArray bareItem = without(without(without(kItem, "projectID"), "projectName"), "colorKey");
        QTest::newRow("day item") << "DayRecordItem" << kItem << true << same;
        QTest::newRow("day item without optionals") << "DayRecordItem" << bareItem << true << same;
        // On reading, null and absent both mean no value; on writing, the key is left out, so the
        // two nulls disappear.
        QTest::newRow("day item with null optionals")
            << "DayRecordItem"
            << with(with(bareItem, "projectName", QJsonValue::Null), "colorKey", QJsonValue::Null) << true
            << bareItem;
        QTest::newRow("day item with capitalised outcome")
            << "DayRecordItem" << with(kItem, "outcome", "Done") << false << same;
        QTest::newRow("day item without id") << "DayRecordItem" << without(kItem, "id") << false << same;
        QTest::newRow("day item without count")
            << "DayRecordItem" << without(kItem, "carriedOverCount") << false << same;
        // Optional does not mean lenient: a projectID that is present but malformed fails the item
        // instead of being read as no project.
        QTest::newRow("day item with a bad project id")
            << "DayRecordItem" << with(kItem, "projectID", "home") << false << same;
        QTest::newRow("day item with a numeric colour")
            << "DayRecordItem" << with(kItem, "colorKey", 3) << false << same;

        QTest::newRow("card") << "WrapUpCard" << kCard << true << same;
        QTest::newRow("card with null value")
            << "WrapUpCard" << with(kCard, "value", QJsonValue::Null) << true << without(kCard, "value");
        QTest::newRow("card with unknown kind")
            << "WrapUpCard" << with(kCard, "kind", "chart") << false << same;
        // Unlike value, which may be null, caption is required.
        QTest::newRow("card without caption") << "WrapUpCard" << without(kCard, "caption") << false << same;
        QTest::newRow("card with a text value")
            << "WrapUpCard" << with(kCard, "value", "42") << false << same;
    }

    void handWrittenValues()
    {
        QFETCH(QString, type);
        QFETCH(QByteArray, json);
        QFETCH(bool, decodes);
        QFETCH(QByteArray, canonical);

        // object() parses the text first, so even a row that must be refused has to hold
        // well-formed JSON.
        const auto encoded = reencodeAs(type, object(json));
        // QCOMPARE leaves the function on a mismatch, so *encoded below is read only when it holds
        // a value.
        QCOMPARE(encoded.has_value(), decodes);
        if (decodes)
            QCOMPARE(*encoded, object(canonical.isEmpty() ? json : canonical));
    }

    // A round trip would not notice two fields swapped in both directions, so this test reads the
    // members themselves.
    void decodedFieldsHoldTheStoredValues()
    {
        const auto decodedItem = DayRecordItem::fromJson(object(kItem));
        QVERIFY(decodedItem);
        const DayRecordItem& item = *decodedItem;
        QCOMPARE(item.id, QUuid::fromString(QStringLiteral("5a6b7c8d-9e0f-4a1b-8c2d-3e4f5a6b7c8d")));
        QCOMPARE(item.projectID, QUuid::fromString(QStringLiteral("1a2b3c4d-5e6f-4a7b-8c9d-0e1f2a3b4c5d")));
        QCOMPARE(item.colorKey, std::optional<QString>("violet"));
        QCOMPARE(item.outcome, DayOutcome::CarriedOver);
        QCOMPARE(item.carriedOverCount, 2);

        // With value nulled, the card shows an empty optional beside a filled one, heroText.
        const auto decodedCard = WrapUpCard::fromJson(object(with(kCard, "value", QJsonValue::Null)));
        QVERIFY(decodedCard);
        const WrapUpCard& card = *decodedCard;
        QCOMPARE(card.kind, WrapUpCard::Kind::TopProject);
        QCOMPARE(card.value, std::nullopt);
        QCOMPARE(card.heroText, std::optional<QString>("Garden"));
    }

    void datesComeBackToTheMillisecond()
    {
        // The last millisecond of a year: losing the 999 changes the instant, and rounding it up
        // would even change the year.
        const QDateTime asked = QDateTime(QDate(2023, 12, 31), QTime(23, 59, 59, 999), Qt::LocalTime);
        const DigInQuestion question{.question = "q", .why = "w", .askedAt = asked, .round = 1};
        // Goes through JSON text and not just a QJsonObject, so the way the large number is
        // printed and parsed is tested as well.
        const QByteArray stored = QJsonDocument(question.toJson()).toJson(QJsonDocument::Compact);
        const auto decoded = DigInQuestion::fromJson(QJsonDocument::fromJson(stored).object());
        QVERIFY(decoded);
        QCOMPARE(decoded->askedAt.toMSecsSinceEpoch(), asked.toMSecsSinceEpoch());
        QCOMPARE(*decoded, question);

        // A question with no date still stores something readable: the store's distant past.
        const auto undated = DigInQuestion::fromJson(DigInQuestion{.question = "q", .round = 1}.toJson());
        QVERIFY(undated);
        QCOMPARE(undated->askedAt, QDateTime(QDate(1, 1, 1), QTime(0, 0), Qt::UTC));
    }

    // JSON has no NaN or infinity, and Qt writes such doubles as null. A required number has to
    // come back as 0 so that the segment still decodes, while an optional one has to be left out.
    void nonFiniteNumbersStayReadable()
    {
        const double nan = std::numeric_limits<double>::quiet_NaN();
        // NaN sits in a start and infinity in a duration, so two words cover both kinds and both
        // fields.
        const QList<WordTiming> words{{"a", nan, 0.5}, {"b", 1, std::numeric_limits<double>::infinity()}};
        const SessionSegment segment{.text = "a b", .words = words};
        const QByteArray stored = QJsonDocument(segment.toJson()).toJson();

        const auto decoded = SessionSegment::fromJson(QJsonDocument::fromJson(stored).object());
        QVERIFY(decoded);
        QCOMPARE(decoded->words.size(), 2);
        QCOMPARE(decoded->words.at(0).start, 0.0);
        QCOMPARE(decoded->words.at(1).duration, 0.0);

        const WrapUpCard card{.label = "l", .value = nan, .caption = "c"};
        // Checked on the encoded object, because after decoding a null and a missing key would
        // look the same.
        QVERIFY(!card.toJson().contains("value"));
    }

    void oneBadElementFailsTheWholeList_data()
    {
        // A QJsonValue column lets a row put a string or a null where an object belongs.
        QTest::addColumn<QJsonValue>("second");
        QTest::addColumn<bool>("decodes");

        const QJsonObject good = object(kSegment);
        // Each variant differs from the good segment in one key, so nothing else can be the cause
        // of a refusal.
        QJsonObject noWords = good;
        noWords.remove("words");
        QJsonObject badMode = good;
        badMode.insert("mode", "talk");

        QTest::newRow("all good") << QJsonValue(good) << true;
        QTest::newRow("second lacks words") << QJsonValue(noWords) << false;
        QTest::newRow("second has a bad mode") << QJsonValue(badMode) << false;
        QTest::newRow("second is not an object") << QJsonValue("segment") << false;
        QTest::newRow("second is null") << QJsonValue(QJsonValue::Null) << false;
    }

    void oneBadElementFailsTheWholeList()
    {
        QFETCH(QJsonValue, second);
        QFETCH(bool, decodes);

        const QJsonObject good = object(kSegment);
        // The varied element stands between two good ones, so a decoder that skipped it would
        // return 2 segments, and one that stopped at it would return 1, instead of none at all.
        const QJsonArray stored{good, second, good};
        const auto segments = decodeList<SessionSegment>(stored);
        QCOMPARE(segments.has_value(), decodes);
        if (decodes) {
            QCOMPARE(segments->size(), 3);
            // Array comparison covers order as well. The three segments share one id, which list
            // coding accepts.
            QCOMPARE(encodeList(*segments), stored);
        }
        // The same array wrapped in a QJsonValue, as a member of a parent object would arrive,
        // must give the same answer.
        QCOMPARE(decodeList<SessionSegment>(QJsonValue(stored)).has_value(), decodes);
    }

    void listCodingKeepsOrderAndEmptiness()
    {
        // An empty array is a valid list without items; nullopt is kept for failure.
        QCOMPARE(decodeList<TomorrowItem>(QJsonArray()),
                 std::optional<QList<TomorrowItem>>(QList<TomorrowItem>()));
        // A JSON string that looks like an array is still a string and is not parsed.
        QCOMPARE(decodeList<TomorrowItem>(QJsonValue("[]")), std::nullopt);

        const QList<TomorrowItem> items{{.text = "first"}, {.text = "second", .isDone = true}};
        QCOMPARE(decodeList<TomorrowItem>(encodeList(items)), items);
    }

    void equalityAndHashCoverEveryField()
    {
        const TomorrowItem open{.text = "Swim"};
        // The copy keeps the generated id. Two items built separately would differ by id already
        // and prove nothing about isDone.
        TomorrowItem done = open;
        done.isDone = true;
        QVERIFY(open != done);
        // Unequal values may share a hash in principle; over the range of size_t the chance is
        // negligible.
        QVERIFY(qHash(open) != qHash(done));
        QCOMPARE(qHash(open), qHash(TomorrowItem(open)));

        // Made without an id, each value gets its own.
        QVERIFY(TomorrowItem{}.id != TomorrowItem{}.id);
        QVERIFY(!SessionSegment{}.id.isNull());

        const auto item = DayRecordItem::fromJson(object(kItem));
        QVERIFY(item);
        DayRecordItem unnamed = *item;
        // Turns "Home" into no value, so the pair differs in whether an optional is filled, not in
        // its text.
        unnamed.projectName.reset();
        QVERIFY(*item != unnamed);
        QVERIFY(qHash(*item) != qHash(unnamed));
    }
};

// Runs under a QCoreApplication, without a GUI. The .moc include below is needed because the
// Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestValueCoding)
#include "TestValueCoding.moc"
