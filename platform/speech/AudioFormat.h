#pragma once

// The shape of captured audio: interleaved frames of `channels` samples each. A format with no
// channels means there is no input at all.
struct AudioFormat {
    enum class Sample { uint8, int16, int32, float32 };

    int sampleRate = 0;
    int channels = 0;
    Sample sample = Sample::int16;

    int bytesPerSample() const;
    int bytesPerFrame() const { return bytesPerSample() * channels; }
    bool operator==(const AudioFormat&) const = default;
};

// The rate and shape the recogniser takes.
inline constexpr int kRecognitionRate = 16000;
