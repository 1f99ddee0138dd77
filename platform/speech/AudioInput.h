#pragma once

#include "platform/speech/AudioBuffer.h"
#include "platform/speech/AudioFormat.h"

#include <QString>
#include <functional>

class QObject;

// A source of captured sound: the microphone, or a stand-in for it. Used on the main thread only;
// the tap is called there too.
class AudioInput {
public:
    using Tap = std::function<void(const AudioBuffer& buffer)>;
    using AccessAnswer = std::function<void(bool granted)>;
    // A short description of what went wrong, or an empty text.
    using Outcome = std::function<void(const QString& error)>;

    virtual ~AudioInput();

    // Asks whether sound may be captured. The answer comes later, on the main thread, through
    // `receiver`, and never once `receiver` is gone.
    virtual void requestAccess(QObject* receiver, AccessAnswer answer) = 0;
    // The format captured buffers come in; no channels means there is no input to capture.
    virtual AudioFormat inputFormat() = 0;
    // From the next start on, `tap` receives buffers of `frames` frames in the input format (the
    // last one of a finite source may be shorter). Replaces an earlier tap.
    virtual void installTap(int frames, Tap tap) = 0;
    virtual void removeTap() = 0;
    // Starts capturing. `started` answers once, on the main thread, at once or later: empty once the
    // capture runs, else what went wrong. After an empty answer `ended` is called at most once, on the
    // main thread, when the capture ends by itself (its device or the sound server went away). Neither
    // is called once stop() has been called.
    virtual void start(Outcome started, Outcome ended) = 0;
    virtual void stop() = 0;
};
