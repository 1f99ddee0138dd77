/*
 * Fills a table of widget factories, one per slot of the root window, and answers lookups on it.
 * standard() binds each slot to a lambda that builds its screen from the environment it is handed
 * at call time, so no window is tied to the table. The lookup methods return a copy of the slot's
 * factory or a placeholder builder, so a caller can invoke the result without testing it. shared()
 * keeps one mutable table for the process, and replacing a slot there affects only later lookups.
 */
#include "app/RootContent.h"

#include "assistant/sheets/SettingsView.h"
#include "dictation/RecorderLayers.h"
#include "dictation/TalkView.h"
#include "features/TaskOwner.h"
#include "kit/HUDBackground.h"
#include "model/TodoItem.h"
#include "screens/AskView.h"
#include "screens/CommandCentreView.h"
#include "screens/DigInView.h"
#include "screens/IdeasSpaceView.h"
#include "screens/InsightsSpaceView.h"
#include "screens/JournalSpaceView.h"
#include "screens/LifeMapView.h"
#include "screens/TodoSpaceView.h"

#include <QWidget>

namespace {

// Has the signature of RootContent::Factory, so spaceFactory() can return its address as it
// stands.
QWidget* emptySpace(const RootEnvironment&, QWidget* parent)
{
    return new QWidget(parent);
}

// An empty sheet of the usual size, so that opening and closing it looks and behaves as the real one.
QWidget* emptySheet(QWidget* parent)
{
    auto* sheet = new HUDBackground(parent);
    // Fixed here because nothing is put inside that could give the placeholder a size.
    sheet->setFixedSize(620, 480);
    return sheet;
}

} // namespace

RootContent RootContent::standard()
{
    RootContent content;
    content.sheets[RootSheet::settings] = [](const RootEnvironment& environment, QWidget* parent) {
        return new SettingsView(environment.state, parent);
    };
    content.talk = [](const RootEnvironment& environment, QWidget* parent) {
        // Taken once per view and copied into the closure, so the view and its recorders go by the
        // same clock. A recorder is made only when the view calls the closure, and each call makes
        // a new one.
        const DictationClock clock = DictationClock::system();
        return new TalkView(
            environment.context, environment.state,
            [clock] { return std::make_shared<MacRecorder>(RecorderLayers::standard(), clock); }, clock,
            parent);
    };
    content.sheets[RootSheet::ask] = [](const RootEnvironment& environment, QWidget* parent) {
        return new AskView(environment.context, environment.state, parent);
    };
    content.digIn = [](Entry& entry, const RootEnvironment& environment, std::function<void()> dismiss,
                       QWidget* parent) {
        return new DigInView(entry, environment.context, environment.state, std::move(dismiss), parent);
    };
    content.spaces[MacSpace::home] = [](const RootEnvironment& environment, QWidget* parent) {
        return new CommandCentreView(environment.context, environment.state, parent);
    };
    content.spaces[MacSpace::journal] = [](const RootEnvironment& environment, QWidget* parent) {
        return new JournalSpaceView(environment.context, environment.state, parent);
    };
    // Also handed the sheet host, as this space raises sheets that must cover the whole window.
    content.spaces[MacSpace::todo] = [](const RootEnvironment& environment, QWidget* parent) {
        return new TodoSpaceView(environment.context, environment.state, environment.sheetHost, parent);
    };
    content.spaces[MacSpace::ideas] = [](const RootEnvironment& environment, QWidget* parent) {
        return new IdeasSpaceView(environment.context, environment.state, environment.sheetHost, parent);
    };
    content.spaces[MacSpace::insights] = [](const RootEnvironment& environment, QWidget* parent) {
        return new InsightsSpaceView(environment.context, environment.state, parent);
    };
    content.sheets[RootSheet::lifeMap] = [](const RootEnvironment& environment, QWidget* parent) {
        return new LifeMapView(environment.context, environment.state, parent);
    };
    // Tests for "not you" rather than for a given owner, so an owner added to TaskOwner later
    // would count as able to take the to-do.
    content.assistantCanTake = [](const TodoItem& todo) { return TaskOwner::of(todo) != TaskOwner::you; };
    return content;
}

RootContent& RootContent::shared()
{
    // Built on the first call and returned by reference, so a slot changed through it stays
    // changed until the process ends.
    static RootContent content = standard();
    return content;
}

RootContent::Factory RootContent::spaceFactory(MacSpace space) const
{
    // Uses find() because operator[] would insert an empty slot and can't be called in a const
    // method. The second test catches a slot that exists but was set to nullptr: calling an empty
    // std::function throws.
    const auto found = spaces.find(space);
    if (found != spaces.end() && found->second)
        return found->second;
    return &emptySpace;
}

RootContent::Factory RootContent::sheetFactory(RootSheet sheet) const
{
    const auto found = sheets.find(sheet);
    if (found != sheets.end() && found->second)
        return found->second;
    return [](const RootEnvironment&, QWidget* parent) { return emptySheet(parent); };
}

RootContent::Factory RootContent::talkFactory() const
{
    if (talk)
        return talk;
    // Gets no fixed size, unlike the sheets: the talk overlay's content fills the layer that holds
    // it.
    return [](const RootEnvironment&, QWidget* parent) { return new HUDBackground(parent); };
}

RootContent::DigInFactory RootContent::digInFactory() const
{
    if (digIn)
        return digIn;
    // Drops `dismiss`, so the placeholder has no way to close itself and relies on the sheet's
    // Escape.
    return [](Entry&, const RootEnvironment&, std::function<void()>, QWidget* parent) {
        return emptySheet(parent);
    };
}
