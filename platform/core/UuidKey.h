#pragma once

#include <QString>
#include <QUuid>

// A UUID in the upper-case hyphenated form, without braces, that keys written outside the store use
// (the assistant's caches and request lines, search chunk keys, photo asset names), so that a key
// made here matches one the phone made. The store itself keeps UUIDs in lower case; see
// platform/store/ValueCoding.h.
QString uuidKey(const QUuid& id);
