#pragma once

#include "platform/speech/SpeechRecognizer.h"
#include "platform/tasks/Task.h"

#include <QString>
#include <memory>

// Streaming recognition with the process's one PocketSphinx decoder (the en-us model of the
// installed pocketsphinx-en-us package). Each recogniser feeds the decoder from a worker thread of
// its own; the first prepare() loads the decoder there. A run is one utterance: it reports a partial
// result whenever a buffer changed the best text, and ends with a final result when speech turns to
// silence, after 30 seconds of unbroken speech, or at the end of audio. Where an utterance ends is
// decided on the worker, buffer by buffer, so the same audio gives the same utterances and the same
// text however far the worker lags behind the audio.
class PocketSphinxRecognizer final : public SpeechRecognizer {
public:
    PocketSphinxRecognizer();
    ~PocketSphinxRecognizer() override;

    // Recognise only the phrases of a JSGF grammar (tests); call before the first prepare().
    static void useGrammar(const QString& jsgfPath);
    // How often the decoder was loaded in this process.
    static int loadCount();

    void prepare(QObject* receiver, Answer answer) override;
    Run beginRun(QObject* receiver, Handler handler) override;
    void append(Run run, std::span<const std::int16_t> samples) override;
    void endAudio(Run run) override;
    void cancel(Run run) override;

    struct Mailbox;
    struct Queue;

private:
    void ensureWorker();

    std::shared_ptr<Mailbox> m_mailbox; // main thread only
    std::shared_ptr<Queue> m_queue;     // shared with the worker
    Task m_worker;
    Run m_lastRun = 0;
};
