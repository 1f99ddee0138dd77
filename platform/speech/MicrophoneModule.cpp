// The entry of the microphone module (see Microphone.h).
#include "platform/speech/PulseAudioInput.h"

#include <QtGlobal>

extern "C" Q_DECL_EXPORT AudioInput* quorvelCreateMicrophone()
{
    return new PulseAudioInput();
}
