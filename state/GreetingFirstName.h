#pragma once

#include <QString>

class UserDefaults;

// The person's first name for greetings and prompts: the "profile.firstName" preference as stored when
// not empty, else the first word of the computer user's full name, else "there".
QString greetingFirstName();

// The same from the given preferences and the user's passwd comment field ("Full Name,room,phone,…").
QString greetingFirstName(const UserDefaults& defaults, const QString& gecos);
