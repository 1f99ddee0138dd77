#pragma once

#include "platform/speech/SpeechRecognizer.h"

#include <QPointer>
#include <memory>
#include <vector>

// A recogniser whose results the test writes. It keeps every run it was asked for and what was done
// to it, and delivers whatever the test says to whichever run the test names, stale ones included.
// Unless told otherwise it has heard everything by the end of audio: endAudio() answers at once with
// the run's final result marked as the end of audio.
class ScriptedRecognizer final : public SpeechRecognizer {
public:
    struct RunLog {
        Run id;
        QPointer<QObject> receiver;
        Handler handler;
        std::size_t samples = 0;
        bool endedAudio = false;
        bool cancelled = false;
    };
    struct Log {
        int prepares = 0;
        std::vector<RunLog> runs;
    };

    ScriptedRecognizer() : m_log(std::make_shared<Log>()) {}

    std::shared_ptr<Log> log() const { return m_log; }

    bool ready = true;
    bool holdPrepare = false;
    bool finishOnEndAudio = true;

    void prepare(QObject* receiver, Answer answer) override
    {
        ++m_log->prepares;
        if (holdPrepare) {
            m_heldReceiver = receiver;
            m_held = std::move(answer);
            return;
        }
        answer(ready);
    }
    void answerPrepare(bool isReady)
    {
        if (m_held && m_heldReceiver)
            std::exchange(m_held, nullptr)(isReady);
    }
    Run beginRun(QObject* receiver, Handler handler) override
    {
        const Run id = Run(m_log->runs.size() + 1);
        m_log->runs.push_back({id, receiver, std::move(handler)});
        return id;
    }
    void append(Run run, std::span<const std::int16_t> samples) override
    {
        find(run).samples += samples.size();
    }
    void endAudio(Run run) override
    {
        find(run).endedAudio = true;
        if (finishOnEndAudio)
            say(*m_log, {std::nullopt, true, std::nullopt, true}, run);
    }
    void cancel(Run run) override { find(run).cancelled = true; }

    // Delivers a result of `run` (the latest when 0) to its receiver, if that still exists.
    static void say(Log& log, RecognitionResult result, Run run = 0)
    {
        RunLog& target = run == 0 ? log.runs.back() : log.runs.at(run - 1);
        if (target.receiver)
            Handler(target.handler)(target.id, result);
    }

private:
    RunLog& find(Run run) { return m_log->runs.at(run - 1); }

    std::shared_ptr<Log> m_log;
    QPointer<QObject> m_heldReceiver;
    Answer m_held;
};
