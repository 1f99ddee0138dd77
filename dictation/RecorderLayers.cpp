/*
 * Makes a new input and recogniser on each call, owned by the returned struct.
 */
#include "dictation/RecorderLayers.h"

#include "platform/speech/Microphone.h"
#include "platform/speech/PocketSphinxRecognizer.h"

RecorderLayers RecorderLayers::standard()
{
    return {Microphone::make(), std::make_unique<PocketSphinxRecognizer>()};
}
