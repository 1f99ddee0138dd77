#pragma once

#include <QString>
#include <functional>
#include <optional>

class MacAppState;

namespace store {
class Context;
}

// How every screen saves after an edit: a failed save is shown, never passed off as saved.
//
//     const QDateTime before = todo->completedAt();
//     todo->setCompletedAt(now);
//     ScreenSave::saveOrFlash(context, state, [&] { todo->setCompletedAt(before); });
namespace ScreenSave {

// Saves the context. When the store refuses, runs `undo` (which puts back what the edit changed and
// removes what it inserted, so the screen shows what is stored), logs the failure and returns the
// text to show: "Couldn't save: " and the error's description. Nothing when the save went through.
std::optional<QString> save(store::Context& context, const std::function<void()>& undo);

// save(), flashing the failure's text on the window's notice; true when saved. Spaces use this;
// sheets show save()'s text in place.
bool saveOrFlash(store::Context& context, MacAppState& state, const std::function<void()>& undo);

} // namespace ScreenSave
