#pragma once

#include "platform/speech/AudioInput.h"
#include "platform/speech/SpeechRecognizer.h"

#include <memory>

// What a recorder captures from and recognises with.
struct RecorderLayers {
    std::unique_ptr<AudioInput> input;
    std::unique_ptr<SpeechRecognizer> recognizer;

    // The default microphone and the PocketSphinx recogniser.
    static RecorderLayers standard();
};
