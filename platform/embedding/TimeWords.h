#pragma once

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

// Days of the week and parts of the day as a person means them: Saturday and Sunday are the weekend,
// Monday to Friday weekdays; dinner is in the evening and "before work" or "ahead of my job" in the
// morning; "the day after Wednesday" is Thursday and "the end of the weekend" Sunday. Gives the
// embedding features that texts naming the same time in other words have in common.
namespace TimeWords {

// The words with a day named relative to another ("the day after Wednesday") or as the end or start of
// a week or weekend ("the end of the weekend") replaced by the day meant.
QStringList withDaysMeant(QStringList words);

// The times the word at `index` of `words` names: "weekend", "weekday", "morning", "afternoon",
// "evening", or none. A word may also name one with the word before it ("before work", "after work").
QList<QByteArray> timesNamed(const QStringList& words, qsizetype index);

} // namespace TimeWords
