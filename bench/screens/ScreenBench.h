#pragma once

#include <QString>
#include <QWidget>
#include <functional>
#include <memory>

class MacAppState;

namespace store {
class Context;
}

// The screens' data path over a seeded journal: each row times what a space or sheet costs to
// build and paint (or to scroll) against a baseline that fetches the records it shows with the same
// descriptors and reads what it draws. Every timed run opens a fresh container; medians of 15.
//
// A space adds its rows from a file of its own in this folder:
//
//     static const bool registered = ScreenBench::add({"journal build", 3.0, fetchEntries, buildJournal});
struct ScreenBenchRow {
    QString name;
    // The ratio the measured side must stay within.
    double limit = 3;
    // The bare fetch and reads.
    std::function<void(store::Context& context)> baseline;
    // Timed whole; returns what it built, deleted after the timing. `prepare`, when set, runs first,
    // untimed, and hands its widget to `measured` as `prepared`.
    std::function<std::unique_ptr<QWidget>(store::Context& context, MacAppState& state, QWidget* prepared)>
        measured;
    std::function<std::unique_ptr<QWidget>(store::Context& context, MacAppState& state)> prepare;
};

namespace ScreenBench {

// The size the spaces are grabbed at.
inline constexpr QSize kSpaceSize{1360, 640};

bool add(ScreenBenchRow row);

// Keeps what a baseline read from being optimised away.
void keep(qsizetype value);

// Shows `widget` at `size` (its own size when invalid) and paints it once, as a first frame does.
void showAndPaint(QWidget& widget, QSize size = {});

} // namespace ScreenBench
