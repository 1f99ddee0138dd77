#pragma once

#include "platform/speech/AudioBuffer.h"
#include "platform/speech/AudioFormat.h"

#include <cstddef>
#include <vector>

// Turns interleaved frames of any supported format into an AudioBuffer: channel 0 as float, and the
// same channel resampled to 16 kHz mono 16-bit. The converter keeps its filter and resampling
// position between calls, so a stream cut into buffers converts as one piece.
class AudioConverter {
public:
    explicit AudioConverter(const AudioFormat& format);

    const AudioFormat& format() const { return m_format; }
    // `data` holds `frames` whole frames in the converter's format.
    AudioBuffer convert(const char* data, std::size_t frames);

private:
    float sampleAt(const char* frame) const;
    float lowPass(float sample);

    AudioFormat m_format;
    double m_step;                // input samples per output sample
    std::vector<float> m_taps;    // anti-alias filter, empty when not downsampling
    std::vector<float> m_history; // the last inputs the filter still needs, oldest first
    double m_nextPosition = 0;    // input index (over the whole stream) of the next output sample
    long long m_consumed = 0;     // input samples seen before the current buffer
    float m_previous = 0;         // the filtered sample just before the current buffer
};
