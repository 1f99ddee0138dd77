/*
 * Opens a space or sheet of the root window from one enum value, so that a data-driven test can
 * run the same checks on each of them. A test takes its rows from the list and hands each value to
 * open(), which changes the fixture's state or works the window's own controls and returns the
 * widget to look at. A space is waited for, since it is built on a later turn of the event loop; a
 * sheet gets no wait of its own. A null return means the view did not open, so callers check it
 * before use.
 */
#pragma once

#include "kit/SheetLayer.h"
#include "model/Entry.h"
#include "model/Idea.h"
#include "model/TodoItem.h"
#include "screens/BriefSheet.h"
#include "screens/IdeasSpaceView.h"
#include "screens/SpaceSheet.h"
#include "screens/TodoSpaceView.h"
#include "tests/app/RootWindowFixture.h"

#include <QAbstractButton>
#include <QtTest>

// Every space and every sheet a person can open in the root window, for tests that go through them all.
enum class Shown {
    Home,
    Journal,
    Todo,
    Ideas,
    Insights,
    Ask,
    Settings,
    Pairing,
    LifeMap,
    DigIn,
    Brief,
    NewIdea,
    BuildOut,
};

namespace ShownViews {

// A value added to Shown has to be added here by hand too, or the tests that loop over this list
// pass without opening it.
inline QList<QPair<const char*, Shown>> all()
{
    return {{"Home", Shown::Home},
            {"Journal", Shown::Journal},
            {"To-do", Shown::Todo},
            {"Ideas", Shown::Ideas},
            {"Insights", Shown::Insights},
            {"ask sheet", Shown::Ask},
            {"settings sheet", Shown::Settings},
            {"pairing sheet", Shown::Pairing},
            {"life map", Shown::LifeMap},
            {"dig-in sheet", Shown::DigIn},
            {"brief sheet", Shown::Brief},
            {"new idea sheet", Shown::NewIdea},
            {"idea build-out sheet", Shown::BuildOut}};
}

// The sheet layer that shows `content`, or nullptr.
inline SheetLayer* layerOf(QWidget* content)
{
    // The walk starts at `content` itself, so a layer passed in is its own answer; a null
    // `content` skips the loop.
    for (QWidget* w = content; w; w = w->parentWidget()) {
        if (auto* layer = qobject_cast<SheetLayer*>(w))
            return layer;
    }
    return nullptr;
}

// Switches `root` to `space` and returns its content once it is built (on a later event-loop turn).
inline QWidget* showSpace(MacSpace space, MacAppState& state, MacRootView& root)
{
    state.setSpace(space);
    // Runs the event loop until all three hold or the default five seconds of qWaitFor() are over.
    // The content is tested for null before it is asked whether it is visible.
    const bool built = QTest::qWaitFor([&] {
        return root.shownSpace() == space && root.spaceContent() && root.spaceContent()->isVisible();
    });
    return built ? root.spaceContent() : nullptr;
}

// Opens `shown` in `root` the way the window does and returns the widget that shows it: the space's
// content, or the sheet's layer; nullptr when it does not open.
inline QWidget* open(Shown shown, RootWindowFixture& fixture, MacRootView& root)
{
    MacAppState& state = fixture.state;
    switch (shown) {
    case Shown::Home:
        return showSpace(MacSpace::home, state, root);
    case Shown::Journal:
        return showSpace(MacSpace::journal, state, root);
    case Shown::Todo:
        return showSpace(MacSpace::todo, state, root);
    case Shown::Ideas:
        return showSpace(MacSpace::ideas, state, root);
    case Shown::Insights:
        return showSpace(MacSpace::insights, state, root);
    case Shown::Ask:
        state.setShowAsk(true);
        return root.sheet(RootSheet::ask);
    case Shown::Settings:
        state.setShowSettings(true);
        return root.sheet(RootSheet::settings);
    case Shown::Pairing: {
        // Pairing is reached through a button inside the settings sheet, so that sheet has to be
        // open first.
        state.setShowSettings(true);
        auto* pair =
            root.sheet(RootSheet::settings)->findChild<QAbstractButton*>(QStringLiteral("pairButton"));
        if (!pair)
            return nullptr;
        pair->click();
        SheetLayer* settings = root.sheet(RootSheet::settings);
        // The pairing layer is found by elimination: a visible layer of the window that is neither
        // the settings layer nor inside it. findChildren() returns hidden layers as well, hence
        // the visibility test.
        for (SheetLayer* layer : root.window()->findChildren<SheetLayer*>()) {
            if (layer != settings && layer->isVisible() && !settings->isAncestorOf(layer))
                return layer;
        }
        return nullptr;
    }
    case Shown::LifeMap:
        state.setShowLifeMap(true);
        return root.sheet(RootSheet::lifeMap);
    case Shown::DigIn: {
        const QList<Entry*> entries = fixture.context().fetch<Entry>();
        if (entries.isEmpty())
            return nullptr;
        state.setDigInEntryID(entries.first()->id());
        return root.digInSheet();
    }
    case Shown::Brief: {
        auto* space = qobject_cast<TodoSpaceView*>(showSpace(MacSpace::todo, state, root));
        const QList<TodoItem*> todos = fixture.context().fetch<TodoItem>();
        if (!space || todos.isEmpty())
            return nullptr;
        // The brief belongs to the to-do space, so the space is shown first and the layer is then
        // looked up from the brief's content.
        space->setBriefFor(todos.first());
        return layerOf(space->briefSheet());
    }
    case Shown::NewIdea:
    case Shown::BuildOut: {
        auto* space = qobject_cast<IdeasSpaceView*>(showSpace(MacSpace::ideas, state, root));
        if (!space)
            return nullptr;
        if (shown == Shown::NewIdea) {
            space->openNewIdea();
        } else {
            // Taken from the ideas the space shows, not from the store.
            const QList<Idea*> ideas = space->visibleIdeas();
            if (ideas.isEmpty())
                return nullptr;
            space->openBuildOut(*ideas.first());
        }
        return space->sheet()->layer();
    }
    }
    // Each case above returns, so only a value outside the enum gets here.
    return nullptr;
}

} // namespace ShownViews

// Lets a Shown be a QTest data column and be read back with QFETCH.
Q_DECLARE_METATYPE(Shown)
