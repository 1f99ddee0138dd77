#pragma once

#include <QString>

// What the recorder tells the person when a start fails.
namespace RecorderTexts {

inline QString microphoneRefused()
{
    return QStringLiteral("Quorvel can't use the microphone. Allow microphone access for Quorvel in your "
                          "desktop's privacy or sound settings.");
}

inline QString speechUnavailable()
{
    return QStringLiteral(
        "Quorvel needs speech recognition. Install the Debian package pocketsphinx-en-us, then try again.");
}

inline QString noMicrophone()
{
    return QStringLiteral("No microphone is available.");
}

inline QString couldNotStart(const QString& description)
{
    return QStringLiteral("Couldn't start the microphone: ") + description;
}

// The microphone stopped by itself during a recording.
inline QString microphoneStopped(const QString& description)
{
    return QStringLiteral("The microphone stopped: ") + description;
}

inline QString alreadyRunning()
{
    return QStringLiteral("Dictation is already running in another window.");
}

} // namespace RecorderTexts
