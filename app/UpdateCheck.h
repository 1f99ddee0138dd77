#pragma once

#include <QString>
#include <QUrl>

namespace UpdateCheck {

// A newer release described by the update manifest.
struct Latest {
    QString version; // as shown to people
    qint64 build = 0;
    QUrl url; // where it can be downloaded

    friend bool operator==(const Latest&, const Latest&) = default;
};

} // namespace UpdateCheck
