/*
 * Gives the width in bytes of one sample, from which bytesPerFrame() derives its result.
 */
#include "platform/speech/AudioFormat.h"

int AudioFormat::bytesPerSample() const
{
    switch (sample) {
    case Sample::uint8:
        return 1;
    case Sample::int16:
        return 2;
    case Sample::int32:
    case Sample::float32:
        return 4;
    }
    return 0;
}
