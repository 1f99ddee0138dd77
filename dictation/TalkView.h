#pragma once

#include "dictation/DictationClock.h"
#include "dictation/MacRecorder.h"
#include "kit/HUDBackground.h"

#include <QPointer>
#include <functional>
#include <memory>

class GlowingSymbol;
class HoloCore;
class HUDButton;
class MacAppState;
class QLabel;
class QTextEdit;
class RecordButton;
class Session;

namespace store {
class Context;
}

// The full-window overlay in which the person dictates a session: a record button (or Space) starts
// and stops the recorder, the timer, the level ring and the live transcript follow it, and a stopped
// dictation with words is stored as a new session awaiting write-up. Close (or Escape) discards a
// recording under way. The root window builds one each time MacAppState::talking turns true.
//
// A microphone that stops by itself mid-recording is stopped and saved as a press of stop would; the
// recording items stay, with the recorder's failure message and a word that the text was kept.
//
// A stop already pressed finishes even when the overlay closes during the recorder's closing wait:
// the stop holds the recorder and saves through the context and the state, which outlive the view;
// a failure is then flashed in the notice banner. The view's own recorder is cancelled when the
// view goes, whatever closed it, so the microphone never stays on without the overlay.
class TalkView : public HUDBackground {
    Q_OBJECT
public:
    using RecorderFactory = std::function<std::shared_ptr<MacRecorder>()>;

    // What became of a finished dictation.
    struct SaveOutcome {
        enum Kind { nothing, saved, failed };
        Kind kind = nothing;
        Session* session = nullptr; // the inserted record (also when its save failed)
        QString message;            // when failed: what the person is told
    };

    TalkView(store::Context& context, MacAppState& state, RecorderFactory makeRecorder, DictationClock clock,
             QWidget* parent = nullptr);
    ~TalkView() override;

    // Trims the text; with words left, inserts one session awaiting write-up and saves the context.
    static SaveOutcome saveSession(store::Context& context, const QString& text, double seconds,
                                   const QDateTime& now);

    // The record button's work: start, or stop and save. Does nothing while a stop is under way or
    // when the recording items are not shown.
    void toggleRecording();

    MacRecorder& recorder() const { return *m_recorder; }
    bool saved() const { return m_mode == Mode::saved; }

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    enum class Mode { recording, saved, saveFailed };

    void buildHeader();
    void buildRecordingItems();
    void buildConfirmationItems();
    void buildSaveFailedItems();
    void stopAndSave();
    void close();
    void finished(const SaveOutcome& outcome);
    void retrySave();
    void withdrawUnsaved();
    void setMode(Mode mode);
    void refresh();
    void refreshTimer();
    void scheduleTick();
    void showTranscript();

    store::Context& m_context;
    MacAppState& m_state;
    DictationClock m_clock;
    std::shared_ptr<MacRecorder> m_recorder;
    Mode m_mode = Mode::recording;
    Session* m_unsaved = nullptr;  // inserted, its save failed; withdrawn when the view closes
    bool m_keptBeforeLoss = false; // the recorder failed mid-recording and what it heard is saved

    QLabel* m_title;
    QWidget* m_recordingItems;
    HoloCore* m_core;
    RecordButton* m_recordButton;
    QLabel* m_timer;
    QLabel* m_hint;
    QLabel* m_message;
    QTextEdit* m_transcript;
    QWidget* m_confirmationItems;
    QWidget* m_saveFailedRow;
};
