/*
 * Captures the microphone through QAudioSource and hands it to the tap in blocks of a fixed frame
 * count. inputFormat() picks the device and a format; start() reuses that choice, or makes it when
 * there is none, and opens the source. The readyRead signal then drives readAvailable(), which
 * gathers bytes, cuts blocks, converts them and calls the tap. stop() drops the source and the
 * unread bytes but keeps the device, format and tap.
 */
#include "platform/speech/QtAudioInput.h"

#include "platform/speech/SoundServer.h"

#include <QAudioSource>
#include <QMediaDevices>
#include <QMetaObject>
#include <QPointer>

namespace {

// Nothing for a format the converter has no name for; inputFormat() then reports no usable input.
std::optional<AudioFormat::Sample> sampleOf(QAudioFormat::SampleFormat format)
{
    switch (format) {
    case QAudioFormat::UInt8:
        return AudioFormat::Sample::uint8;
    case QAudioFormat::Int16:
        return AudioFormat::Sample::int16;
    case QAudioFormat::Int32:
        return AudioFormat::Sample::int32;
    case QAudioFormat::Float:
        return AudioFormat::Sample::float32;
    default:
        return std::nullopt;
    }
}

} // namespace

QtAudioInput::QtAudioInput() = default;

QtAudioInput::~QtAudioInput()
{
    stop();
}

void QtAudioInput::requestAccess(QObject* receiver, AccessAnswer answer)
{
    QMetaObject::invokeMethod(
        receiver, [answer = std::move(answer)] { answer(true); }, Qt::QueuedConnection);
}

AudioFormat QtAudioInput::inputFormat()
{
    m_device = SoundServer::chooseInput(QMediaDevices::audioInputs(), SoundServer::defaultSourceName(),
                                        QMediaDevices::defaultAudioInput());
    // Cleared first, so a failed choice leaves no format of an earlier device behind and start()
    // reports an open error.
    m_format.reset();
    if (m_device.isNull())
        return {};
    QAudioFormat wanted;
    wanted.setSampleRate(kRecognitionRate);
    wanted.setChannelCount(1);
    wanted.setSampleFormat(QAudioFormat::Int16);
    const QAudioFormat format = m_device.isFormatSupported(wanted) ? wanted : m_device.preferredFormat();
    const auto sample = sampleOf(format.sampleFormat());
    if (!sample || format.channelCount() <= 0 || format.sampleRate() <= 0)
        return {};
    m_format = format;
    return {format.sampleRate(), format.channelCount(), *sample};
}

void QtAudioInput::installTap(int frames, Tap tap)
{
    m_tapFrames = frames;
    m_tap = std::move(tap);
}

void QtAudioInput::removeTap()
{
    m_tap = nullptr;
}

QString QtAudioInput::start()
{
    stop();
    if (!m_format)
        inputFormat();
    if (!m_format)
        return errorText(QAudio::OpenError);
    // Dereferencing sampleOf() holds here because inputFormat() stores a format only after the
    // same lookup gave a value.
    m_converter.emplace(
        AudioFormat{m_format->sampleRate(), m_format->channelCount(), *sampleOf(m_format->sampleFormat())});
    m_source = std::make_unique<QAudioSource>(m_device, *m_format);
    m_io = m_source->start();
    if (!m_io || m_source->error() != QAudio::NoError) {
        // Read before stop(), which destroys the source. A null device without an error counts as
        // a failed open.
        const QAudio::Error error =
            m_source->error() != QAudio::NoError ? m_source->error() : QAudio::OpenError;
        stop();
        return errorText(error);
    }
    // With the source as context, the connection goes when stop() destroys it.
    QObject::connect(m_io, &QIODevice::readyRead, m_source.get(), [this] { readAvailable(); });
    return {};
}

void QtAudioInput::stop()
{
    if (m_source) {
        m_source->stop();
        m_source.reset();
    }
    m_io = nullptr;
    m_pending.clear();
}

void QtAudioInput::readAvailable()
{
    if (!m_io || !m_converter)
        return;
    m_pending += m_io->readAll();
    const int frameBytes = m_converter->format().bytesPerFrame();
    // Blocks are counted in frames of the captured format: 2048 frames of stereo float are 2048 *
    // 8 = 16384 bytes. A partial block waits in m_pending for the next signal.
    const qsizetype chunk = qsizetype(m_tapFrames) * frameBytes;
    while (chunk > 0 && m_pending.size() >= chunk) {
        const AudioBuffer buffer = m_converter->convert(m_pending.constData(), std::size_t(m_tapFrames));
        m_pending.remove(0, chunk);
        if (m_tap)
            m_tap(buffer);
        if (!m_io) // the tap stopped the capture
            return;
    }
}

QString QtAudioInput::errorText(QAudio::Error error)
{
    switch (error) {
    case QAudio::NoError:
        return {};
    case QAudio::OpenError:
        return QStringLiteral("The audio device could not be opened.");
    case QAudio::IOError:
        return QStringLiteral("The audio device could not be read.");
    case QAudio::UnderrunError:
        return QStringLiteral("The audio device ran out of data.");
    case QAudio::FatalError:
        return QStringLiteral("The audio device stopped working.");
    }
    // Reached for a value outside the listed ones.
    return QStringLiteral("The audio device failed.");
}
