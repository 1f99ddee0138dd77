#pragma once

#include "dictation/DictationClock.h"
#include "dictation/RecorderLayers.h"

#include <QDateTime>
#include <QObject>
#include <QString>
#include <chrono>
#include <functional>
#include <optional>

// Captures the microphone and turns speech into text while the person talks. The text comes in two
// parts: `committed`, the finished text of the recognition runs that have ended, and `partial`, the
// running text of the current run. A run ends at each final result or error; while recording goes
// on the next one starts, so a dictation has no length limit. Main thread only; every setter
// notifies only when the value changes.
//
// Starts do not overlap: a start is refused while another start or a stop is under way, and a start
// gives up after each wait (microphone access, recogniser loading) when it was cancelled meanwhile.
// One recorder in the process records at a time, since there is one decoder.
//
// A microphone that stops by itself mid-recording (its device or the sound server went away) ends
// the recording: captureLost is signalled, and unless its receiver stops the recorder there and then
// (to save what was heard), the recorder stops itself and drops the text. Such a stop skips the
// capture's tail, its duration runs to when the audio stopped, and the state is `failed` with why.
class MacRecorder : public QObject {
    Q_OBJECT
public:
    struct State {
        enum Kind { failed, idle, starting, recording };
        State(Kind k = idle, QString why = {}) : kind(k), message(std::move(why)) {}
        static State failedWith(QString message) { return {failed, std::move(message)}; }

        Kind kind;
        QString message; // why the start failed; empty unless failed

        bool operator==(const State&) const = default;
    };

    using StopDone = std::function<void(const QString& text, double seconds)>;

    static constexpr int kTapFrames = 2048;
    // How long the microphone stays on after stop, for the last words still on their way.
    static constexpr std::chrono::milliseconds kCaptureTail{900};
    // How long stop then waits at most for the recogniser to hear the rest of what was captured.
    static constexpr std::chrono::milliseconds kDecodeLimit{10000};
    // The pause before a run that follows a failed run, so a failing recogniser cannot spin.
    static constexpr std::chrono::milliseconds kRetryAfterError{500};

    MacRecorder(RecorderLayers layers, DictationClock clock, QObject* parent = nullptr);
    ~MacRecorder() override; // stops capturing

    State state() const { return m_state; }
    QString committed() const { return m_committed; }
    QString partial() const { return m_partial; }
    float level() const { return m_level; }
    std::optional<QDateTime> startedAt() const { return m_startedAt; }
    QString transcript() const { return transcript(m_committed, m_partial); }
    // Between stop() and its answer: the capture's tail, then the recogniser finishing.
    bool isStopping() const { return m_stopping; }

    // Asks for the microphone and the recogniser, then records. Every failure ends in `failed`; the
    // microphone's start may take a while (the sound server answers on its own time), and `starting`
    // lasts until it does.
    void start();
    // Stops capturing once kCaptureTail has passed, waits until the recogniser has heard everything
    // captured (kDecodeLimit at most), then calls `done` with the whole text and the seconds from the
    // start of recording to the end of the capture. The state is idle from the call on. When not
    // recording, calls `done` at once with the transcript and 0 and changes nothing.
    void stop(StopDone done);
    // Drops the recording or the start under way, and the failure message.
    void cancel();

    // Loudness of channel-0 samples: their root mean square times 8, at most 1; 0 for no data.
    static float bufferLevel(const float* channel0, std::size_t frames);
    // `committed` after the running text `partial` joins it: trimmed, one space apart, when not empty.
    static QString commitPartial(const QString& committed, const QString& partial);
    static QString transcript(const QString& committed, const QString& partial);

signals:
    void stateChanged();
    void committedChanged();
    void partialChanged();
    void levelChanged();
    void startedAtChanged();
    void transcriptChanged();
    void stoppingChanged();
    // The microphone stopped by itself while recording; the state is still `recording`.
    void captureLost();

private:
    void setState(State state);
    void setCommitted(const QString& text);
    void setPartial(const QString& text);
    void setLevel(float level);
    void setStartedAt(std::optional<QDateTime> at);

    void accessAnswered(unsigned attempt, bool granted);
    void recognizerReady(unsigned attempt, bool ready);
    void inputStarted(unsigned attempt, const QString& error);
    void inputEnded(unsigned attempt, const QString& why);
    void fail(const QString& message);
    void handleBuffer(const AudioBuffer& buffer);
    void beginRecognition();
    void handleResult(SpeechRecognizer::Run run, const RecognitionResult& result);
    void commit();
    void endRun();
    void tearDownCapture();
    void endCapture(unsigned session);
    void finishStop();
    void setStopping(bool stopping);
    void release();
    bool claim();

    RecorderLayers m_layers;
    DictationClock m_clock;
    State m_state;
    QString m_committed;
    QString m_partial;
    float m_level = 0;
    std::optional<QDateTime> m_startedAt;
    std::optional<std::chrono::steady_clock::time_point> m_startedSteady;
    std::optional<SpeechRecognizer::Run> m_run;
    unsigned m_attempt = 0; // the start under way; answers for an earlier one are dropped
    unsigned m_session = 0; // the recording under way; delayed restarts of an earlier one are dropped
    bool m_stopping = false;
    bool m_capturing = false;
    StopDone m_stopDone;
    double m_recordedSeconds = 0; // of the recording being stopped, once its capture ended
    QString m_lost;               // why the microphone stopped by itself; empty while it runs
};
