/*
 * Decodes channel 0 of each buffer to floats, low-passes it when the input is faster than 16 kHz,
 * then interpolates at 16 kHz positions and rounds to 16 bits. The filter history, the stream
 * position and the last filtered sample carry over between calls, so buffers must arrive in stream
 * order and one converter serves one stream.
 */
#include "platform/speech/AudioConverter.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

namespace {

constexpr int kFilterTaps = 33;
// Keep speech up to 7.2 kHz; the rest would fold back below 8 kHz after downsampling.
constexpr double kPassBand = 7200.0;

std::vector<float> lowPassTaps(double cutoff) // cutoff in cycles per input sample
{
    std::vector<float> taps(kFilterTaps);
    const int middle = kFilterTaps / 2;
    double sum = 0;
    for (int i = 0; i < kFilterTaps; ++i) {
        const int n = i - middle;
        // At n = 0 the quotient would be zero by zero, so its limit, 2 * cutoff, is used instead.
        const double sinc =
            n == 0 ? 2 * cutoff : std::sin(2 * std::numbers::pi * cutoff * n) / (std::numbers::pi * n);
        const double hamming = 0.54 - 0.46 * std::cos(2 * std::numbers::pi * i / (kFilterTaps - 1));
        taps[i] = float(sinc * hamming);
        sum += taps[i];
    }
    for (float& tap : taps)
        tap = float(tap / sum); // unity gain at 0 Hz
    return taps;
}

// Clamping first keeps out-of-range input from wrapping round; 1.0 gives 32767 and -1.0 gives
// -32767.
int16_t toInt16(float value)
{
    return int16_t(std::lround(std::clamp(value, -1.0f, 1.0f) * 32767.0f));
}

} // namespace

AudioConverter::AudioConverter(const AudioFormat& format)
    : m_format(format), m_step(format.sampleRate > 0 ? double(format.sampleRate) / kRecognitionRate : 1.0)
{
    if (format.sampleRate > kRecognitionRate) {
        // At 48000 Hz the step is 3.0 and the cutoff 7200 / 48000 = 0.15. The zeroed history
        // stands for silence before the stream.
        m_taps = lowPassTaps(kPassBand / format.sampleRate);
        m_history.assign(m_taps.size() - 1, 0.0f);
    }
}

float AudioConverter::sampleAt(const char* frame) const
{
    switch (m_format.sample) {
    case AudioFormat::Sample::uint8:
        return (float(uint8_t(*frame)) - 128.0f) / 128.0f;
    case AudioFormat::Sample::int16: {
        int16_t value;
        // Copied bytewise because a frame may start at an address not aligned for the sample type.
        std::memcpy(&value, frame, sizeof value);
        return float(value) / 32768.0f;
    }
    case AudioFormat::Sample::int32: {
        int32_t value;
        std::memcpy(&value, frame, sizeof value);
        return float(double(value) / 2147483648.0);
    }
    case AudioFormat::Sample::float32: {
        float value;
        std::memcpy(&value, frame, sizeof value);
        return value;
    }
    }
    return 0;
}

float AudioConverter::lowPass(float sample)
{
    if (m_taps.empty())
        return sample;
    // m_history holds the previous taps-1 inputs, oldest first; the newest input meets the last tap.
    float sum = m_taps.back() * sample;
    for (std::size_t i = 0; i < m_history.size(); ++i)
        sum += m_taps[i] * m_history[i];
    std::rotate(m_history.begin(), m_history.begin() + 1, m_history.end());
    m_history.back() = sample;
    return sum;
}

AudioBuffer AudioConverter::convert(const char* data, std::size_t frames)
{
    AudioBuffer buffer;
    if (m_format.channels <= 0 || m_format.sampleRate <= 0)
        return buffer;
    const int frameBytes = m_format.bytesPerFrame();
    buffer.channel0.resize(frames);
    for (std::size_t i = 0; i < frames; ++i)
        buffer.channel0[i] = sampleAt(data + i * frameBytes);

    // Already at the target rate: no filtering or interpolation, and the stream position is left
    // alone.
    if (m_format.sampleRate == kRecognitionRate) {
        buffer.recognition.reserve(frames);
        for (float sample : buffer.channel0)
            buffer.recognition.push_back(toInt16(sample));
        return buffer;
    }

    std::vector<float> filtered(frames);
    for (std::size_t i = 0; i < frames; ++i)
        filtered[i] = lowPass(buffer.channel0[i]);

    // Linear interpolation between filtered samples; index -1 is the last sample of the previous buffer.
    const long long last = m_consumed + (long long)frames - 1;
    buffer.recognition.reserve(std::size_t(frames / m_step) + 2);
    // Each output also needs the input sample after its position, so the loop stops while that
    // neighbour is still to come. With a step of 3 and buffers of 4 frames, the first call emits
    // position 0 and stops at 3, since 3 + 1 > 3. The next call emits 3 with local = -1, between
    // m_previous and filtered[0], then 6.
    while (frames > 0 && (long long)std::floor(m_nextPosition) + 1 <= last) {
        const long long index = (long long)std::floor(m_nextPosition);
        const double fraction = m_nextPosition - double(index);
        const long long local = index - m_consumed;
        const float a = local < 0 ? m_previous : filtered[std::size_t(local)];
        const float b = filtered[std::size_t(local + 1)];
        buffer.recognition.push_back(toInt16(float(a + (b - a) * fraction)));
        m_nextPosition += m_step;
    }
    if (frames > 0)
        m_previous = filtered.back();
    m_consumed += (long long)frames;
    return buffer;
}
