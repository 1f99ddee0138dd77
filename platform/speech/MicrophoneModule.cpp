// The entry of the microphone module (see Microphone.h).
#include "platform/speech/QtAudioInput.h"

#include <QtGlobal>

extern "C" Q_DECL_EXPORT AudioInput* quorvelCreateMicrophone()
{
    return new QtAudioInput();
}
