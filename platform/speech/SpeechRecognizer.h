#pragma once

#include <QString>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>

class QObject;

// What a recognition run reports: the best text so far (none when there is nothing yet), whether
// the run is over with it, or the error that ended the run. A final result marked `endOfAudio` is
// the last of the audio: everything appended before endAudio() has been heard.
struct RecognitionResult {
    std::optional<QString> text;
    bool isFinal = false;
    std::optional<QString> error;
    bool endOfAudio = false;
};

// Streaming speech recognition of 16 kHz mono 16-bit audio, one utterance per run. Used on the main
// thread; results arrive there too. Each run has its own number: results name the run they belong
// to, a run reports until its final result or error, and a cancelled run reports nothing more.
//
// The audio is one stream, heard in the order it was appended, each sample once. The recogniser
// decides from the sound where an utterance ends, which may be well after the audio got there when
// it lags behind; the audio appended to a run after its end is kept, and the run begun next, right
// upon that run's final result, hears it first. So does it after endAudio(): runs begun upon each
// final result hear the rest, until the final result marked `endOfAudio`.
class SpeechRecognizer {
public:
    using Run = std::uint64_t;
    using Handler = std::function<void(Run run, const RecognitionResult& result)>;
    using Answer = std::function<void(bool ready)>;

    virtual ~SpeechRecognizer();

    // Gets recognition ready (at first use this may load a model off the main thread) and answers
    // through `receiver` whether runs can start. Nothing arrives once `receiver` is gone.
    virtual void prepare(QObject* receiver, Answer answer) = 0;
    // Starts a run whose results go to `handler` through `receiver`. A run still going is cancelled;
    // begun upon the previous run's final result, the run goes on with the audio that came after it.
    virtual Run beginRun(QObject* receiver, Handler handler) = 0;
    // Audio for the run, or for the runs that follow it once it has ended.
    virtual void append(Run run, std::span<const std::int16_t> samples) = 0;
    // No more audio: what was appended is heard to the end, which comes as a final result marked
    // `endOfAudio`.
    virtual void endAudio(Run run) = 0;
    // Ends the run and drops the audio not yet heard.
    virtual void cancel(Run run) = 0;
};
