#pragma once

#include "dictation/MacRecorder.h"
#include "tests/dictation/FakeAudioInput.h"
#include "tests/dictation/FakeDictationClock.h"
#include "tests/dictation/ScriptedRecognizer.h"

#include <memory>

// A recorder over a fake microphone, a scripted recogniser and a fake clock.
struct RecorderRig {
    FakeDictationClock time;
    FakeAudioInput* input;          // owned by the recorder
    ScriptedRecognizer* recognizer; // owned by the recorder
    std::shared_ptr<FakeAudioInput::Log> microphone;
    std::shared_ptr<ScriptedRecognizer::Log> runs;
    std::unique_ptr<MacRecorder> recorder;

    RecorderRig()
    {
        auto fakeInput = std::make_unique<FakeAudioInput>();
        auto fakeRecognizer = std::make_unique<ScriptedRecognizer>();
        input = fakeInput.get();
        recognizer = fakeRecognizer.get();
        microphone = fakeInput->log();
        runs = fakeRecognizer->log();
        recorder = std::make_unique<MacRecorder>(
            RecorderLayers{std::move(fakeInput), std::move(fakeRecognizer)}, time.clock());
    }

    // What stop() answered, once it has.
    struct Stopped {
        QString text;
        double seconds;
    };
    std::optional<Stopped> stopped;

    void stop()
    {
        recorder->stop([this](const QString& text, double seconds) { stopped = Stopped{text, seconds}; });
    }
    void say(const QString& text, bool isFinal = false, SpeechRecognizer::Run run = 0)
    {
        ScriptedRecognizer::say(*runs, {text, isFinal, std::nullopt}, run);
    }
};
