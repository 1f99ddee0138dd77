#pragma once

#include "state/MacSpace.h"

#include <functional>
#include <map>

class Entry;
class MacAppState;
class QWidget;
class TodoItem;

namespace store {
class Context;
}

// What a window's content is given: the store's main context, the shared state, and the widget a
// space raises its own sheets on (the root view: a sheet covers the whole window, not only the space).
// The window's own sheets open above a space's sheet.
struct RootEnvironment {
    store::Context& context;
    MacAppState& state;
    QWidget& sheetHost;
};

// The window-level sheets that follow a state flag.
enum class RootSheet { ask, settings, lifeMap };

// The contents the root window builds for its spaces, sheets and talk overlay, one factory per slot.
// Every root view reads shared() when it builds a slot. standard() lists the screens the program has;
// an unset slot shows an empty placeholder.
//
// A factory returns a new widget parented to `parent`; the root owns it and deletes it when the slot
// goes away (a sheet or the talk overlay closing, another space chosen). Sheet contents close
// themselves by clearing their state flag; Escape on a sheet does the same.
struct RootContent {
    using Factory = std::function<QWidget*(const RootEnvironment& environment, QWidget* parent)>;
    // The dig-in sheet is given its entry and the window's environment: `dismiss` clears the state's
    // digInEntryID.
    using DigInFactory = std::function<QWidget*(Entry& entry, const RootEnvironment& environment,
                                                std::function<void()> dismiss, QWidget* parent)>;

    std::map<MacSpace, Factory> spaces;
    std::map<RootSheet, Factory> sheets;
    DigInFactory digIn;
    // Built anew each time `talking` becomes true; it closes itself by clearing `talking`.
    Factory talk;
    // Whether the assistant can take on a to-do (its owner is not the person), for the top bar's
    // count of briefs ready. Unset, no to-do has an owner yet and the count stays 0.
    std::function<bool(const TodoItem& todo)> assistantCanTake;

    // The program's own contents: every screen that plugs into the window is listed here.
    static RootContent standard();
    // The contents every root view builds from; starts as standard(). Tests replace slots here.
    static RootContent& shared();

    // The slot's factory when set, else one that builds the empty placeholder.
    Factory spaceFactory(MacSpace space) const;
    Factory sheetFactory(RootSheet sheet) const;
    Factory talkFactory() const;
    DigInFactory digInFactory() const;
};
