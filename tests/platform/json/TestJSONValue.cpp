/*
 * Tests the JSON value type from both ends: text decoded into values, values and schema builders
 * encoded into bytes, and equality with hashing between values. Most cases are table rows, each
 * run by the slot that shares its _data slot's name. Decoding tests rely on the type's own ==, so
 * the equality tests support their results. Schema tests compare encoded bytes instead, which also
 * fixes the order of keys. Bad input must throw: JsonDecodingError for text that is not one JSON
 * value, JsonEncodingError for numbers JSON cannot express.
 */
#include "platform/json/JSONValue.h"
#include "platform/json/JsonCoding.h"
#include "tests/support/TestSupport.h"

#include <QTest>
#include <cmath>
#include <limits>

using Object = JSONValue::Object;
using Array = JSONValue::Array;

namespace {

// Reads the literal as UTF-8 and keeps the expected values in the tables short.
JSONValue str(const char* text)
{
    return JSONValue::string(QString::fromUtf8(text));
}

} // namespace

class TestJSONValue : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { enterTestMode(); }

    void decodesByOrderedAttempts_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::addColumn<JSONValue>("expected");
        QTest::newRow("true is a truth value") << QByteArray("true") << JSONValue::boolean(true);
        // 0 and 1 must not turn into truth values. This and the next row guard the order in which
        // the decoder tries its types.
        QTest::newRow("0 is a number, not false") << QByteArray("0") << JSONValue::number(0);
        QTest::newRow("1 is the number 1.0") << QByteArray("1") << JSONValue::number(1.0);
        // 9007199254740993 is 2^53 + 1, which a double cannot hold. It lies halfway between two
        // doubles and rounds to the even one, 9007199254740992.
        QTest::newRow("big integer stays a double")
            << QByteArray("9007199254740993") << JSONValue::number(9007199254740992.0);
        QTest::newRow("string holding a digit") << QByteArray("\"1\"") << str("1");
        // The spaces on both sides show that whitespace around a value is accepted.
        QTest::newRow("null") << QByteArray(" null ") << JSONValue::null();
        QTest::newRow("mixed array") << QByteArray(R"([2.5,"a",null])")
                                     << JSONValue::array(
                                            {JSONValue::number(2.5), str("a"), JSONValue::null()});
        QTest::newRow("nested objects")
            << QByteArray(R"({"a":{"b":false,"c":[]},"é":"ü"})")
            << JSONValue::object(
                   {{"a", JSONValue::object({{"b", JSONValue::boolean(false)}, {"c", JSONValue::array({})}})},
                    {QStringLiteral("é"), JSONValue::string(QStringLiteral("ü"))}});
    }

    void decodesByOrderedAttempts()
    {
        QFETCH(QByteArray, json);
        QFETCH(JSONValue, expected);
        const JSONValue decoded = JSONValue::decode(json);
        // Comparing the kinds first gives a clearer failure when a value came back as the wrong
        // type. The == below then covers the contents.
        QCOMPARE(decoded.kind(), expected.kind());
        QVERIFY(decoded == expected);
    }

    void rejectsWhatIsNotOneJsonValue_data()
    {
        QTest::addColumn<QByteArray>("json");
        QTest::newRow("empty") << QByteArray();
        // Put between brackets, this text becomes the valid array [1,2]. A decoder that wraps its
        // input to accept scalars must therefore also check that it found one element.
        QTest::newRow("two values") << QByteArray("1,2");
        QTest::newRow("unclosed object") << QByteArray("{\"a\":1");
        QTest::newRow("NaN literal") << QByteArray("NaN");
        // Between brackets this reads [1],[2], where the input's own bracket closes the added one.
        // It must be rejected as a whole, not read as far as the first array.
        QTest::newRow("bracket smuggling") << QByteArray("1],[2");
        QTest::newRow("plain text") << QByteArray("Bad gateway");
    }

    void rejectsWhatIsNotOneJsonValue()
    {
        QFETCH(QByteArray, json);
        try {
            JSONValue::decode(json);
            // QFAIL records the failure and returns from the slot. It is reached when decode
            // accepts the text, so each row needs the exception to pass.
            QFAIL("decoded");
        } catch (const JsonDecodingError& error) {
            QCOMPARE(error.kind(), JsonDecodingError::Kind::DataCorrupted);
        }
    }

    void schemaBuildersWriteExactBytes_data()
    {
        QTest::addColumn<JSONValue>("schema");
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("plain string") << JSONValue::stringSchema() << QByteArray(R"({"type":"string"})");
        // An empty list is not the same as no list: it still writes "enum":[], while the row
        // above, given no list, writes no enum key. A missing description is left out as well.
        QTest::newRow("empty allowed list") << JSONValue::stringSchema(std::nullopt, QStringList{})
                                            << QByteArray(R"({"enum":[],"type":"string"})");
        QTest::newRow("description and allowed values keep their order")
            << JSONValue::stringSchema(QStringLiteral("Who"), QStringList{"YOU", "ASSIST", "CLAUDE"})
            << QByteArray(R"({"description":"Who","enum":["YOU","ASSIST","CLAUDE"],"type":"string"})");
        // With no properties, "properties" and "required" are still written, as an empty object
        // and an empty array.
        QTest::newRow("object without properties")
            << JSONValue::objectSchema({})
            << QByteArray(R"({"additionalProperties":false,"properties":{},"required":[],"type":"object"})");
        // The properties go in as summary, id, items, Zeta and come out sorted, both as keys and
        // in "required". Zeta leads because capital Z (0x5A) comes before small i (0x69). Each
        // property given is listed as required.
        QTest::newRow("required sorted, capitals first")
            << JSONValue::objectSchema({{"summary", JSONValue::stringSchema()},
                                        {"id", JSONValue::stringSchema()},
                                        {"items", JSONValue::stringSchema()},
                                        {"Zeta", JSONValue::stringSchema()}},
                                       QStringLiteral("A thing"))
            << QByteArray(
                   R"({"additionalProperties":false,"description":"A thing","properties":{"Zeta":{"type":"string"},)"
                   R"("id":{"type":"string"},"items":{"type":"string"},"summary":{"type":"string"}},)"
                   R"("required":["Zeta","id","items","summary"],"type":"object"})");
        // The inner object keeps its own additionalProperties and required keys when it becomes
        // the array's "items".
        QTest::newRow("array nests an object schema unchanged")
            << JSONValue::arraySchema(JSONValue::objectSchema({{"a", JSONValue::stringSchema()}}),
                                      QStringLiteral("List"))
            << QByteArray(R"({"description":"List","items":{"additionalProperties":false,"properties":{"a":)"
                          R"({"type":"string"}},"required":["a"],"type":"object"},"type":"array"})");
    }

    void schemaBuildersWriteExactBytes()
    {
        QFETCH(JSONValue, schema);
        QFETCH(QByteArray, bytes);
        // A byte comparison catches changes that == on values would miss, such as another key
        // order or added spaces.
        QCOMPARE(schema.encode(), bytes);
    }

    void requiredFollowsCodePointOrder()
    {
        // U+FB01 sorts before U+1F600 by code point, after it by UTF-16 unit.
        const QString ligature = QString(QChar(0xFB01));
        // In UTF-16 this character is the pair D83D DE00. Since 0xD83D is below 0xFB01, plain
        // QString comparison would put the emoji first.
        const QString emoji = QString::fromUcs4(U"\U0001F600");
        // The emoji is passed first, so a result that merely kept the order of the arguments would
        // fail too.
        const JSONValue schema = JSONValue::objectSchema(
            {{emoji, JSONValue::stringSchema()}, {ligature, JSONValue::stringSchema()}});
        QVERIFY(schema["required"] ==
                JSONValue::array({JSONValue::string(ligature), JSONValue::string(emoji)}));
    }

    void equalityAndHashing_data()
    {
        QTest::addColumn<JSONValue>("a");
        QTest::addColumn<JSONValue>("b");
        QTest::addColumn<bool>("equal");
        const double nan = std::numeric_limits<double>::quiet_NaN();
        // Two objects with the same members, inserted in opposite order, for the first row.
        Object forwards;
        forwards.insert("x", JSONValue::number(1));
        forwards.insert("y", str("2"));
        Object backwards;
        backwards.insert("y", str("2"));
        backwards.insert("x", JSONValue::number(1));
        QTest::newRow("members in another order")
            << JSONValue::object(forwards) << JSONValue::object(backwards) << true;
        // The two zeros compare equal as doubles but differ in their sign bit. Since equal values
        // must hash alike, the hash cannot be taken from the raw bits.
        QTest::newRow("negative zero") << JSONValue::number(-0.0) << JSONValue::number(0.0) << true;
        QTest::newRow("NaN never equals itself") << JSONValue::number(nan) << JSONValue::number(nan) << false;
        // A default-constructed JSONValue is null.
        QTest::newRow("null equals null") << JSONValue::null() << JSONValue() << true;
        QTest::newRow("number is not text") << JSONValue::number(1) << str("1") << false;
        QTest::newRow("true is not 1") << JSONValue::boolean(true) << JSONValue::number(1) << false;
        QTest::newRow("null is not false") << JSONValue::null() << JSONValue::boolean(false) << false;
        QTest::newRow("array order matters")
            << JSONValue::array({str("a"), str("b")}) << JSONValue::array({str("b"), str("a")}) << false;
        QTest::newRow("extra member")
            << JSONValue::object({{"x", JSONValue::null()}}) << JSONValue::object({}) << false;
    }

    void equalityAndHashing()
    {
        QFETCH(JSONValue, a);
        QFETCH(JSONValue, b);
        QFETCH(bool, equal);
        // Both directions are compared, so an == that looks at one side's members alone would fail
        // on the "extra member" row.
        QCOMPARE(a == b, equal);
        QCOMPARE(b == a, equal);
        // Equal values must share a hash under the same seed, or lookups in a QHash would miss
        // them. Unequal values may collide, so nothing is asked of them.
        if (equal)
            QCOMPARE(qHash(a, 7), qHash(b, 7));
    }

    void encodingThenDecodingGivesAnEqualValue()
    {
        // Chosen for what is easily lost in text: characters that need escapes, one outside the
        // 16-bit range, an empty key and nested objects. 0.1 has no exact binary form, so it must
        // be written with enough digits to read back as the same double.
        const JSONValue value = JSONValue::object({
            {"text", JSONValue::string(QStringLiteral("quote \" backslash \\ newline \n tab \t ’ 😀"))},
            {"numbers", JSONValue::array({JSONValue::number(0.1), JSONValue::number(-3),
                                          JSONValue::number(1e300), JSONValue::number(123456789.125)})},
            {"flags",
             JSONValue::array({JSONValue::boolean(true), JSONValue::boolean(false), JSONValue::null()})},
            {"nested", JSONValue::object({{"deeper", JSONValue::object({{"", str("empty key")}})}})},
        });
        QVERIFY(JSONValue::decode(value.encode()) == value);
        // A bare string at the top level must survive too, not just objects and arrays.
        QVERIFY(JSONValue::decode(str("scalar").encode()) == str("scalar"));
    }

    void numbersThatAreNotFiniteFailToEncode_data()
    {
        QTest::addColumn<JSONValue>("value");
        const double nan = std::numeric_limits<double>::quiet_NaN();
        const double infinity = std::numeric_limits<double>::infinity();
        QTest::newRow("NaN") << JSONValue::number(nan);
        // Here and in the next row the bad number sits inside a container, so a check of the
        // outermost value alone would miss it.
        QTest::newRow("infinity inside an array") << JSONValue::array({JSONValue::number(-infinity)});
        QTest::newRow("NaN deep in a schema")
            << JSONValue::objectSchema({{"n", JSONValue::object({{"minimum", JSONValue::number(nan)}})}});
    }

    void numbersThatAreNotFiniteFailToEncode()
    {
        QFETCH(JSONValue, value);
        // JSON has no notation for NaN or infinity. encode has to throw rather than write null or
        // invalid text in their place.
        QVERIFY_THROWS_EXCEPTION(JsonEncodingError, value.encode());
    }
};

// Runs the tests with a QCoreApplication, so no display is needed. The .moc include below is
// required because the Q_OBJECT class is defined in a source file rather than a header.
QTEST_GUILESS_MAIN(TestJSONValue)
#include "TestJSONValue.moc"
