#pragma once

#include <QDateTime>
#include <QLocale>
#include <QString>

// Journal text as it goes into assistant prompts.
namespace JournalText {

// The day of the month and the month as the locale writes them in a long date, without the year and
// the weekday ("15 December" in a British locale, "December 15" in an American one, "15. Dezember" in a
// German one, "12月15日" in a Japanese one), in the local time zone.
QString dayAndMonth(const QDateTime& day, const QLocale& locale = QLocale());

// The first `count` characters as a person sees them (a flag or an accented letter is one), so a
// cut never splits one; a shorter text comes whole.
QString leadingCharacters(const QString& text, int count);

} // namespace JournalText
