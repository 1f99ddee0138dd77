/*
 * Puts a talk overlay on top of a real store and app state, with microphone, recogniser and time
 * under the test's control. Each recorder the overlay asks for comes from factory(), which notes
 * its fakes in `made`; say() and recorder() then act on the newest one. Recorders and overlay
 * share one fake clock.
 */
#pragma once

#include "dictation/TalkView.h"
#include "kit/HUDButton.h"
#include "model/Session.h"
#include "platform/store/Context.h"
#include "state/MacAppState.h"
#include "tests/dictation/FakeAudioInput.h"
#include "tests/dictation/FakeDictationClock.h"
#include "tests/dictation/ScriptedRecognizer.h"
#include "tests/model/JournalStoreFixture.h"

#include <QLabel>
#include <QTest>
#include <QTextEdit>
#include <memory>

// A talk overlay over a journal of its own, fake microphones and recognisers, and a fake clock.
struct TalkRig {
    struct Made {
        // Both pointers belong to the recorder and end with it; the shared logs can still be read
        // afterwards.
        FakeAudioInput* input;
        ScriptedRecognizer* recognizer;
        std::shared_ptr<FakeAudioInput::Log> microphone;
        std::shared_ptr<ScriptedRecognizer::Log> runs;
    };

    JournalStoreFixture store;
    MacAppState state;
    FakeDictationClock time{QDateTime(QDate(2026, 3, 14), QTime(9, 30))};
    std::vector<Made> made; // one per recorder the overlay asked for
    // Declared last, so the overlay is destroyed before the store, state and clock it uses.
    std::unique_ptr<TalkView> view;

    TalkView::RecorderFactory factory()
    {
        // Captures the rig's address, so the rig must stay where it is while the overlay lives.
        return [this] {
            auto input = std::make_unique<FakeAudioInput>();
            auto recognizer = std::make_unique<ScriptedRecognizer>();
            // Noted before the fakes are moved into the recorder, which leaves these two pointers
            // empty.
            made.push_back({input.get(), recognizer.get(), input->log(), recognizer->log()});
            return std::make_shared<MacRecorder>(RecorderLayers{std::move(input), std::move(recognizer)},
                                                 time.clock());
        };
    }

    // Passing false leaves time to prepare the journal or state before open().
    explicit TalkRig(bool shown = true)
    {
        state.setTalking(true);
        if (shown)
            open();
    }

    void open()
    {
        view = std::make_unique<TalkView>(store.context(), state, factory(), time.clock());
        view->resize(1280, 860);
        view->show();
    }

    // Needs a recorder to have been made already, as back() on an empty vector is undefined.
    Made& recorder() { return made.back(); }
    void press(Qt::Key key) { QTest::keyClick(view.get(), key); }
    void say(const QString& text, bool isFinal = false)
    {
        ScriptedRecognizer::say(*recorder().runs, {text, isFinal, std::nullopt});
    }
    template <typename T = QWidget> T* child(const char* name) const
    {
        return view->findChild<T*>(QString::fromLatin1(name));
    }
    QString text(const char* name) const { return child<QLabel>(name)->text(); }
    // Asks about visibility relative to the overlay, so it doesn't depend on the overlay itself
    // being on screen.
    bool showing(const char* name) const { return child(name)->isVisibleTo(view.get()); }
    QString transcript() const { return child<QTextEdit>("transcript")->toPlainText(); }
    void click(const char* name)
    {
        // Aims at the centre of the button's body, which need not be the centre of the widget.
        QTest::mouseClick(child<HUDButton>(name), Qt::LeftButton, {},
                          child<HUDButton>(name)->bodyRect().center());
    }

    QList<Session*> sessions() { return store.context().fetch<Session>(); }
};
