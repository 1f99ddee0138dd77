/*
 * Fills in data that version 3 added to ideas, projects and day records. run() checks a flag for
 * each job, does the job and registers the flag to be set at commit. The colour job turns project
 * records into plain candidates, lets assignColours() decide over all of them together, then
 * writes the result to the projects and to the items that refer to them. The colour rules
 * themselves touch no store.
 */
#include "model/history/UpgradeJobs.h"

#include "platform/defaults/UserDefaults.h"
#include "platform/store/Context.h"

#include <QJsonObject>
#include <algorithm>

// Names must be entered trimmed and in lower case, because fixedColour() normalises just the
// project's name before comparing; an entry "Garden" would never match.
const QList<std::pair<QString, ProjectColor>>& UpgradeJobs::fixedProjectColours()
{
    static const QList<std::pair<QString, ProjectColor>> table{
        {QStringLiteral("work"), ProjectColor::Blue},       {QStringLiteral("money"), ProjectColor::Yellow},
        {QStringLiteral("learning"), ProjectColor::Purple}, {QStringLiteral("health"), ProjectColor::Green},
        {QStringLiteral("fitness"), ProjectColor::Orange},  {QStringLiteral("family"), ProjectColor::Pink},
        {QStringLiteral("writing"), ProjectColor::Teal},    {QStringLiteral("home"), ProjectColor::Brown},
        {QStringLiteral("garden"), ProjectColor::Lime},
    };
    return table;
}

std::optional<ProjectColor> UpgradeJobs::fixedColour(const ColourCandidate& candidate)
{
    // Tested before the name, so a personal project called "Work" becomes white, not blue.
    if (candidate.isPersonal)
        return ProjectColor::White;
    // The whole name has to match: " Health " gives green, while "home office" has no fixed
    // colour.
    const QString name = candidate.name.trimmed().toLower();
    for (const auto& [fixedName, colour] : fixedProjectColours()) {
        if (fixedName == name)
            return colour;
    }
    return std::nullopt;
}

// Two candidates equal in all three keys give false both ways round, as a sort order must, and the
// stable sort then keeps them in fetch order.
bool UpgradeJobs::colourOrder(const ColourCandidate& a, const ColourCandidate& b)
{
    const bool aFixed = fixedColour(a).has_value();
    const bool bFixed = fixedColour(b).has_value();
    if (aFixed != bFixed)
        return aFixed;
    if (a.isActive != b.isActive)
        return a.isActive;
    return a.createdAt < b.createdAt;
}

QHash<QUuid, ProjectColor> UpgradeJobs::assignColours(const QList<ColourCandidate>& candidates)
{
    QList<ColourCandidate> sorted = candidates;
    // Fixed colours come first so that those of active projects already count as taken when the
    // others choose.
    std::stable_sort(sorted.begin(), sorted.end(), colourOrder);
    QHash<QUuid, ProjectColor> colours;
    QList<ProjectColor> taken;
    for (const ColourCandidate& candidate : sorted) {
        // With active projects "Work" and "Novel" and an archived "Boat", Work gets blue, Novel
        // the least used colour given [blue], and Boat the least used given both. Boat is not
        // added to the list, so a further inactive project chooses from the same two.
        const ProjectColor colour = fixedColour(candidate).value_or(leastUsedProjectColor(taken));
        colours.insert(candidate.id, colour);
        if (candidate.isActive)
            taken.append(colour);
    }
    return colours;
}

QJsonArray UpgradeJobs::recolourItems(const QJsonArray& items, const QHash<QUuid, ProjectColor>& colours)
{
    QJsonArray recoloured;
    for (const QJsonValue& value : items) {
        // Edited in place, so fields and keys an older build wrote stay as they were.
        QJsonObject item = value.toObject();
        // A missing or malformed projectID gives a null UUID, which sends the item to its stored
        // colour below.
        const QUuid projectID = QUuid::fromString(item.value(QLatin1String("projectID")).toString());
        const QJsonValue stored = item.value(QLatin1String("colorKey"));
        // An item whose project is no longer among the records also keeps the colour its own key
        // names.
        const ProjectColor colour =
            !projectID.isNull() && colours.contains(projectID)
                ? colours.value(projectID)
                : namedProjectColor(stored.isString() ? std::optional<QString>(stored.toString())
                                                      : std::nullopt);
        item.insert(QLatin1String("colorKey"), toRaw(colour));
        recoloured.append(item);
    }
    return recoloured;
}

void UpgradeJobs::keepIdeaOriginals(store::Context& v3)
{
    // originalText marks all three fields as filled, so a repeated run leaves ideas with an
    // original alone, even if their body has changed since.
    for (store::Record* idea : v3.fetch(QStringLiteral("Idea"))) {
        if (!idea->value(QStringLiteral("originalText")).isNull())
            continue; // an empty text is an original too
        idea->setValue(QStringLiteral("originalText"), idea->value(QStringLiteral("body")));
        idea->setValue(QStringLiteral("originalCreatedAt"), idea->value(QStringLiteral("createdAt")));
        idea->setValue(QStringLiteral("originalSource"), idea->value(QStringLiteral("captureRaw")));
    }
    v3.save();
}

void UpgradeJobs::colourProjects(store::Context& v3)
{
    const QList<store::Record*> projects =
        v3.fetch(QStringLiteral("Entity"),
                 store::FetchDescriptor().where(QStringLiteral("kindRaw"), QStringLiteral("project")));
    QList<ColourCandidate> candidates;
    for (store::Record* project : projects) {
        ColourCandidate candidate;
        candidate.id = project->value(QStringLiteral("id")).toUuid();
        candidate.name = project->value(QStringLiteral("name")).toString();
        candidate.isPersonal = project->value(QStringLiteral("isPersonal")).toBool();
        // An unconfirmed project stays inactive: it gets a colour but does not use one up. A
        // confirmed one is active under any status other than the two named here.
        if (project->value(QStringLiteral("isConfirmed")).toBool()) {
            const QString status = project->value(QStringLiteral("statusRaw")).toString();
            candidate.isActive = status != QLatin1String("killed") && status != QLatin1String("archived");
        }
        candidate.createdAt = project->value(QStringLiteral("createdAt")).toDateTime();
        candidates.append(candidate);
    }
    const QHash<QUuid, ProjectColor> colours = assignColours(candidates);
    // The loop above adds one candidate for each project without skipping any, so equal indexes
    // mean the same project and each id is found in the hash.
    for (int i = 0; i < projects.size(); ++i)
        projects[i]->setValue(QStringLiteral("colorKey"), toRaw(colours.value(candidates[i].id)));

    // Day records come second because their items need the finished project colours.
    for (store::Record* day : v3.fetch(QStringLiteral("DayRecord"))) {
        // Items this build cannot read stay exactly as stored: writing back the empty list a failed
        // read gives would erase them.
        const std::optional<QVariant> items = day->decodedValue(QStringLiteral("items"));
        if (!items)
            continue;
        day->setValue(QStringLiteral("items"), recolourItems(items->toJsonArray(), colours));
    }
    v3.save();
}

void UpgradeJobs::run(store::Context& v3, UserDefaults& flags)
{
    // The key is copied into the callback, which runs at commit when run() has already returned;
    // flags is held by reference and must still exist then.
    auto setAfterCommit = [&v3, &flags](const char* flag) {
        v3.afterCommit([&flags, key = QString::fromLatin1(flag)] { flags.setValue(key, true); });
    };
    if (!flags.boolean(QString::fromLatin1(kIdeaOriginalsFlag))) {
        keepIdeaOriginals(v3);
        // Registered after the job returns, so a job that throws never gets its flag set.
        setAfterCommit(kIdeaOriginalsFlag);
    }
    if (!flags.boolean(QString::fromLatin1(kProjectColoursFlag))) {
        colourProjects(v3);
        setAfterCommit(kProjectColoursFlag);
    }
}
