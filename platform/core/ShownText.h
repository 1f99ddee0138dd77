#pragma once

#include <QByteArray>
#include <QString>
#include <QStringView>

// Text that came from outside (a server's message or error code) made fit to be shown in a label:
// line feeds and tabs become spaces, every other control (a carriage return too) and direction-override
// character is dropped, the ends are trimmed, and what is left is cut to `limit` characters, ending in "…"
// when it was cut. A hostile server can then neither stretch a label to megabytes nor reorder the sentence
// around it.
namespace ShownText {

inline constexpr qsizetype kLimit = 300;

QString clean(QStringView text, qsizetype limit = kLimit);

} // namespace ShownText
