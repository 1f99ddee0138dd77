/*
 * Holds owner verdicts, briefs and the set of briefs being built, and mirrors the first two into
 * the user defaults. The constructor loads both, and each setter then changes the member, saves
 * the whole collection and signals last, so observers find memory and defaults already up to date.
 * The building set skips the saving step.
 */
#include "features/MacAICache.h"

#include "platform/defaults/UserDefaults.h"
#include "platform/log/Log.h"

#include <QVariantMap>

const QString MacAICache::ownersKey = QStringLiteral("ai.owners");
const QString MacAICache::briefsKey = QStringLiteral("ai.briefs");

namespace {

// One value that is not text discards the whole stored dictionary.
MacAICache::Owners loadOwners(const UserDefaults& defaults)
{
    const QVariant stored = defaults.value(MacAICache::ownersKey);
    // A missing value has another type than a map, so a first launch also ends here with no
    // owners.
    if (stored.typeId() != QMetaType::QVariantMap)
        return {};
    MacAICache::Owners owners;
    const QVariantMap map = stored.toMap();
    for (auto it = map.cbegin(); it != map.cend(); ++it) {
        if (it.value().typeId() != QMetaType::QString)
            return {};
        owners.insert(it.key(), it.value().toString());
    }
    return owners;
}

MacAICache::Briefs loadBriefs(const UserDefaults& defaults)
{
    // Checked apart from decoding so that a first launch, with nothing stored yet, logs no
    // warning.
    if (!defaults.contains(MacAICache::briefsKey))
        return {};
    try {
        return MacAI::decodeBriefs(defaults.data(MacAICache::briefsKey));
    } catch (const JsonDecodingError&) {
        qCWarning(logApp) << "Stored briefs could not be read; starting without them";
        return {};
    }
}

} // namespace

MacAICache::MacAICache(UserDefaults& defaults, QObject* parent)
    : QObject(parent), m_defaults(defaults), m_owners(loadOwners(defaults)), m_briefs(loadBriefs(defaults))
{
}

MacAICache& MacAICache::shared()
{
    // The cache is never deleted, so references to it stay valid until the process ends, even
    // while other static objects are being destroyed.
    static MacAICache* cache = new MacAICache(UserDefaults::standard());
    return *cache;
}

void MacAICache::setOwners(const Owners& owners)
{
    // Compared before the assignment, after which the two would always be equal.
    const bool differs = owners != m_owners;
    m_owners = owners;
    saveOwners();
    if (differs)
        emit ownersChanged();
}

void MacAICache::setOwner(const QString& todoID, const QString& owner)
{
    m_owners.insert(todoID, owner);
    saveOwners();
    emit ownersChanged();
}

void MacAICache::setBriefs(const Briefs& briefs)
{
    m_briefs = briefs;
    saveBriefs();
    emit briefsChanged();
}

void MacAICache::setBrief(const QString& todoID, const MacAI::Brief& brief)
{
    m_briefs.insert(todoID, brief);
    saveBriefs();
    emit briefsChanged();
}

void MacAICache::saveBriefs()
{
    m_defaults.setValue(briefsKey, MacAI::encodeBriefs(m_briefs));
}

void MacAICache::setBuilding(const QSet<QString>& building)
{
    // Nothing is saved for this set, so an equal one can return at once.
    if (building == m_building)
        return;
    m_building = building;
    emit buildingChanged();
}

void MacAICache::insertBuilding(const QString& todoID)
{
    m_building.insert(todoID);
    emit buildingChanged();
}

void MacAICache::removeBuilding(const QString& todoID)
{
    m_building.remove(todoID);
    emit buildingChanged();
}

void MacAICache::saveOwners()
{
    // Values go in as QString variants inside a QVariantMap, the only shape loadOwners() accepts.
    QVariantMap stored;
    for (auto it = m_owners.cbegin(); it != m_owners.cend(); ++it)
        stored.insert(it.key(), it.value());
    m_defaults.setValue(ownersKey, stored);
}
