#include "screens/logic/NameOrder.h"

#include "model/Entity.h"

#include <QCollator>
#include <algorithm>

namespace NameOrder {

QList<Entity*> sorted(QList<Entity*> entities)
{
    // A fixed locale, as the date texts have, so that lists read the same on every machine.
    QCollator collator(QLocale(QLocale::English, QLocale::UnitedKingdom));
    collator.setCaseSensitivity(Qt::CaseInsensitive);
    // Reading each name once keeps the comparisons off the store.
    struct Keyed {
        QString name;
        qint64 key;
        Entity* entity;
    };
    QList<Keyed> keyed;
    keyed.reserve(entities.size());
    for (Entity* entity : entities)
        keyed.append({entity->name(), entity->persistentIdentifier().key, entity});
    std::stable_sort(keyed.begin(), keyed.end(), [&](const Keyed& a, const Keyed& b) {
        const int order = collator.compare(a.name, b.name);
        return order != 0 ? order < 0 : a.key < b.key;
    });
    for (qsizetype i = 0; i < keyed.size(); ++i)
        entities[i] = keyed[i].entity;
    return entities;
}

} // namespace NameOrder
