/*
 * Writes journal records, reopens the store and checks that they come back as they were before the
 * save. The first test walks the V7 schema instead of naming properties, so a new attribute or
 * to-one link is picked up from there, though a new value list also needs a sample in
 * sampleValues. While filling the store it keeps a Written note for each record under test, then
 * walks the same schema again to compare. The second test goes through typed setters and getters,
 * which the first one bypasses.
 */
#include "model/JournalRecords.h"
#include "model/ValueCoding.h"
#include "tests/model/JournalStoreFixture.h"
#include "tests/support/TestSupport.h"

#include <QTest>

using store::AttributeType;
using store::PropertyDescription;
using store::PropertyKind;

namespace {

QDateTime at(qint64 msecs)
{
    return QDateTime::fromMSecsSinceEpoch(msecs, Qt::UTC);
}

QUuid uuid(int n)
{
    return QUuid(QStringLiteral("{0b7e1f52-3c4d-4e5f-8a9b-%1}").arg(n, 12, 10, QLatin1Char('0')));
}

// Values of every value type stored in a record, with every field away from its default, so a field
// lost on the way shows.
QJsonArray sampleValues(const QString& property)
{
    if (property == QLatin1String("Session.segments")) {
        return encodeList(QList<SessionSegment>{
            {uuid(1),
             SegmentMode::DigIn,
             12.5,
             "went for a run",
             {{"went", 0.25, 0.5}, {"for", 0.75, 0.125}}},
            {uuid(2), SegmentMode::Think, 0, "and then", {}},
        });
    }
    if (property == QLatin1String("Session.digInQuestions"))
        return encodeList(QList<DigInQuestion>{{uuid(3), "Why?", "Because", at(1700000000001), 2}});
    if (property == QLatin1String("Entry.tomorrowsThree"))
        return encodeList(QList<TomorrowItem>{{uuid(4), "Call Mo", true}, {uuid(5), "Bake", false}});
    if (property == QLatin1String("DayRecord.items")) {
        return encodeList(QList<DayRecordItem>{{uuid(6), "Fix the gate", uuid(7), QString("Garden"),
                                                QString("teal"), DayOutcome::CarriedOver, 3}});
    }
    if (property == QLatin1String("WrapUp.cards")) {
        return encodeList(QList<WrapUpCard>{
            {uuid(8), WrapUpCard::Kind::TopProject, "Top project", 42.5, 1, "£", " h", QString("Garden"),
             "most time", QString("lime")},
            {uuid(9), WrapUpCard::Kind::Streak, "Streak", std::nullopt, 0, "", "", std::nullopt, "",
             std::nullopt},
        });
    }
    // A value list with no branch above gets an empty array, which everyPropertyRoundTrips
    // rejects, printing the property's name.
    return {};
}

// A value for each attribute, different from its initial value and from every other attribute's.
QVariant sampleValue(const QString& entity, const PropertyDescription& p, int salt)
{
    const QString where = entity + '.' + p.name;
    switch (p.type) {
    case AttributeType::Uuid:
        // Ids are random, so the expected value cannot be worked out again later; the test
        // compares with the copy kept in Written.
        return QUuid::createUuid();
    case AttributeType::Date:
        // Steps of 60007 ms keep the dates apart and off whole seconds: salt 1 gives
        // 1700000060130, so a store that dropped the milliseconds would be noticed.
        return at(1700000000123 + salt * 60007);
    case AttributeType::String:
        return QString("%1 — “quoted” ✓ %2").arg(where).arg(salt);
    case AttributeType::Int:
        // Too large for 32 bits, so a narrowing on the way to the store would change it.
        return qint64(9000000000000 + salt);
    case AttributeType::Double:
        return 0.1 + salt;
    case AttributeType::Bool:
        // A bool cannot be unique, so it just has to differ from its initial value: true is
        // written, except for Entity.isConfirmed, which gets false.
        return !(entity == QLatin1String("Entity") && p.name == QLatin1String("isConfirmed"));
    case AttributeType::Data:
        return QByteArray("\x00\x01\xfe\xff", 4) + where.toUtf8();
    case AttributeType::StringList:
        return QStringList{where, QString(), "second"};
    case AttributeType::UuidList:
        return QVariant::fromValue(QList<QUuid>{QUuid::createUuid(), QUuid::createUuid()});
    case AttributeType::ValueList:
        return sampleValues(where);
    case AttributeType::Float:
    case AttributeType::Value:
        break;
    }
    return {};
}

bool sameValue(const QVariant& actual, const QVariant& expected)
{
    // QVariant's own comparison converts between number types, so an integer 0 that came back as
    // 0.0 would pass; checking the type first catches that.
    if (actual.metaType() != expected.metaType())
        return false;
    if (expected.metaType() == QMetaType::fromType<QList<QUuid>>())
        return actual.value<QList<QUuid>>() == expected.value<QList<QUuid>>();
    return actual == expected;
}

// What one record held just before the save. The key finds the record again, since pointers from
// the first context are not used after the reopen.
struct Written {
    qint64 key = 0;
    QHash<QString, QVariant> values;
    QHash<QString, qint64> links; // to-one property -> target key, 0 for none
};

} // namespace

class TestRecordRoundTrip : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { enterTestMode(); }

    // Every property of every class comes back from a fresh container as written: one record with
    // a value in every property, and one left at its initial values (none stays none).
    void everyPropertyRoundTrips()
    {
        JournalStoreFixture store;
        QHash<QString, QList<Written>> written;
        int salt = 0;
        for (const auto& entity : QuorvelSchemaV7::schema().entities) {
            for (bool filled : {true, false}) {
                store::Record* record = store.context().create(entity->name);
                Written w;
                w.key = record->persistentIdentifier().key;
                for (const PropertyDescription& p : entity->properties) {
                    const QString where = entity->name + '.' + p.name;
                    if (p.kind == PropertyKind::ToOne) {
                        // The target is a fresh record with its initial values; its key is noted,
                        // but it gets no Written entry of its own.
                        store::Record* target = filled ? store.context().create(p.target) : nullptr;
                        record->setToOne(p.name, target);
                        w.links.insert(p.name, target ? target->persistentIdentifier().key : 0);
                    } else if (p.kind == PropertyKind::Attribute) {
                        if (filled) {
                            const QVariant value = sampleValue(entity->name, p, ++salt);
                            // A missing sample shows in two ways: an invalid QVariant for a type
                            // that sampleValue does not cover, or a valid one holding an empty
                            // array for an unlisted value list.
                            QVERIFY2(value.isValid() &&
                                         !(value.metaType() == QMetaType::fromType<QJsonArray>() &&
                                           value.toJsonArray().isEmpty()),
                                     qPrintable("no sample value for " + where));
                            record->setValue(p.name, value);
                        }
                        // Read back from the record and not taken from the sample, so the same
                        // line also notes the initial values of the unfilled record.
                        w.values.insert(p.name, record->value(p.name));
                    }
                }
                written[entity->name].append(w);
            }
        }

        store::Context& reopened = store.saveAndReopen();
        for (const auto& entity : QuorvelSchemaV7::schema().entities) {
            for (const Written& w : written.value(entity->name)) {
                store::Record* record = recordWithKey(reopened, entity->name, w.key);
                QVERIFY2(record, qPrintable(entity->name));
                for (const PropertyDescription& p : entity->properties) {
                    const QString where = entity->name + '.' + p.name;
                    if (p.kind == PropertyKind::ToOne) {
                        store::Record* target = record->toOne(p.name);
                        // Both sides use 0 for no target, so an empty link that gained a target
                        // fails just like one that lost its target or points elsewhere.
                        QCOMPARE(target ? target->persistentIdentifier().key : 0, w.links.value(p.name));
                    } else if (p.kind == PropertyKind::Attribute) {
                        const QVariant actual = record->value(p.name);
                        const QVariant expected = w.values.value(p.name);
                        QVERIFY2(sameValue(actual, expected),
                                 qPrintable(where + ": " + actual.toString() + " != " + expected.toString()));
                    }
                }
            }
        }
    }

    // The typed accessors read back the same values through their codings.
    void typedValuesRoundTrip()
    {
        JournalStoreFixture store;
        auto* session = new Session;
        const QList<SessionSegment> segments{{uuid(1), SegmentMode::DigIn, 3.5, "text", {{"text", 1, 2}}}};
        session->setSegments(segments);
        auto* wrapUp = new WrapUp;
        // The second card leaves its three optional fields unset, so the equality check also
        // covers none staying none.
        const QList<WrapUpCard> cards{{uuid(2), WrapUpCard::Kind::Mover, "Mover", 1.25, 2, "+", "%",
                                       QString("Energy"), "up", QString("blue")},
                                      {uuid(3), WrapUpCard::Kind::Intro, "Hi", std::nullopt, 0, "", "",
                                       std::nullopt, "", std::nullopt}};
        wrapUp->setCards(cards);
        auto* behaviour = new BehaviourTag;
        // False is the telling value here: it must return as a set optional holding false, not as
        // none.
        behaviour->setConfirmedByUser(false);
        store.context().insert(session);
        store.context().insert(wrapUp);
        store.context().insert(behaviour);

        store::Context& reopened = store.saveAndReopen();
        QCOMPARE(reopened.fetch<Session>().value(0)->segments(), segments);
        QCOMPARE(reopened.fetch<WrapUp>().value(0)->cards(), cards);
        QCOMPARE(reopened.fetch<BehaviourTag>().value(0)->confirmedByUser(), std::optional<bool>(false));
    }
};

QTEST_GUILESS_MAIN(TestRecordRoundTrip)
#include "TestRecordRoundTrip.moc"
