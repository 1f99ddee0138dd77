#pragma once

#include <QString>
#include <optional>

// Checks, without opening anything, that a path the program is about to use is of the kind it expects
// and belongs to the person running it. Opening a FIFO waits for a writer and a device is no file of
// ours; a link or folder that someone else owns could send our writes, or a change of mode, into a
// place that is not the person's. A link the person owns, leading to a place the person owns (a
// journal kept on another disk), is fine.
namespace ownpath {

enum class Kind { file, folder, any };

struct Problem {
    int code;       // an errno value that fits
    QString reason; // what is there, for a person: "a FIFO", "owned by another user (uid 65534)"
};

// Nothing when nothing is at `path` or what is there (after a link the person owns) is a `kind`
// the person owns (`any`: a file or a folder); otherwise what is wrong with it.
std::optional<Problem> check(const QString& path, Kind kind);

} // namespace ownpath
