/*
 * Resolves stored colour names, picks the next colour to hand out and finds a colour's asset.
 * Asset names are built from raw values, so renaming a raw value also needs a renamed asset.
 */
#include "model/ProjectColor.h"

#include "resources/ResourceAssets.h"

#include <algorithm>

const QHash<QString, ProjectColor>& projectColorAliases()
{
    // Built on the first call and kept, so the returned reference stays valid.
    static const QHash<QString, ProjectColor> aliases{
        {QStringLiteral("sky"), ProjectColor::White},       {QStringLiteral("violet"), ProjectColor::Purple},
        {QStringLiteral("indigo"), ProjectColor::Pink},     {QStringLiteral("mint"), ProjectColor::Lime},
        {QStringLiteral("lavender"), ProjectColor::Purple}, {QStringLiteral("sand"), ProjectColor::Brown},
        {QStringLiteral("silver"), ProjectColor::White},
    };
    return aliases;
}

ProjectColor namedProjectColor(const std::optional<QString>& name)
{
    if (!name)
        return ProjectColor::White;
    if (const auto color = fromRaw<ProjectColor>(*name))
        return *color;
    // "sky" reaches White through the table, while an unknown name such as "red" reaches it
    // through the default.
    return projectColorAliases().value(*name, ProjectColor::White);
}

ProjectColor leastUsedProjectColor(const QList<ProjectColor>& taken)
{
    // With Blue and Yellow taken, this gives Purple. With all ten taken once and Blue a second
    // time, it gives Yellow, the first with count 1.
    constexpr auto colors = allCases<ProjectColor>();
    for (const ProjectColor color : colors) {
        if (!taken.contains(color))
            return color;
    }
    // min_element keeps the first of equal counts, which is the earliest colour.
    return *std::min_element(colors.begin(), colors.end(), [&taken](ProjectColor a, ProjectColor b) {
        return taken.count(a) < taken.count(b);
    });
}

QString projectColorAssetName(ProjectColor color)
{
    return QStringLiteral("project-") + toRaw(color);
}

QColor projectColorValue(ProjectColor color)
{
    return colorAsset(projectColorAssetName(color));
}
