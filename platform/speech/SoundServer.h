#pragma once

#include <QByteArray>
#include <QList>
#include <chrono>
#include <optional>

// What the desktop's sound server (PulseAudio, or PipeWire through its PulseAudio interface) says
// about recording. Qt's sound backend marks no input as the default, so the microphone asks here.
namespace SoundServer {

// The name of the source the server records from by default; nothing when no server answers
// within `limit` (none running is known at once) or it has no default.
std::optional<QByteArray> defaultSourceName(std::chrono::milliseconds limit = std::chrono::milliseconds(500));

// The input to record from: the one whose id is the server's default source when it is listed,
// else `fallback` (Qt's own choice). A device is anything with id(), as QAudioDevice.
template <typename Device>
Device chooseInput(const QList<Device>& inputs, const std::optional<QByteArray>& serverDefault,
                   const Device& fallback)
{
    if (serverDefault && !serverDefault->isEmpty())
        for (const Device& input : inputs)
            if (input.id() == *serverDefault)
                return input;
    return fallback;
}

} // namespace SoundServer
