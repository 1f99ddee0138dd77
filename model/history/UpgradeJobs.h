#pragma once

#include "model/ProjectColor.h"

#include <QDateTime>
#include <QHash>
#include <QJsonArray>
#include <QList>
#include <QUuid>
#include <optional>

class UserDefaults;
namespace store {
class Context;
}

// Two data jobs that run once, on the version-3 records of a store carried from version 2 to 3: the
// idea-originals job keeps each idea's first text, date and source; the project-colour job gives every
// project a colour and makes every day-record item follow its project's colour.
class UpgradeJobs {
public:
    static constexpr const char* kIdeaOriginalsFlag = "upgrade.v13.ideaOriginals";
    static constexpr const char* kProjectColoursFlag = "upgrade.v13.projectColours";

    // Runs the idea-originals job, then the project-colour job; a job whose flag reads true is skipped.
    // Each job fetches without a sort (key order), writes through the generic setters (also unchanged
    // values) and saves once, also when nothing changed. Its flag is set only once the whole migration
    // has committed (Context::afterCommit), so a failed or rolled-back open leaves both jobs to run
    // again. The first fetch or save error is thrown unchanged and stops the run.
    static void run(store::Context& v3, UserDefaults& flags);

    struct ColourCandidate {
        QUuid id;
        QString name;
        bool isPersonal = false;
        bool isActive = false; // confirmed, and neither killed nor archived
        QDateTime createdAt;
    };

    // White for a personal project, else the fixed colour of its trimmed, lower-cased name, if any.
    static std::optional<ProjectColor> fixedColour(const ColourCandidate& candidate);
    // Fixed colours first, then active projects, then the older first.
    static bool colourOrder(const ColourCandidate& a, const ColourCandidate& b);
    // The colour of every candidate id. Candidates are taken in colourOrder (stable); a personal or
    // fixed-name project gets its colour whatever is taken, the rest the least used colour, and only
    // active projects count as taking theirs.
    static QHash<QUuid, ProjectColor> assignColours(const QList<ColourCandidate>& candidates);
    // The items with each colorKey set anew and every other field and key kept as stored: the colour of
    // the item's project where `colours` holds it, else the colour its stored colorKey names.
    static QJsonArray recolourItems(const QJsonArray& items, const QHash<QUuid, ProjectColor>& colours);
    // Project names (lower case, trimmed, unique) with the colour they always get.
    static const QList<std::pair<QString, ProjectColor>>& fixedProjectColours();

private:
    static void keepIdeaOriginals(store::Context& v3);
    static void colourProjects(store::Context& v3);
};
