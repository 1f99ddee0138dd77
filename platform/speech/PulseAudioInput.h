#pragma once

#include "platform/speech/AudioConverter.h"
#include "platform/speech/AudioInput.h"

#include <QByteArray>
#include <QObject>
#include <QTimer>
#include <chrono>
#include <memory>

// The desktop's default microphone, recorded through the sound server's own client library
// (PulseAudio, or PipeWire through its PulseAudio interface): whatever source the server records
// from by default, a monitor of an output included, in 16 kHz mono 16-bit (the server converts).
//
// Each start connects anew, so a server that started, restarted or came back since the last one is
// found. The connection runs on a thread of its own and nothing here waits for the server: a start
// that the server leaves unanswered for kStartLimit fails, and a capture ends when its server or
// source goes away, or when no sound comes for kSilenceLimit (a server that stopped answering; the
// first sound may take kFirstSoundLimit, as a source that was idle wakes up).
// The desktop asks no permission for recording here: access is always granted.
class PulseAudioInput final : public AudioInput {
public:
    static constexpr std::chrono::milliseconds kStartLimit{1000};
    static constexpr std::chrono::milliseconds kSilenceLimit{2000};
    static constexpr std::chrono::milliseconds kFirstSoundLimit{5000};

    PulseAudioInput();
    ~PulseAudioInput() override;

    void requestAccess(QObject* receiver, AccessAnswer answer) override;
    AudioFormat inputFormat() override;
    void installTap(int frames, Tap tap) override;
    void removeTap() override;
    void start(Outcome started, Outcome ended) override;
    void stop() override;

    bool hasTap() const { return bool(m_tap); }
    // The server's name of the source being recorded; empty until the capture runs.
    QByteArray sourceName() const { return m_sourceName; }

    struct Connection; // the server's side, shared with the client library's thread

private:
    void ready(unsigned generation, const QByteArray& source);
    void failed(unsigned generation, const QString& why);
    void received(unsigned generation, const QByteArray& bytes);
    void endWith(const QString& why);

    QObject m_context; // where the client library's thread hands its news over to the main thread
    QTimer m_limit;    // the start's, then the silence's
    std::unique_ptr<Connection> m_connection;
    unsigned m_generation = 0; // news of an earlier connection is dropped
    bool m_running = false;
    bool m_heard = false; // some sound came since the capture runs
    Outcome m_started;
    Outcome m_ended;
    Tap m_tap;
    int m_tapFrames = 2048;
    AudioConverter m_converter;
    QByteArray m_pending;
    QByteArray m_sourceName;
    std::chrono::steady_clock::time_point m_lastSound;
};
