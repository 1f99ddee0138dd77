/*
 * Saves a store's context and turns a refusal into text to show, after the edit is undone;
 * saveOrFlash wraps save and passes that text to the window's notice.
 */
#include "screens/ScreenSave.h"

#include "platform/log/Log.h"
#include "platform/store/Context.h"
#include "state/MacAppState.h"

namespace ScreenSave {

std::optional<QString> save(store::Context& context, const std::function<void()>& undo)
{
    // Exceptions other than StoreError pass through to the caller, without undo.
    try {
        context.save();
        return std::nullopt;
    } catch (const store::StoreError& error) {
        // An empty undo is skipped, since calling an empty std::function throws.
        if (undo)
            undo();
        // The description names the store's file and SQLite's text, never journal text.
        qCWarning(logStore).noquote() << "Save after an edit failed:" << error.description();
        return QStringLiteral("Couldn't save: ") + error.description();
    }
}

bool saveOrFlash(store::Context& context, MacAppState& state, const std::function<void()>& undo)
{
    const std::optional<QString> failure = save(context, undo);
    if (failure)
        state.flash(*failure);
    return !failure;
}

} // namespace ScreenSave
