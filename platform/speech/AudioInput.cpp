/*
 * Anchors the interface's vtable here through its out-of-line virtual destructor.
 */
#include "platform/speech/AudioInput.h"

AudioInput::~AudioInput() = default;
