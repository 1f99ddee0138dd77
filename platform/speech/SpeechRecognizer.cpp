/*
 * Defines the interface's virtual destructor out of line, in one place.
 */
#include "platform/speech/SpeechRecognizer.h"

SpeechRecognizer::~SpeechRecognizer() = default;
