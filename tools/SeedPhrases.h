#pragma once

#include "tools/SeedRandom.h"

#include <QString>
#include <QStringList>

// The words of the seeded journal: fictional people, projects and the sentences an ordinary week
// produces. Templates name a person as {p}, a project as {j}, and draw the rest from small pools.
namespace SeedPhrases {

struct ProjectSeed {
    QString name;
    QStringList aliases;
    bool isPersonal = false;
};

struct PersonSeed {
    QString name;
    QStringList aliases;
};

QList<PersonSeed> people();
QList<ProjectSeed> projects();

QString entryTitle(SeedRandom& random);
QString journalSentence(SeedRandom& random, const QString& person, const QString& project);
QString digInSentence(SeedRandom& random);
// A to-do about the project when one is given (mostly), else an everyday one.
QString todoTitle(SeedRandom& random, const QString& person, const QString& project);
QString loopText(SeedRandom& random, const QString& person, const QString& project);
QString otherSignalKind(SeedRandom& random);
QString emotionName(SeedRandom& random);
QString scoreReason(SeedRandom& random, const QString& dimension, qint64 value);
QString gratitudeTheme(SeedRandom& random);
QString gratitudeText(SeedRandom& random, const QString& theme, const QString& person);
QString gratitudePrompt(SeedRandom& random);
QStringList behaviourTags();
QString digInQuestion(SeedRandom& random, const QString& project);
QString digInWhy(SeedRandom& random);
QString photoDescription(SeedRandom& random);
QString noteTitle(SeedRandom& random, const QString& project);
QString noteBody(SeedRandom& random, const QString& project);
QString ideaTitle(SeedRandom& random);
QString ideaBody(SeedRandom& random, const QString& title);
QString ideaSummary(SeedRandom& random, const QString& title);
QString ideaQuestion(SeedRandom& random);
QString ideaThought(SeedRandom& random, const QString& title);
QString insightHeadline(const QString& tag, const QString& dimension, double difference);
QString insightAction(const QString& tag);

} // namespace SeedPhrases
