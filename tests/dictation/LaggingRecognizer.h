#pragma once

#include "platform/speech/SpeechRecognizer.h"

#include <functional>
#include <memory>
#include <vector>

// Another recogniser behind a hold: while `holding`, the audio and its end wait here, as they would
// for a recogniser too slow for the microphone; release() passes them on in the order they came.
// Counts the samples appended, so a test can tell when a whole recording has been captured.
class LaggingRecognizer final : public SpeechRecognizer {
public:
    struct Log {
        std::size_t samples = 0;
        bool holding = false;
        std::vector<std::function<void()>> held;
    };

    explicit LaggingRecognizer(std::unique_ptr<SpeechRecognizer> inner)
        : m_inner(std::move(inner)), m_log(std::make_shared<Log>())
    {
    }

    std::shared_ptr<Log> log() const { return m_log; }

    static void release(Log& log)
    {
        log.holding = false;
        for (auto& call : std::exchange(log.held, {}))
            call();
    }

    void prepare(QObject* receiver, Answer answer) override { m_inner->prepare(receiver, std::move(answer)); }
    Run beginRun(QObject* receiver, Handler handler) override
    {
        return m_inner->beginRun(receiver, std::move(handler));
    }
    void append(Run run, std::span<const std::int16_t> samples) override
    {
        m_log->samples += samples.size();
        pass([inner = weakInner(), run, copy = std::vector<std::int16_t>(samples.begin(), samples.end())] {
            if (auto recognizer = inner.lock())
                recognizer->append(run, copy);
        });
    }
    void endAudio(Run run) override
    {
        pass([inner = weakInner(), run] {
            if (auto recognizer = inner.lock())
                recognizer->endAudio(run);
        });
    }
    void cancel(Run run) override { m_inner->cancel(run); }

private:
    std::weak_ptr<SpeechRecognizer> weakInner() const { return m_inner; }
    void pass(std::function<void()> call)
    {
        if (m_log->holding)
            m_log->held.push_back(std::move(call));
        else
            call();
    }

    std::shared_ptr<SpeechRecognizer> m_inner;
    std::shared_ptr<Log> m_log;
};
