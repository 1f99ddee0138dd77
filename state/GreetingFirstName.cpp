/*
 * Picks the name to greet with: one overload looks up the user's passwd comment field, the other
 * weighs it against the stored preference.
 */
#include "state/GreetingFirstName.h"

#include "platform/defaults/UserDefaults.h"

#include <pwd.h>
#include <unistd.h>
#include <vector>

QString greetingFirstName()
{
    passwd entry{};
    passwd* found = nullptr;
    std::vector<char> buffer(16384);
    QString gecos;
    // A return of 0 with a null result means no such user, hence both tests. The field points into
    // buffer, so it is copied out here; otherwise gecos stays empty.
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found &&
        found->pw_gecos)
        gecos = QString::fromLocal8Bit(found->pw_gecos);
    return greetingFirstName(UserDefaults::standard(), gecos);
}

QString greetingFirstName(const UserDefaults& defaults, const QString& gecos)
{
    const QString preference = defaults.string(QStringLiteral("profile.firstName"));
    if (!preference.isEmpty())
        return preference;
    // "Jane Doe,Room 2" gives "Jane Doe", then "Jane".
    const QString fullName = gecos.section(QLatin1Char(','), 0, 0);
    // Only spaces separate words: a tab stays part of the name as the person typed it.
    const QStringList words = fullName.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    return words.isEmpty() ? QStringLiteral("there") : words.first();
}
