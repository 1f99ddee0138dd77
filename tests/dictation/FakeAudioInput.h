#pragma once

#include "platform/speech/AudioInput.h"

#include <QPointer>
#include <memory>
#include <optional>

// A microphone the test drives: it answers access and its start at once (or holds the answers until
// told), has the format and start error it is given, hands the tap whatever buffers the test sends,
// and stops by itself when told.
class FakeAudioInput final : public AudioInput {
public:
    struct Log {
        int accessRequests = 0;
        int tapInstalls = 0;
        int starts = 0;
        int stops = 0;
        bool tapped = false;
        bool running = false;
    };

    FakeAudioInput() : m_log(std::make_shared<Log>()) {}
    ~FakeAudioInput() override { m_log->tapped = false; }

    std::shared_ptr<Log> log() const { return m_log; }

    bool granted = true;
    bool holdAccess = false;
    AudioFormat format{16000, 1, AudioFormat::Sample::int16};
    QString startError;
    bool holdStart = false; // the start answers when told, as a slow sound server would

    void requestAccess(QObject* receiver, AccessAnswer answer) override
    {
        ++m_log->accessRequests;
        if (holdAccess) {
            m_heldReceiver = receiver;
            m_held = std::move(answer);
            return;
        }
        answer(granted);
    }
    // Gives the held answer now, as a late answer would come.
    void answerAccess(bool grant)
    {
        if (m_held && m_heldReceiver)
            std::exchange(m_held, nullptr)(grant);
    }
    AudioFormat inputFormat() override { return format; }
    void installTap(int, Tap tap) override
    {
        ++m_log->tapInstalls;
        m_tap = std::move(tap);
        m_log->tapped = true;
    }
    void removeTap() override
    {
        m_tap = nullptr;
        m_log->tapped = false;
    }
    void start(Outcome started, Outcome ended) override
    {
        ++m_log->starts;
        m_ended = std::move(ended);
        m_started = std::move(started);
        if (!holdStart)
            answerStart(startError);
    }
    // Gives the held start its answer now.
    void answerStart(const QString& error)
    {
        if (!m_started)
            return;
        m_log->running = error.isEmpty();
        if (!m_log->running)
            m_ended = nullptr;
        std::exchange(m_started, nullptr)(error);
    }
    void stop() override
    {
        ++m_log->stops;
        m_log->running = false;
        m_started = nullptr;
        m_ended = nullptr;
    }

    // The capture ends by itself, as when the sound server goes away.
    void endCapture(const QString& why)
    {
        m_log->running = false;
        if (m_ended)
            std::exchange(m_ended, nullptr)(why);
    }

    // One captured buffer of `frames` samples, all of `value`.
    void send(float value, std::size_t frames = 2048)
    {
        if (m_log->running && m_tap)
            m_tap({std::vector<float>(frames, value), std::vector<int16_t>(frames, int16_t(value * 32767))});
    }

private:
    std::shared_ptr<Log> m_log;
    Tap m_tap;
    QPointer<QObject> m_heldReceiver;
    AccessAnswer m_held;
    Outcome m_started;
    Outcome m_ended;
};
