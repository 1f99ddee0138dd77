/*
 * Turns the assistant's JSON answer into a typed value and back. Both directions spell out the
 * same keys, so a renamed key must be changed in decode and encode together.
 */
#include "features/AskAnswer.h"

#include <QJsonArray>
#include <QJsonObject>

// Nothing is caught here, so an error from the reader leaves without a half-filled answer being
// returned.
AskAnswer AskAnswer::decode(const JsonReader& answer)
{
    AskAnswer result;
    result.headline = answer.string(QStringLiteral("headline"));
    for (const JsonReader& section : answer.array(QStringLiteral("sections")))
        result.sections.append(
            {section.string(QStringLiteral("heading")), section.string(QStringLiteral("body"))});
    result.sourceDates = answer.stringArray(QStringLiteral("sourceDates"));
    return result;
}

QByteArray AskAnswer::encode() const
{
    QJsonArray sectionArray;
    for (const Section& section : sections)
        sectionArray.append(QJsonObject{{QStringLiteral("heading"), section.heading},
                                        {QStringLiteral("body"), section.body}});
    return JsonCoding::encode(
        QJsonObject{{QStringLiteral("headline"), headline},
                    {QStringLiteral("sections"), sectionArray},
                    {QStringLiteral("sourceDates"), QJsonArray::fromStringList(sourceDates)}});
}
