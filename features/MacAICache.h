#pragma once

#include "features/MacAIResults.h"

#include <QHash>
#include <QMap>
#include <QObject>
#include <QSet>
#include <QString>

class UserDefaults;

// The assistant's owner verdicts and briefs, kept across launches, and the briefs being built at the
// moment. Keys are to-do ids as upper-case hyphenated UUID text (todoKey()). Main thread only.
//
// owners and briefs reach the user defaults ("ai.owners", "ai.briefs") at each write, so nothing is
// left to do at shutdown; building lives in memory only. Entries are added or replaced, never pruned.
class MacAICache : public QObject {
    Q_OBJECT
public:
    using Owners = QMap<QString, QString>; // to-do id text to "CLAUDE", "ASSIST" or "YOU"
    using Briefs = QHash<QString, MacAI::Brief>;

    // Loads both stored collections; anything unreadable starts empty and is left as stored until
    // the next write replaces it.
    explicit MacAICache(UserDefaults& defaults, QObject* parent = nullptr);

    // The one cache of the process, over the standard user defaults; created on first use.
    static MacAICache& shared();

    const Owners& owners() const { return m_owners; }
    // Stores and writes in any case; tells observers only when the verdicts differ.
    void setOwners(const Owners& owners);
    // Always tells observers, also when the verdict was already there.
    void setOwner(const QString& todoID, const QString& owner);

    const Briefs& briefs() const { return m_briefs; }
    void setBriefs(const Briefs& briefs);
    void setBrief(const QString& todoID, const MacAI::Brief& brief);
    // Writes the whole brief dictionary under "ai.briefs"; run after every write of the briefs.
    void saveBriefs();

    const QSet<QString>& building() const { return m_building; }
    // Tells observers only when the set differs.
    void setBuilding(const QSet<QString>& building);
    // Both always tell observers.
    void insertBuilding(const QString& todoID);
    void removeBuilding(const QString& todoID);

    static const QString ownersKey;
    static const QString briefsKey;

signals:
    void ownersChanged();
    void briefsChanged();
    void buildingChanged();

private:
    void saveOwners();

    UserDefaults& m_defaults;
    Owners m_owners;
    Briefs m_briefs;
    QSet<QString> m_building;
};
