#include "screens/logic/NameOrder.h"

#include "model/Entity.h"
#include "screens/logic/LatinSortKey.h"

#include <QCollator>
#include <algorithm>

namespace NameOrder {

QList<Entity*> sorted(QList<Entity*> entities)
{
    // Reading each name once keeps the comparisons off the store.
    struct Keyed {
        QString name;
        std::optional<LatinSortKey> latin;
        qint64 key;
        Entity* entity;
    };
    QList<Keyed> keyed;
    keyed.reserve(entities.size());
    bool allLatin = true;
    for (Entity* entity : entities) {
        const QString name = entity->name();
        std::optional<LatinSortKey> latin = LatinSortKey::of(name);
        allLatin = allLatin && latin.has_value();
        keyed.append({name, std::move(latin), entity->persistentIdentifier().key, entity});
    }
    // The collator only when a name needs it: it loads the collation library. A fixed locale, as the
    // date texts have, so that lists read the same on every machine.
    std::optional<QCollator> collator;
    if (!allLatin) {
        collator.emplace(QLocale(QLocale::English, QLocale::UnitedKingdom));
        collator->setCaseSensitivity(Qt::CaseInsensitive);
    }
    std::stable_sort(keyed.begin(), keyed.end(), [&](const Keyed& a, const Keyed& b) {
        const int order =
            collator ? collator->compare(a.name, b.name) : LatinSortKey::compare(*a.latin, *b.latin);
        return order != 0 ? order < 0 : a.key < b.key;
    });
    for (qsizetype i = 0; i < keyed.size(); ++i)
        entities[i] = keyed[i].entity;
    return entities;
}

} // namespace NameOrder
