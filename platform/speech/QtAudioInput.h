#pragma once

#include "platform/speech/AudioConverter.h"
#include "platform/speech/AudioInput.h"

#include <QAudio>
#include <QAudioDevice>
#include <QByteArray>
#include <QPointer>
#include <memory>
#include <optional>

class QAudioSource;
class QIODevice;

// The desktop's default microphone through Qt Multimedia: the sound server's default source, or Qt's
// own choice when no server names one that Qt lists. It asks for 16 kHz mono 16-bit and, when the
// device cannot give that, captures its preferred format and converts. Qt 6.4 has no permission
// interface: access is always granted here, and a refusing desktop shows up as a failing start.
class QtAudioInput final : public AudioInput {
public:
    QtAudioInput();
    ~QtAudioInput() override;

    void requestAccess(QObject* receiver, AccessAnswer answer) override;
    AudioFormat inputFormat() override;
    void installTap(int frames, Tap tap) override;
    void removeTap() override;
    QString start() override;
    void stop() override;

    bool hasTap() const { return bool(m_tap); }
    // A short English sentence for each failure Qt reports; empty for NoError.
    static QString errorText(QAudio::Error error);

private:
    void readAvailable();

    QAudioDevice m_device;
    std::optional<QAudioFormat> m_format;
    Tap m_tap;
    int m_tapFrames = 2048;
    std::unique_ptr<QAudioSource> m_source;
    QPointer<QIODevice> m_io;
    std::optional<AudioConverter> m_converter;
    QByteArray m_pending;
};
