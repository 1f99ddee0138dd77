/*
 * Plays a WAVE file through the audio input interface. The file is read and parsed when its format
 * or a start is first needed; start() then schedules a first delivery, and each delivery converts
 * one block of frames, schedules the next and hands the block to the tap. Callbacks already
 * scheduled cannot be withdrawn, so each carries a generation number that stop() makes stale.
 */
#include "platform/speech/WavFileInput.h"

#include <QFile>
#include <QMetaObject>
#include <QTimer>
#include <QtEndian>

namespace {

constexpr quint16 kPcm = 1;
constexpr quint16 kFloat = 3;
constexpr quint16 kExtensible = 0xFFFE;

quint16 u16(const QByteArray& data, qsizetype at)
{
    return qFromLittleEndian<quint16>(data.constData() + at);
}

quint32 u32(const QByteArray& data, qsizetype at)
{
    return qFromLittleEndian<quint32>(data.constData() + at);
}

} // namespace

WavFileInput::WavFileInput(QString path, Scheduler scheduler)
    : m_path(std::move(path)), m_scheduler(std::move(scheduler))
{
}

WavFileInput::~WavFileInput()
{
    stop();
}

WavFileInput::Scheduler WavFileInput::realTime()
{
    return [](std::chrono::microseconds played, std::function<void()> next) {
        QTimer::singleShot(std::chrono::duration_cast<std::chrono::milliseconds>(played), std::move(next));
    };
}

std::optional<WavFileInput::Parsed> WavFileInput::parse(const QByteArray& file)
{
    if (file.size() < 12 || !file.startsWith("RIFF") || file.mid(8, 4) != "WAVE")
        return std::nullopt;
    std::optional<AudioFormat> format;
    qsizetype at = 12;
    while (at + 8 <= file.size()) {
        const QByteArray id = file.mid(at, 4);
        const qsizetype size = u32(file, at + 4);
        const qsizetype body = at + 8;
        if (size > file.size() - body)
            return std::nullopt; // cut short
        if (id == "fmt ") {
            if (size < 16)
                return std::nullopt;
            quint16 tag = u16(file, body);
            const int channels = u16(file, body + 2);
            const int rate = int(u32(file, body + 4));
            const int bits = u16(file, body + 14);
            // The sub-format's first two bytes lie at offset 24, so the chunk needs 26 bytes. A
            // shorter one keeps the extensible tag and is refused below.
            if (tag == kExtensible && size >= 26)
                tag = u16(file, body + 24); // the first two bytes of the sub-format GUID
            if (channels <= 0 || rate <= 0)
                return std::nullopt;
            if (tag == kPcm && bits == 16)
                format = AudioFormat{rate, channels, AudioFormat::Sample::int16};
            else if (tag == kFloat && bits == 32)
                format = AudioFormat{rate, channels, AudioFormat::Sample::float32};
            else
                return std::nullopt;
        } else if (id == "data") {
            if (!format)
                return std::nullopt;
            // Drops a partial frame at the end: with 4-byte frames, 10 bytes of data keep 8.
            const qsizetype whole = size / format->bytesPerFrame() * format->bytesPerFrame();
            return Parsed{*format, file.mid(body, whole)};
        }
        // A 5-byte chunk whose body starts at 20 puts the next header at 26, not 25.
        at = body + size + (size & 1); // chunks are padded to even sizes
    }
    return std::nullopt;
}

bool WavFileInput::load()
{
    // A successful parse is kept, so the file is read once; after a failure the next call tries
    // again.
    if (m_file)
        return true;
    QFile file(m_path);
    if (!file.open(QIODevice::ReadOnly))
        return false;
    m_file = parse(file.readAll());
    return m_file.has_value();
}

void WavFileInput::requestAccess(QObject* receiver, AccessAnswer answer)
{
    // Queued, so the answer comes from the receiver's event loop after this call has returned, and
    // is dropped if the receiver is destroyed first.
    QMetaObject::invokeMethod(
        receiver, [answer = std::move(answer)] { answer(true); }, Qt::QueuedConnection);
}

AudioFormat WavFileInput::inputFormat()
{
    return load() ? m_file->format : AudioFormat{};
}

void WavFileInput::installTap(int frames, Tap tap)
{
    m_tapFrames = frames;
    m_tap = std::move(tap);
}

void WavFileInput::removeTap()
{
    m_tap = nullptr;
}

void WavFileInput::start(Outcome started, Outcome)
{
    // Makes deliveries of an earlier run stale before the offset goes back to the first frame;
    // otherwise two chains would advance it together.
    stop();
    if (!load()) {
        started(QStringLiteral("The sound file %1 could not be read.").arg(m_path));
        return;
    }
    m_converter.emplace(m_file->format);
    m_offset = 0;
    const unsigned generation = *m_generation;
    m_scheduler(std::chrono::microseconds(0),
                [this, alive = std::weak_ptr<unsigned>(m_generation), generation] {
                    // The weak pointer is checked before `this` is used: destroying the input
                    // frees the counter, and the callback then does nothing.
                    if (auto current = alive.lock(); current && *current == generation)
                        deliverNext(generation);
                });
    started({});
}

void WavFileInput::stop()
{
    ++*m_generation;
    m_converter.reset();
}

void WavFileInput::deliverNext(unsigned generation)
{
    const int frameBytes = m_file->format.bytesPerFrame();
    const qsizetype left = (m_file->samples.size() - m_offset) / frameBytes;
    // Returning without scheduling ends the chain at the last frame; the outcome callbacks are not
    // called.
    if (left <= 0 || !m_converter)
        return;
    const qsizetype frames = std::min<qsizetype>(left, m_tapFrames);
    const AudioBuffer buffer =
        m_converter->convert(m_file->samples.constData() + m_offset, std::size_t(frames));
    m_offset += frames * frameBytes;
    // 2048 frames at 44100 Hz give 46439 microseconds, which realTime() cuts to 46 ms.
    const auto played = std::chrono::microseconds(frames * 1'000'000 / m_file->format.sampleRate);
    m_scheduler(played, [this, alive = std::weak_ptr<unsigned>(m_generation), generation] {
        if (auto current = alive.lock(); current && *current == generation)
            deliverNext(generation);
    });
    // Comes last because the tap may call stop(), which resets the converter and makes the
    // delivery scheduled above stale.
    if (m_tap)
        m_tap(buffer);
}
