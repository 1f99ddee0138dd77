#include "app/GreetingFirstName.h"

#include "platform/defaults/UserDefaults.h"

#include <pwd.h>
#include <unistd.h>

QString greetingFirstName()
{
    const passwd* entry = ::getpwuid(::getuid());
    return greetingFirstName(UserDefaults::standard(),
                             entry && entry->pw_gecos ? QString::fromLocal8Bit(entry->pw_gecos) : QString());
}

QString greetingFirstName(const UserDefaults& defaults, const QString& gecos)
{
    const QString preference = defaults.string(QStringLiteral("profile.firstName"));
    if (!preference.isEmpty())
        return preference;
    const QString fullName = gecos.section(QLatin1Char(','), 0, 0);
    // Only spaces separate words: a tab stays part of the name as the person typed it.
    const QStringList words = fullName.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    return words.isEmpty() ? QStringLiteral("there") : words.first();
}
