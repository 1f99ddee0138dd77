#include "model/QuorvelSchemaV7.h"

#include "model/BehaviourTag.h"
#include "model/CombineSuggestion.h"
#include "model/DayRecord.h"
#include "model/Emotion.h"
#include "model/Entity.h"
#include "model/Entry.h"
#include "model/GratitudeItem.h"
#include "model/Idea.h"
#include "model/IdeaThought.h"
#include "model/ImportedNote.h"
#include "model/Insight.h"
#include "model/Metric.h"
#include "model/Score.h"
#include "model/SearchChunk.h"
#include "model/Session.h"
#include "model/Signal.h"
#include "model/Tag.h"
#include "model/TodoItem.h"
#include "model/WrapUp.h"

QList<store::EntityPointer> QuorvelSchemaV7::models()
{
    return {
        Session::entityDescription(),      Entry::entityDescription(),
        Score::entityDescription(),        Entity::entityDescription(),
        Tag::entityDescription(),          Emotion::entityDescription(),
        Signal::entityDescription(),       ImportedNote::entityDescription(),
        Metric::entityDescription(),       SearchChunk::entityDescription(),
        TodoItem::entityDescription(),     DayRecord::entityDescription(),
        Idea::entityDescription(),         CombineSuggestion::entityDescription(),
        IdeaThought::entityDescription(),  GratitudeItem::entityDescription(),
        BehaviourTag::entityDescription(), Insight::entityDescription(),
        WrapUp::entityDescription(),
    };
}

const store::SchemaVersion& QuorvelSchemaV7::schema()
{
    static const store::SchemaVersion schema = [] {
        // The days the home screen and the spaces count, range over and order by; the to-dos' ids the
        // home screen counts hand-overs by, and their completion it finds the open ones by; the signals'
        // status and, within one status, their creation: the open loops are listed newest first.
        store::SchemaVersion version{
            versionIdentifier(),
            models(),
            {{QStringLiteral("Entry"), QStringLiteral("day")},
             {QStringLiteral("TodoItem"), QStringLiteral("day")},
             {QStringLiteral("TodoItem"), QStringLiteral("id")},
             {QStringLiteral("TodoItem"), QStringLiteral("completedAt")},
             {QStringLiteral("Signal"), QStringLiteral("statusRaw"), QStringLiteral("createdAt")},
             {QStringLiteral("DayRecord"), QStringLiteral("day")}}};
        version.validate();
        return version;
    }();
    return schema;
}
