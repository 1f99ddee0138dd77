#include "dictation/RecorderLayers.h"

#include "platform/speech/PocketSphinxRecognizer.h"
#include "platform/speech/QtAudioInput.h"

RecorderLayers RecorderLayers::standard()
{
    return {std::make_unique<QtAudioInput>(), std::make_unique<PocketSphinxRecognizer>()};
}
