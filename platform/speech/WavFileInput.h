#pragma once

#include "platform/speech/AudioConverter.h"
#include "platform/speech/AudioInput.h"

#include <QByteArray>
#include <QString>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

// A sound file in place of the microphone: RIFF WAVE with 16-bit integer or 32-bit float PCM, any
// rate and channel count. Buffers go to the tap one after another, each when the scheduler says the
// next is due; the default scheduler keeps to the file's own pace. After the last frame the input
// stays started and silent, like a microphone in a quiet room.
class WavFileInput final : public AudioInput {
public:
    // Calls `next` once the audio just delivered (`played` long) would have been heard.
    using Scheduler = std::function<void(std::chrono::microseconds played, std::function<void()> next)>;

    explicit WavFileInput(QString path, Scheduler scheduler = realTime());
    ~WavFileInput() override;

    static Scheduler realTime();

    void requestAccess(QObject* receiver, AccessAnswer answer) override;
    AudioFormat inputFormat() override; // no channels when the file cannot be read
    void installTap(int frames, Tap tap) override;
    void removeTap() override;
    void start(Outcome started, Outcome ended) override; // ends only when stopped
    void stop() override;

    bool hasTap() const { return bool(m_tap); }

    // The format and the sample bytes of a RIFF WAVE file's contents, or nothing when they are not
    // PCM this input can play.
    struct Parsed {
        AudioFormat format;
        QByteArray samples;
    };
    static std::optional<Parsed> parse(const QByteArray& file);

private:
    bool load();
    void deliverNext(unsigned generation);

    QString m_path;
    Scheduler m_scheduler;
    std::optional<Parsed> m_file;
    Tap m_tap;
    int m_tapFrames = 2048;
    std::optional<AudioConverter> m_converter;
    qsizetype m_offset = 0;
    // Scheduled deliveries carry the generation they belong to; stop() starts a new one.
    std::shared_ptr<unsigned> m_generation = std::make_shared<unsigned>(0);
};
