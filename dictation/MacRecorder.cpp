/*
 * Runs a dictation as a chain of asynchronous steps. A start claims the process-wide slot, then
 * waits for access, the recogniser and the input in turn; after that, captured buffers feed the
 * current run, and each run that ends is committed and followed by another. A stop lets the
 * capture's tail pass, signals the end of audio and answers once the runs have caught up or the
 * limit passes. Since answers can arrive late, start steps compare m_attempt and delayed calls
 * compare m_session before acting.
 */
#include "dictation/MacRecorder.h"

#include "dictation/RecorderTexts.h"

#include <algorithm>
#include <cmath>

namespace {

// The recorder that holds the decoder: from its start until its stop answers, it fails, or it is
// cancelled or destroyed.
MacRecorder* g_active = nullptr;

} // namespace

MacRecorder::MacRecorder(RecorderLayers layers, DictationClock clock, QObject* parent)
    : QObject(parent), m_layers(std::move(layers)), m_clock(std::move(clock))
{
}

MacRecorder::~MacRecorder()
{
    // Cancels the run directly instead of through a setter, so destruction emits no signals of
    // this class.
    if (m_run)
        m_layers.recognizer->cancel(*m_run);
    tearDownCapture();
    release();
}

bool MacRecorder::claim()
{
    // Only a different holder blocks the claim.
    if (g_active && g_active != this)
        return false;
    g_active = this;
    return true;
}

void MacRecorder::release()
{
    // Does nothing for a recorder that is not the holder. A start refused by claim() also ends in
    // fail(), which calls this, and must not free the slot of the recorder that is running.
    if (g_active == this)
        g_active = nullptr;
}

void MacRecorder::start()
{
    if (m_state.kind == State::recording || m_state.kind == State::starting || m_stopping)
        return;
    // The new number turns answers meant for an earlier start into stale ones; each callback below
    // carries its own copy.
    const unsigned attempt = ++m_attempt;
    setState({State::starting, {}});
    setCommitted({});
    setPartial({});
    m_lost.clear();
    if (!claim()) {
        fail(RecorderTexts::alreadyRunning());
        return;
    }
    m_layers.input->requestAccess(this, [this, attempt](bool granted) { accessAnswered(attempt, granted); });
}

void MacRecorder::accessAnswered(unsigned attempt, bool granted)
{
    if (attempt != m_attempt || m_state.kind != State::starting)
        return; // cancelled while asking
    if (!granted) {
        fail(RecorderTexts::microphoneRefused());
        return;
    }
    m_layers.recognizer->prepare(this, [this, attempt](bool ready) { recognizerReady(attempt, ready); });
}

void MacRecorder::recognizerReady(unsigned attempt, bool ready)
{
    if (attempt != m_attempt || m_state.kind != State::starting)
        return; // cancelled while loading
    if (!ready) {
        fail(RecorderTexts::speechUnavailable());
        return;
    }
    AudioInput& input = *m_layers.input;
    if (input.inputFormat().channels <= 0) {
        fail(RecorderTexts::noMicrophone());
        return;
    }
    input.removeTap();
    input.installTap(kTapFrames, [this](const AudioBuffer& buffer) { handleBuffer(buffer); });
    m_capturing = true; // from here on a teardown stops the input, also while it is starting
    input.start([this, attempt](const QString& error) { inputStarted(attempt, error); },
                [this, attempt](const QString& why) { inputEnded(attempt, why); });
}

void MacRecorder::inputStarted(unsigned attempt, const QString& error)
{
    if (attempt != m_attempt || m_state.kind != State::starting)
        return;
    if (!error.isEmpty()) {
        tearDownCapture();
        fail(RecorderTexts::couldNotStart(error));
        return;
    }
    // Delayed calls left over from the previous recording now see a different number and do
    // nothing.
    ++m_session;
    setStartedAt(m_clock.now());
    m_startedSteady = m_clock.steadyNow();
    setState({State::recording, {}});
    beginRecognition();
}

void MacRecorder::inputEnded(unsigned attempt, const QString& why)
{
    // During a stop's tail the capture was ending anyway: the stop ends as usual.
    if (attempt != m_attempt || !m_capturing || m_state.kind != State::recording || m_stopping)
        return;
    // Set before anything is signalled, because stop() reads it to choose between `idle` and
    // `failed`.
    m_lost = RecorderTexts::microphoneStopped(why);
    // Clears m_capturing, which makes a following stop() skip the tail. The duration is therefore
    // taken here, as endCapture() measures only while capture is still on.
    tearDownCapture();
    if (m_startedSteady)
        m_recordedSeconds = std::chrono::duration<double>(m_clock.steadyNow() - *m_startedSteady).count();
    emit captureLost();
    // A receiver of captureLost may have stopped or cancelled the recorder by now, so the state is
    // looked at again.
    if (m_state.kind == State::recording && !m_stopping)
        stop([](const QString&, double) {}); // nobody took the text
}

void MacRecorder::fail(const QString& message)
{
    // The slot is given back before the state is announced, so a receiver of stateChanged can
    // already start another recorder.
    release();
    setState(State::failedWith(message));
}

void MacRecorder::handleBuffer(const AudioBuffer& buffer)
{
    const float measured = bufferLevel(buffer.channel0.data(), buffer.channel0.size());
    // In the pause after a failed run there is no run: the audio is not recognised, but the level
    // keeps moving.
    if (m_run)
        m_layers.recognizer->append(*m_run, buffer.recognition);
    setLevel(measured);
}

void MacRecorder::beginRecognition()
{
    endRun(); // a run still going is replaced: cancelled, and its late results dropped
    m_run = m_layers.recognizer->beginRun(
        this,
        [this](SpeechRecognizer::Run run, const RecognitionResult& result) { handleResult(run, result); });
}

void MacRecorder::endRun()
{
    if (m_run)
        m_layers.recognizer->cancel(*m_run);
    // With no current run, late results of the cancelled one fail the comparison in
    // handleResult().
    m_run.reset();
}

void MacRecorder::handleResult(SpeechRecognizer::Run run, const RecognitionResult& result)
{
    if (!m_run || run != *m_run)
        return;
    // A result without text leaves the running text as it was.
    if (result.text)
        setPartial(*result.text);
    if (!result.isFinal && !result.error)
        return;
    // Forgotten before the next run begins, or beginRecognition() would cancel a run that has
    // already ended. The commit follows for errors too, so words heard before one are kept.
    m_run.reset();
    commit();
    // During a stop's tail the capture is still on, so this branch is passed over and runs follow
    // each other as in normal recording.
    if (m_stopping && !m_capturing) {
        // Hearing what was captured: each run goes on with the audio after the one before.
        if (result.endOfAudio || result.error)
            finishStop();
        else
            beginRecognition();
        return;
    }
    if (!m_capturing)
        return;
    if (!result.error) {
        beginRecognition();
        return;
    }
    // In the pause the capture may end, another recording may begin or a run may start; the three
    // conditions cover these cases.
    m_clock.after(kRetryAfterError, this, [this, session = m_session] {
        if (session == m_session && m_capturing && !m_run)
            beginRecognition();
    });
}

void MacRecorder::commit()
{
    setCommitted(commitPartial(m_committed, m_partial));
    setPartial({});
}

void MacRecorder::tearDownCapture()
{
    m_layers.input->removeTap();
    // The tap is removed on every call, but the input is stopped only if it was started, so
    // repeated teardowns stop it once.
    if (m_capturing)
        m_layers.input->stop();
    m_capturing = false;
}

void MacRecorder::stop(StopDone done)
{
    // Also answers a second stop() while the first is finishing, since the state left `recording`
    // at once. The first callback stays in place.
    if (m_state.kind != State::recording) {
        done(transcript(), 0);
        return;
    }
    m_stopDone = std::move(done);
    // Comes before the state change, so that a start() made from a stateChanged receiver is
    // refused while this stop is under way.
    setStopping(true);
    setState(m_lost.isEmpty() ? State{State::idle, {}} : State::failedWith(m_lost));
    if (!m_capturing) { // the microphone stopped by itself: there is no tail to wait for
        endCapture(m_session);
        return;
    }
    m_clock.after(kCaptureTail, this, [this, session = m_session] { endCapture(session); });
}

void MacRecorder::endCapture(unsigned session)
{
    if (session != m_session || !m_stopping)
        return;
    // After a lost microphone the duration is already recorded and must not be measured again.
    if (m_capturing) {
        tearDownCapture();
        if (m_startedSteady)
            m_recordedSeconds = std::chrono::duration<double>(m_clock.steadyNow() - *m_startedSteady).count();
    }
    if (!m_run) { // between a failed run and the next: nothing is left to hear
        finishStop();
        return;
    }
    // Set once for all remaining runs, not per run. With the tail, a stop takes about 10.9 seconds
    // at most: 900 ms plus 10000 ms.
    m_clock.after(kDecodeLimit, this, [this, session] {
        if (session == m_session && m_stopping)
            finishStop(); // what was heard so far is kept
    });
    m_layers.recognizer->endAudio(*m_run);
}

void MacRecorder::finishStop()
{
    ++m_session; // the limit's call has nothing left to do
    // The run ends first, so no later result can change the text, and then its unfinished words
    // are committed.
    endRun();
    commit();
    setLevel(0);
    const double seconds = std::exchange(m_recordedSeconds, 0);
    m_startedSteady.reset();
    setStartedAt(std::nullopt);
    setStopping(false);
    release();
    // By now the recorder is no longer stopping and has given up its slot, so `done` sees it at
    // rest.
    const StopDone done = std::exchange(m_stopDone, nullptr);
    done(m_committed, seconds);
}

void MacRecorder::cancel()
{
    switch (m_state.kind) {
    case State::idle:
        return;
    case State::starting:
    case State::failed:
        if (m_stopping) { // what a lost microphone captured is still being heard, for its stop
            setState({State::idle, {}});
            return;
        }
        ++m_attempt;       // answers still on their way are dropped
        tearDownCapture(); // a microphone still starting
        release();
        setState({State::idle, {}});
        return;
    case State::recording:
        setState({State::idle, {}});
        // With m_capturing false, a pending retry and a late inputEnded() have no effect.
        tearDownCapture();
        endRun();
        setCommitted({});
        setPartial({});
        setLevel(0);
        m_startedSteady.reset();
        setStartedAt(std::nullopt);
        release();
        return;
    }
}

float MacRecorder::bufferLevel(const float* channel0, std::size_t frames)
{
    if (!channel0 || frames == 0)
        return 0;
    float sum = 0;
    for (std::size_t i = 0; i < frames; ++i)
        sum += channel0[i] * channel0[i];
    // A steady 0.05 gives 0.05 * 8 = 0.4; a root mean square of 0.125 or more reads as full level.
    return std::min(1.0f, std::sqrt(sum / float(frames)) * 8.0f);
}

QString MacRecorder::commitPartial(const QString& committed, const QString& partial)
{
    // "hello" with " world " gives "hello world"; a partial of nothing but spaces leaves the
    // committed text unchanged.
    const QString trimmed = partial.trimmed();
    if (trimmed.isEmpty())
        return committed;
    return committed.isEmpty() ? trimmed : committed + u' ' + trimmed;
}

QString MacRecorder::transcript(const QString& committed, const QString& partial)
{
    // Joins without trimming, unlike commitPartial(), and adds the space only between two
    // non-empty parts.
    if (committed.isEmpty())
        return partial;
    if (partial.isEmpty())
        return committed;
    return committed + u' ' + partial;
}

void MacRecorder::setState(State state)
{
    // The message is compared too, so a second failure with another text is still announced.
    if (state == m_state)
        return;
    m_state = std::move(state);
    emit stateChanged();
}

void MacRecorder::setCommitted(const QString& text)
{
    if (text == m_committed)
        return;
    m_committed = text;
    emit committedChanged();
    emit transcriptChanged();
}

void MacRecorder::setPartial(const QString& text)
{
    if (text == m_partial)
        return;
    m_partial = text;
    emit partialChanged();
    emit transcriptChanged();
}

void MacRecorder::setLevel(float level)
{
    if (level == m_level)
        return;
    m_level = level;
    emit levelChanged();
}

void MacRecorder::setStopping(bool stopping)
{
    if (stopping == m_stopping)
        return;
    m_stopping = stopping;
    emit stoppingChanged();
}

void MacRecorder::setStartedAt(std::optional<QDateTime> at)
{
    if (at == m_startedAt)
        return;
    m_startedAt = std::move(at);
    emit startedAtChanged();
}
