#pragma once

#include <QString>
#include <QStringView>
#include <QUrl>
#include <QtGlobal>
#include <chrono>
#include <optional>
#include <stop_token>

class HttpTransport;

// Asks the update endpoint for its manifest "latest.json" and reports the release it describes when
// that release is newer than the running build. Nothing is downloaded or installed, and no failure is
// logged or shown: the caller's periodic re-check is the only retry.
namespace UpdateCheck {

// A newer release described by the update manifest.
struct Latest {
    QString version; // as shown to people
    qint64 build = 0;
    QUrl url; // where it can be downloaded

    friend bool operator==(const Latest&, const Latest&) = default;
};

// What one check found. A check cut short by its caller says nothing about what is on offer, so it
// is told apart from "no newer release": the caller keeps whatever offer it shows.
struct Result {
    std::optional<Latest> latest; // a release newer than the running build; none otherwise
    bool cancelled = false;       // the stop token ended the check; `latest` is then none

    friend bool operator==(const Result&, const Result&) = default;
};

inline constexpr char kUserAgent[] = "Quorvel-Mac";
// Limits the whole check, not only a silence: a manifest that trickles in is given up after it.
inline constexpr std::chrono::seconds kTimeout{15};
// A manifest is a few hundred bytes; anything near this is not one.
inline constexpr qint64 kMaxManifestSize = 64 * 1024;

// Blocking: call it from a worker thread (Task::run). Never throws. Every failure (no valid address,
// transport error, a status other than 200, an unreadable manifest, a download address that is not
// https) gives a result with no release and `cancelled` false; only `stop` gives `cancelled`.
Result latest(std::stop_token stop = {});
// The same over `transport`, compared with `runningBuild`, within `timeout`.
Result latest(const HttpTransport& transport, qint64 runningBuild, std::stop_token stop = {},
              std::chrono::milliseconds timeout = kTimeout);

// A build number in decimal: an optional "+" or "-" and one or more ASCII digits, nothing else, within
// 64 bits. Anything else counts as build 0.
qint64 buildNumber(QStringView text);
// This program's build number.
qint64 runningBuild();

} // namespace UpdateCheck
