/*
 * Pins the journal's schema, version 7.0.0, from two sides: the tables below repeat by hand what
 * it declares, and records made in a temporary store show how it behaves. The schema tests compare
 * names, order, kinds, defaults and delete rules with the description QuorvelSchemaV7 gives. The
 * record tests create records through JournalStoreFixture, check their first values, then link,
 * save, reopen and delete them. Reopening replaces the container, so a record is found again by
 * its key and not by an old pointer. A change to the schema has to be made in the tables here too.
 */
#include "model/JournalRecords.h"
#include "tests/model/JournalStoreFixture.h"
#include "tests/support/TestSupport.h"

#include <QTest>

using store::AttributeType;
using store::DeleteRule;
using store::PropertyDescription;
using store::PropertyKind;

namespace {

// Ends the whole run on an unknown name, so callers get a reference and need no null check. A
// misspelt entity in a data row shows up here.
const store::EntityDescription& entityNamed(const QString& name)
{
    const store::EntityDescription* entity = QuorvelSchemaV7::schema().entity(name);
    if (!entity)
        qFatal("no entity %s", qPrintable(name));
    return *entity;
}

// The initial value a record made without arguments holds, in the generic accessors' form.
QVariant initialValue(const QString& entity, const PropertyDescription& p)
{
    // An invalid QVariant stands for no value. This comes before the switch, so an optional number
    // is expected to be absent and not 0.
    if (p.optional)
        return {};
    // The one flag expected to start as true. The entity has to be checked too, since Score and
    // Signal also declare an isConfirmed.
    if (entity == QLatin1String("Entity") && p.name == QLatin1String("isConfirmed"))
        return true;
    // Each result must have the exact type the record holds, as sameValue compares types first:
    // qint64(0) does not match 0.0.
    switch (p.type) {
    case AttributeType::Date:
        return store::distantPast();
    case AttributeType::String:
        return QString();
    case AttributeType::Int:
        return qint64(0);
    case AttributeType::Double:
        return 0.0;
    case AttributeType::Bool:
        return false;
    case AttributeType::Data:
        return QByteArray();
    case AttributeType::StringList:
        return QStringList();
    case AttributeType::UuidList:
        // QVariant has no constructor for this list type, so it is wrapped with fromValue.
        return QVariant::fromValue(QList<QUuid>());
    case AttributeType::ValueList:
        return QJsonArray();
    // A Uuid that is not optional ends up here. Its value is random and has no expected one, so
    // recordsStartWithTheirInitialValues checks such properties itself and does not call this
    // function for them.
    default:
        qFatal("no initial value for %s.%s", qPrintable(entity), qPrintable(p.name));
    }
}

bool sameValue(const QVariant& actual, const QVariant& expected)
{
    // For an optional property without a value both an invalid variant and a typed null one pass.
    // A variant holding an empty string or 0 does not.
    if (!expected.isValid())
        return actual.isNull();
    // QVariant's own comparison converts between number types, so 0 and 0.0 would count as equal.
    // Checking the types first keeps an Int property from passing as a Double.
    if (actual.metaType() != expected.metaType())
        return false;
    if (expected.metaType() == QMetaType::fromType<QList<QUuid>>())
        return actual.value<QList<QUuid>>() == expected.value<QList<QUuid>>();
    return actual == expected;
}

} // namespace

class TestJournalSchema : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { enterTestMode(); }

    void versionAndModels()
    {
        const store::SchemaVersion& schema = QuorvelSchemaV7::schema();
        QCOMPARE(schema.version, (store::Version{7, 0, 0}));
        QStringList names;
        // models() gives the order of declaration, which the list below fixes together with the
        // names.
        for (const auto& entity : QuorvelSchemaV7::models())
            names.append(entity->name);
        QCOMPARE(names, (QStringList{"Session", "Entry", "Score", "Entity", "Tag", "Emotion", "Signal",
                                     "ImportedNote", "Metric", "SearchChunk", "TodoItem", "DayRecord", "Idea",
                                     "CombineSuggestion", "IdeaThought", "GratitudeItem", "BehaviourTag",
                                     "Insight", "WrapUp"}));
        // The other tests walk schema.entities, so its size is tied to the list just checked: 19
        // models, 19 entities.
        QCOMPARE(schema.entities.size(), names.size());
    }

    void declaredProperties_data()
    {
        // One row for each model, with attributes and relationships mixed in the order they are
        // declared. The rows are written by hand, so a new model needs a row and a new property a
        // place in its row.
        QTest::addColumn<QString>("entity");
        QTest::addColumn<QStringList>("properties");
        QTest::newRow("Session") << "Session"
                                 << QStringList{"id",
                                                "date",
                                                "typeRaw",
                                                "audioFileName",
                                                "duration",
                                                "transcript",
                                                "segments",
                                                "digInQuestions",
                                                "statusRaw",
                                                "lastError",
                                                "entry",
                                                "gratitudeStatusRaw",
                                                "behaviourTaggedAt"};
        // The six names ending in Store are to-many relationships. They are stored under shorter
        // names, such as sessions for sessionsStore, which relationships_data lists.
        QTest::newRow("Entry") << "Entry"
                               << QStringList{"id",
                                              "day",
                                              "title",
                                              "text",
                                              "generatedText",
                                              "userEditedAt",
                                              "photoDescriptions",
                                              "photoAssetIDs",
                                              "tomorrowsThree",
                                              "notesAdded",
                                              "isReviewed",
                                              "createdAt",
                                              "sessionsStore",
                                              "scoresStore",
                                              "tagsStore",
                                              "emotionsStore",
                                              "signalsStore",
                                              "importedNotesStore"};
        QTest::newRow("Score") << "Score" << QStringList{"dimensionRaw", "proposedValue", "confirmedValue",
                                                         "reason",       "isConfirmed",   "entry"};
        QTest::newRow("Entity")
            << "Entity"
            << QStringList{"id",           "name",       "kindRaw",    "aliases",     "createdAt",
                           "priorityRank", "statusRaw",  "isGoal",     "isConfirmed", "pulseSnoozedUntil",
                           "colorKey",     "isPersonal", "linkedTags", "todos",       "ideas"};
        QTest::newRow("Tag") << "Tag" << QStringList{"linkedEntity", "entry", "sentiment", "talkShare"};
        QTest::newRow("Emotion") << "Emotion" << QStringList{"name", "intensity", "entry"};
        QTest::newRow("Signal") << "Signal"
                                << QStringList{"id",          "kindRaw",      "text",        "statusRaw",
                                               "dueDate",     "followUpDate", "isConfirmed", "createdAt",
                                               "sourceEntry", "projectName"};
        QTest::newRow("ImportedNote")
            << "ImportedNote" << QStringList{"id",         "title",       "body",        "lastModified",
                                             "receivedAt", "contentHash", "isProcessed", "entry"};
        QTest::newRow("Metric") << "Metric" << QStringList{"date", "sourceRaw", "key", "value"};
        QTest::newRow("SearchChunk") << "SearchChunk"
                                     << QStringList{"key",     "entryID", "sessionID", "day",
                                                    "kindRaw", "text",    "textHash",  "vector"};
        QTest::newRow("TodoItem") << "TodoItem"
                                  << QStringList{"id",
                                                 "title",
                                                 "sourceRaw",
                                                 "day",
                                                 "createdAt",
                                                 "completedAt",
                                                 "carriedOverCount",
                                                 "remindAt",
                                                 "sourceEntryID",
                                                 "sourceSignalID",
                                                 "sortOrder",
                                                 "project",
                                                 "idea",
                                                 "insightID",
                                                 "weeklyTarget",
                                                 "habitProgress",
                                                 "habitWeekStart"};
        QTest::newRow("DayRecord") << "DayRecord" << QStringList{"day", "items", "closedAt", "notice"};
        QTest::newRow("Idea") << "Idea"
                              << QStringList{"id",
                                             "title",
                                             "summary",
                                             "body",
                                             "audioFileName",
                                             "statusRaw",
                                             "captureRaw",
                                             "createdAt",
                                             "lastTouchedAt",
                                             "lastMentionedAt",
                                             "mentionCount",
                                             "relatedIdeaIDs",
                                             "questions",
                                             "isRevisit",
                                             "lastResurfacedAt",
                                             "combinedFromIDs",
                                             "combinedIntoID",
                                             "sourceSignalID",
                                             "vector",
                                             "vectorHash",
                                             "isProcessed",
                                             "project",
                                             "todosStore",
                                             "originalText",
                                             "originalCreatedAt",
                                             "originalSource",
                                             "thoughtsStore"};
        QTest::newRow("CombineSuggestion")
            << "CombineSuggestion"
            << QStringList{"id", "firstID", "secondID", "reason", "statusRaw", "createdAt"};
        QTest::newRow("IdeaThought") << "IdeaThought"
                                     << QStringList{"id",       "idea",      "text",         "createdAt",
                                                    "editedAt", "sourceRaw", "questionText", "sourceEntryID"};
        QTest::newRow("GratitudeItem")
            << "GratitudeItem"
            << QStringList{"id", "sessionID", "day", "createdAt", "text", "themeRaw", "prompt"};
        QTest::newRow("BehaviourTag")
            << "BehaviourTag"
            << QStringList{"id", "sessionID", "day", "tagRaw", "confidence", "confirmedByUser", "createdAt"};
        QTest::newRow("Insight")
            << "Insight"
            << QStringList{"key",        "id",           "tagRaw",         "scoreTypeRaw",     "lagDays",
                           "avgWith",    "avgWithout",   "sampleSize",     "daysWith",         "daysWithout",
                           "statusRaw",  "snoozedUntil", "notUsefulCount", "firstShown",       "lastShown",
                           "headline",   "action",       "wordedFor",      "suggestedPerWeek", "todoID",
                           "todoAddedAt"};
        QTest::newRow("WrapUp") << "WrapUp" << QStringList{"id",    "periodRaw", "startDate", "endDate",
                                                           "cards", "createdAt", "viewedAt"};
    }

    // Names and declaration order are what stored files and the phone rely on.
    void declaredProperties()
    {
        QFETCH(QString, entity);
        QFETCH(QStringList, properties);
        QStringList declared;
        for (const PropertyDescription& p : entityNamed(entity).properties) {
            declared.append(p.name);
            // No property may be marked unique, id and key included.
            QVERIFY2(!p.unique, qPrintable(p.name));
            // An attribute is stored under its own name. Only relationships may carry a stored
            // name, and relationships() checks those.
            if (p.kind == PropertyKind::Attribute)
                QVERIFY2(p.storedName.isEmpty(), qPrintable(p.name));
        }
        QCOMPARE(declared, properties);
    }

    // The schema lists numbers' defaults as the integer 0 (also for Double properties), while a
    // record holds the zero of its own type.
    void numericDefaultsAreIntegerZero()
    {
        // Counts the numbers checked, so that a filter matching nothing cannot pass for success.
        int numbers = 0;
        for (const auto& entity : QuorvelSchemaV7::schema().entities) {
            for (const PropertyDescription& p : entity->properties) {
                // Optional numbers are left out, as they start without a value.
                if (p.kind != PropertyKind::Attribute || p.optional ||
                    (p.type != AttributeType::Int && p.type != AttributeType::Double))
                    continue;
                ++numbers;
                const QString where = entity->name + '.' + p.name;
                // The type is checked before the value because toLongLong() converts: a default of
                // 0.0 would also read as 0.
                QVERIFY2(p.defaultValue.metaType() == QMetaType::fromType<qint64>(), qPrintable(where));
                QCOMPARE(p.defaultValue.toLongLong(), 0);
            }
        }
        QVERIFY(numbers > 0);
        // The exception that initialValue makes for this flag matches this default.
        const PropertyDescription& confirmed =
            entityNamed("Entity").properties[entityNamed("Entity").indexOf("isConfirmed")];
        QCOMPARE(confirmed.defaultValue, QVariant(true));
    }

    void recordsStartWithTheirInitialValues()
    {
        JournalStoreFixture store;
        for (const auto& entity : QuorvelSchemaV7::schema().entities) {
            // Two records of each entity are made, since one alone cannot show that identifiers
            // differ between records.
            store::Record* first = store.context().create(entity->name);
            store::Record* second = store.context().create(entity->name);
            // Holds the identifiers of the first record only and starts empty for each entity, so
            // it finds two properties of one record that share an identifier.
            QSet<QUuid> uuids;
            for (const PropertyDescription& p : entity->properties) {
                const QString where = entity->name + '.' + p.name;
                // Relationships are read through toOne and toMany, not value, and a new record
                // must start with none.
                if (p.kind == PropertyKind::ToOne) {
                    QVERIFY2(!first->toOne(p.name), qPrintable(where));
                } else if (p.kind == PropertyKind::ToMany) {
                    QVERIFY2(first->toMany(p.name).isEmpty(), qPrintable(where));
                } else if (p.type == AttributeType::Uuid && !p.optional) {
                    // A new random identifier for every record and every property.
                    const QUuid uuid = first->value(p.name).value<QUuid>();
                    // The conversion gives a null identifier when the property holds none, so this
                    // catches a missing value as well as a null one.
                    QVERIFY2(!uuid.isNull(), qPrintable(where));
                    QVERIFY2(uuid != second->value(p.name).value<QUuid>(), qPrintable(where));
                    QVERIFY2(!uuids.contains(uuid), qPrintable(where));
                    uuids.insert(uuid);
                } else {
                    // Optional identifiers come here too: initialValue expects them to be absent
                    // and returns before its switch.
                    const QVariant actual = first->value(p.name);
                    QVERIFY2(sameValue(actual, initialValue(entity->name, p)),
                             qPrintable(where + " holds " + actual.toString()));
                }
            }
        }
    }

    void relationships_data()
    {
        QTest::addColumn<QString>("owner");
        QTest::addColumn<QString>("property");
        QTest::addColumn<QString>("target");
        QTest::addColumn<DeleteRule>("rule");
        QTest::addColumn<QString>("inverse");
        QTest::addColumn<QString>("storedName");
        // Names each row after the relationship, as in Entry.scoresStore, and turns the C strings
        // into the QString the columns need.
        auto row = [](const char* owner, const char* property, const char* target, DeleteRule rule,
                      const char* inverse, const char* storedName) {
            QTest::addRow("%s.%s", owner, property) << QString(owner) << QString(property) << QString(target)
                                                    << rule << QString(inverse) << QString(storedName);
        };
        // Nullify leaves the child in the store without its parent, Cascade deletes it too. The
        // last argument is the stored name, given for the properties whose own name ends in Store.
        row("Entry", "sessionsStore", "Session", DeleteRule::Nullify, "entry", "sessions");
        row("Entry", "scoresStore", "Score", DeleteRule::Cascade, "entry", "scores");
        row("Entry", "tagsStore", "Tag", DeleteRule::Cascade, "entry", "tags");
        row("Entry", "emotionsStore", "Emotion", DeleteRule::Cascade, "entry", "emotions");
        row("Entry", "signalsStore", "Signal", DeleteRule::Nullify, "sourceEntry", "signals");
        row("Entry", "importedNotesStore", "ImportedNote", DeleteRule::Nullify, "entry", "importedNotes");
        row("Entity", "linkedTags", "Tag", DeleteRule::Cascade, "linkedEntity", "");
        row("Entity", "todos", "TodoItem", DeleteRule::Nullify, "project", "");
        row("Entity", "ideas", "Idea", DeleteRule::Nullify, "project", "");
        row("Idea", "todosStore", "TodoItem", DeleteRule::Nullify, "idea", "todos");
        row("Idea", "thoughtsStore", "IdeaThought", DeleteRule::Cascade, "idea", "thoughts");
    }

    void relationships()
    {
        QFETCH(QString, owner);
        QFETCH(QString, property);
        QFETCH(QString, target);
        QFETCH(DeleteRule, rule);
        QFETCH(QString, inverse);
        QFETCH(QString, storedName);

        const store::EntityDescription& ownerEntity = entityNamed(owner);
        const PropertyDescription& declared = ownerEntity.properties[ownerEntity.indexOf(property)];
        QCOMPARE(declared.kind, PropertyKind::ToMany);
        QCOMPARE(declared.target, target);
        QCOMPARE(declared.deleteRule, rule);
        QCOMPARE(declared.inverse, inverse);
        QCOMPARE(declared.storedName, storedName);
        // The inverse is looked up on the target and must point back: Entry.scoresStore names
        // Score and its entry, so Score.entry must be a to-one to Entry.
        const store::EntityDescription& targetEntity = entityNamed(target);
        const PropertyDescription& toOne = targetEntity.properties[targetEntity.indexOf(inverse)];
        QCOMPARE(toOne.kind, PropertyKind::ToOne);
        QCOMPARE(toOne.target, owner);
        QVERIFY(toOne.storedName.isEmpty());

        // Each row works in a store of its own, so keys and records of other rows cannot mix in.
        JournalStoreFixture store;
        store::Record* parent = store.context().create(owner);
        store::Record* child = store.context().create(target);
        store::Record* sibling = store.context().create(target);

        // Both sides stay in step, whichever side is written.
        child->setToOne(inverse, parent);
        QCOMPARE(parent->toMany(property), QList<store::Record*>{child});
        // Clearing the to-one side must empty the parent's list, so that the next step starts from
        // no links.
        child->setToOne(inverse, nullptr);
        QVERIFY(parent->toMany(property).isEmpty());
        // Now the list is written, and both children must get their to-one side from it.
        parent->setToMany(property, {child, sibling});
        QCOMPARE(child->toOne(inverse), parent);
        QCOMPARE(sibling->toOne(inverse), parent);

        // Deleting the to-one side leaves the list.
        const qint64 childKey = child->persistentIdentifier().key;
        // The sibling's key is kept from before its removal, to look for it in the reopened store.
        const qint64 siblingKey = sibling->persistentIdentifier().key;
        const qint64 parentKey = parent->persistentIdentifier().key;
        // The list must shrink at once, before a save, and the parent and the other child stay.
        store.context().remove(sibling);
        QCOMPARE(parent->toMany(property), QList<store::Record*>{child});

        // Reopening destroys the container that owned the old records, so parent and child are
        // fetched again and the old pointers are not used before that.
        store::Context& reopened = store.saveAndReopen();
        parent = recordWithKey(reopened, owner, parentKey);
        child = recordWithKey(reopened, target, childKey);
        QVERIFY(parent && child);
        // Shows that the removal was saved and not just made in memory.
        QVERIFY(!recordWithKey(reopened, target, siblingKey));
        // The lists compare pointers, so a context must give the same object for a key by fetch as
        // through a relationship.
        QCOMPARE(parent->toMany(property), QList<store::Record*>{child});
        QCOMPARE(child->toOne(inverse), parent);

        reopened.remove(parent);
        // This reopening ends the context behind reopened, so only afterDelete is used from here
        // on.
        store::Context& afterDelete = store.saveAndReopen();
        QVERIFY(!recordWithKey(afterDelete, owner, parentKey));
        store::Record* survivor = recordWithKey(afterDelete, target, childKey);
        // With Entry.scoresStore the Score must be gone with its Entry. With Entry.sessionsStore
        // the Session must still be found, and its entry must be null.
        if (rule == DeleteRule::Cascade) {
            QVERIFY(!survivor);
        } else {
            QVERIFY(survivor);
            QVERIFY(!survivor->toOne(inverse));
        }
    }

    // Nothing else is a declared relationship: every to-many is in the table above.
    void noOtherRelationships()
    {
        QStringList declared;
        for (const auto& entity : QuorvelSchemaV7::schema().entities) {
            for (const PropertyDescription& p : entity->properties) {
                // To-one properties are not collected. relationships() checks them from the
                // to-many side, through the inverse.
                if (p.kind == PropertyKind::ToMany)
                    declared.append(entity->name + '.' + p.name);
            }
        }
        // Compared in order: entities as the schema lists them, then properties as each declares
        // them. A new to-many needs a line here and a row in relationships_data.
        QCOMPARE(declared, (QStringList{"Entry.sessionsStore", "Entry.scoresStore", "Entry.tagsStore",
                                        "Entry.emotionsStore", "Entry.signalsStore",
                                        "Entry.importedNotesStore", "Entity.linkedTags", "Entity.todos",
                                        "Entity.ideas", "Idea.todosStore", "Idea.thoughtsStore"}));
    }
};

QTEST_GUILESS_MAIN(TestJournalSchema)
#include "TestJournalSchema.moc"
