#pragma once

#include <QByteArrayView>
#include <QString>
#include <QStringView>
#include <initializer_list>
#include <optional>

// Reads JSON without building it: one pass over the bytes that checks they hold exactly one JSON value
// (the JSON grammar, nesting at most kMaxDepth deep) and keeps nothing but what was asked for. Its
// memory does not grow with the input, so a hostile reply (megabytes of "[]," or of one string)
// costs a pass and no more. JsonCoding::parse uses it to refuse such a reply before a tree is built.
namespace JsonScan {

inline constexpr int kMaxDepth = 512;

struct Shape {
    qsizetype values = 0;     // every value, containers and members included
    qsizetype containers = 0; // objects and arrays
};

struct Failure {
    QString what;         // e.g. "unterminated string"
    qsizetype offset = 0; // of the byte where reading stopped
};

// The shape of the one JSON value the bytes hold, or why they hold none.
std::optional<Shape> shape(QByteArrayView bytes, Failure* failure = nullptr);

// The text at `path` (member names from the top-level object down) when the bytes are one valid JSON
// value and that member is a string; at most `maxChars` characters of it are decoded and kept. When a
// member name repeats, its last value counts.
std::optional<QString> string(QByteArrayView bytes, std::initializer_list<QStringView> path,
                              qsizetype maxChars);

} // namespace JsonScan
