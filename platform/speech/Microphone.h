#pragma once

#include "platform/speech/AudioInput.h"

#include <QString>
#include <memory>

// The default microphone. The sound server's client, which captures it, lives in a module of its own
// beside the program, so that it is loaded only once a microphone is first asked for, not at every
// start. Without the module the input has no channels (no input to capture)
// and its start says why.
namespace Microphone {

// The module's file name.
inline constexpr char kModuleFile[] = "libquorvel_microphone.so";

// The microphone from the module in the program's folder or, for programs run from elsewhere in the
// build (tests), in the build's folder. The module is opened once and never closed.
std::unique_ptr<AudioInput> make();

// The microphone from the module at `path`, opened anew.
std::unique_ptr<AudioInput> makeFrom(const QString& path);

} // namespace Microphone
