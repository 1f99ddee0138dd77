#pragma once

#include <QString>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>

class QObject;

// What a recognition run reports: the best text so far (none when there is nothing yet), whether
// the run is over with it, or the error that ended the run.
struct RecognitionResult {
    std::optional<QString> text;
    bool isFinal = false;
    std::optional<QString> error;
};

// Streaming speech recognition of 16 kHz mono 16-bit audio, one utterance per run. Used on the main
// thread; results arrive there too. Each run has its own number: results name the run they belong
// to, a run reports until its final result or error, and a cancelled run reports nothing more.
class SpeechRecognizer {
public:
    using Run = std::uint64_t;
    using Handler = std::function<void(Run run, const RecognitionResult& result)>;
    using Answer = std::function<void(bool ready)>;

    virtual ~SpeechRecognizer();

    // Gets recognition ready (at first use this may load a model off the main thread) and answers
    // through `receiver` whether runs can start. Nothing arrives once `receiver` is gone.
    virtual void prepare(QObject* receiver, Answer answer) = 0;
    // Starts a run whose results go to `handler` through `receiver`. A run still going is cancelled.
    virtual Run beginRun(QObject* receiver, Handler handler) = 0;
    // Audio for the run; ignored once the run has ended or was cancelled.
    virtual void append(Run run, std::span<const std::int16_t> samples) = 0;
    // No more audio: the run ends with a final result.
    virtual void endAudio(Run run) = 0;
    virtual void cancel(Run run) = 0;
};
