/*
 * Records from the sound server and passes the audio to the tap in blocks of a fixed frame count.
 * A ready context opens a record stream on the library's thread; stream news and bytes are queued
 * to the main thread, where ready(), failed() and received() act on them. The generation number
 * that stop() raises travels with this news, so leftovers of an earlier connection are dropped.
 * One timer bounds first the wait for the server, then the silence. Before capture runs, the
 * outcome goes to the first callback of start(); after that, a failure goes to the second.
 */
#include "platform/speech/PulseAudioInput.h"

#include <QMetaObject>
#include <pulse/pulseaudio.h>

namespace {

constexpr AudioFormat kFormat{kRecognitionRate, 1, AudioFormat::Sample::int16};

// Errors without a case of their own keep the library's wording inside a general sentence. The
// start timer borrows PA_ERR_TIMEOUT for its message.
QString describe(int error)
{
    switch (error) {
    case PA_ERR_CONNECTIONREFUSED:
    case PA_ERR_INVALIDSERVER:
        return QStringLiteral("No sound server is running.");
    case PA_ERR_NOENTITY:
        return QStringLiteral("The sound server has no microphone.");
    case PA_ERR_CONNECTIONTERMINATED:
    case PA_ERR_KILLED:
        return QStringLiteral("The audio device stopped working.");
    case PA_ERR_TIMEOUT:
        return QStringLiteral("The sound server did not answer.");
    default:
        return QStringLiteral("The sound server failed: %1.").arg(QString::fromUtf8(pa_strerror(error)));
    }
}

} // namespace

// Everything here but the constructor and the destructor runs on the client library's thread, with
// its lock held; what the main thread must know is handed over through `receiver`. The destructor
// stops that thread before anything goes, so no callback outlives the input.
struct PulseAudioInput::Connection {
    PulseAudioInput* input;
    unsigned generation;
    pa_threaded_mainloop* loop = nullptr;
    pa_context* context = nullptr;
    pa_stream* stream = nullptr;

    Connection(PulseAudioInput* owner, unsigned current) : input(owner), generation(current) {}

    // Also runs after an open() that failed halfway, hence the null checks. Callbacks are cleared
    // before disconnecting, because disconnecting changes the state and would be reported as a
    // failure. The lock keeps the library's thread out meanwhile, but it must be released before
    // pa_threaded_mainloop_stop(), which waits for that thread and would deadlock.
    ~Connection()
    {
        if (!loop)
            return;
        pa_threaded_mainloop_lock(loop);
        if (stream) {
            pa_stream_set_state_callback(stream, nullptr, nullptr);
            pa_stream_set_read_callback(stream, nullptr, nullptr);
            pa_stream_disconnect(stream);
            pa_stream_unref(stream);
        }
        if (context) {
            pa_context_set_state_callback(context, nullptr, nullptr);
            pa_context_disconnect(context);
            pa_context_unref(context);
        }
        pa_threaded_mainloop_unlock(loop);
        pa_threaded_mainloop_stop(loop);
        pa_threaded_mainloop_free(loop);
    }

    // Connects without waiting for the server; an error text when that cannot even begin.
    QString open()
    {
        loop = pa_threaded_mainloop_new();
        if (!loop)
            return describe(PA_ERR_INTERNAL);
        context = pa_context_new(pa_threaded_mainloop_get_api(loop), "Quorvel");
        if (!context)
            return describe(PA_ERR_INTERNAL);
        // Set before the connection and the thread start, so no state change is missed; until then
        // no lock is needed.
        pa_context_set_state_callback(context, &Connection::contextChanged, this);
        // Never start a server of our own: no server means no microphone, until one comes.
        if (pa_context_connect(context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) < 0)
            return describe(pa_context_errno(context));
        if (pa_threaded_mainloop_start(loop) < 0)
            return describe(PA_ERR_INTERNAL);
        return {};
    }

    template <typename Call> void tell(Call call)
    {
        // The lambda copies `input` and `generation` instead of holding `this`: it runs later on
        // the main thread, when this connection may already be destroyed. The receiving method
        // then sees an old generation and returns.
        QMetaObject::invokeMethod(
            &input->m_context, [input = input, generation = generation, call] { call(*input, generation); },
            Qt::QueuedConnection);
    }

    void fail(int error)
    {
        tell([why = describe(error)](PulseAudioInput& owner, unsigned from) { owner.failed(from, why); });
    }

    static void contextChanged(pa_context* context, void* data)
    {
        auto& self = *static_cast<Connection*>(data);
        switch (pa_context_get_state(context)) {
        case PA_CONTEXT_READY:
            self.record();
            return;
        case PA_CONTEXT_FAILED:
        case PA_CONTEXT_TERMINATED:
            self.fail(pa_context_errno(context));
            return;
        default:
            return;
        }
    }

    void record()
    {
        const pa_sample_spec sampleFormat{PA_SAMPLE_S16LE, uint32_t(kFormat.sampleRate),
                                          uint8_t(kFormat.channels)};
        stream = pa_stream_new(context, "Dictation", &sampleFormat, nullptr);
        if (!stream) {
            fail(pa_context_errno(context));
            return;
        }
        pa_stream_set_state_callback(stream, &Connection::streamChanged, this);
        pa_stream_set_read_callback(stream, &Connection::readable, this);
        // Sound comes over in pieces of 64 ms: the level meter moves smoothly, the wake-ups stay few.
        pa_buffer_attr attr;
        // uint32_t(-1) leaves a value to the server; tlength, prebuf and minreq concern playback.
        // At 16 kHz mono 16-bit, 64 ms are 1024 frames, so fragsize is 2048 bytes, and
        // PA_STREAM_ADJUST_LATENCY asks the server to fit the source's latency to it.
        attr.maxlength = uint32_t(-1);
        attr.tlength = attr.prebuf = attr.minreq = uint32_t(-1);
        attr.fragsize = uint32_t(pa_usec_to_bytes(64 * PA_USEC_PER_MSEC, &sampleFormat));
        // No device: the server's default source, which the stream follows when the default changes.
        if (pa_stream_connect_record(stream, nullptr, &attr, PA_STREAM_ADJUST_LATENCY) < 0)
            fail(pa_context_errno(context));
    }

    static void streamChanged(pa_stream* stream, void* data)
    {
        auto& self = *static_cast<Connection*>(data);
        switch (pa_stream_get_state(stream)) {
        case PA_STREAM_READY: {
            const char* name = pa_stream_get_device_name(stream);
            // The name belongs to the stream, so it is copied before it leaves this thread.
            self.tell([source = QByteArray(name ? name : "")](PulseAudioInput& owner, unsigned from) {
                owner.ready(from, source);
            });
            return;
        }
        case PA_STREAM_FAILED:
        case PA_STREAM_TERMINATED:
            self.fail(pa_context_errno(self.context));
            return;
        default:
            return;
        }
    }

    static void readable(pa_stream* stream, size_t, void* data)
    {
        auto& self = *static_cast<Connection*>(data);
        QByteArray bytes;
        const void* chunk = nullptr;
        size_t size = 0;
        // Collects all that is readable, so one message may carry several fragments. Size 0 means
        // an empty buffer, which must not be dropped; a null chunk with a size is a hole, which
        // must be. Filling holes with zeros keeps the audio's timing.
        while (pa_stream_readable_size(stream) > 0 && pa_stream_peek(stream, &chunk, &size) == 0) {
            if (size == 0)
                break;
            if (chunk)
                bytes.append(static_cast<const char*>(chunk), qsizetype(size));
            else
                bytes.append(qsizetype(size), '\0'); // a hole in the stream: silence
            pa_stream_drop(stream);
        }
        if (!bytes.isEmpty())
            self.tell([bytes](PulseAudioInput& owner, unsigned from) { owner.received(from, bytes); });
    }
};

PulseAudioInput::PulseAudioInput() : m_converter(kFormat)
{
    m_limit.setSingleShot(true);
    // Before ready() has run, a timeout means an unanswered start. Afterwards received() just
    // notes the time, and the timer works out how long it has been quiet and sleeps for the rest:
    // with a limit of 2000 ms and sound 300 ms ago, it fires again in 1700 ms.
    QObject::connect(&m_limit, &QTimer::timeout, &m_context, [this] {
        if (!m_running) {
            failed(m_generation, describe(PA_ERR_TIMEOUT));
            return;
        }
        const auto limit = m_heard ? kSilenceLimit : kFirstSoundLimit;
        const auto quiet = std::chrono::steady_clock::now() - m_lastSound;
        if (quiet >= limit)
            endWith(QStringLiteral("The sound server stopped answering."));
        else
            m_limit.start(std::chrono::duration_cast<std::chrono::milliseconds>(limit - quiet));
    });
}

PulseAudioInput::~PulseAudioInput()
{
    stop();
}

void PulseAudioInput::requestAccess(QObject* receiver, AccessAnswer answer)
{
    // Queued although the answer is known, so it comes from the receiver's event loop and not from
    // inside this call.
    QMetaObject::invokeMethod(
        receiver, [answer = std::move(answer)] { answer(true); }, Qt::QueuedConnection);
}

AudioFormat PulseAudioInput::inputFormat()
{
    return kFormat;
}

void PulseAudioInput::installTap(int frames, Tap tap)
{
    m_tapFrames = frames;
    m_tap = std::move(tap);
}

void PulseAudioInput::removeTap()
{
    m_tap = nullptr;
}

void PulseAudioInput::start(Outcome started, Outcome ended)
{
    // Ends a capture still going and raises the generation before the new connection takes it.
    stop();
    m_connection = std::make_unique<Connection>(this, m_generation);
    const QString error = m_connection->open();
    if (!error.isEmpty()) {
        // Cleared up before the callback runs, so the callback may call start() again.
        stop();
        started(error);
        return;
    }
    // Storing the callbacks after open() is soon enough: news from the thread is queued and waits
    // until the event loop runs again.
    m_started = std::move(started);
    m_ended = std::move(ended);
    m_converter = AudioConverter(kFormat);
    m_limit.start(kStartLimit);
}

// Drops both callbacks uncalled, so a stop by the caller reports nothing; the tap stays installed
// for the next start. Resetting the connection ends its thread first, so nothing more can be
// queued under the old generation once the number goes up.
void PulseAudioInput::stop()
{
    m_connection.reset();
    ++m_generation;
    m_limit.stop();
    m_running = false;
    m_started = nullptr;
    m_ended = nullptr;
    m_pending.clear();
    m_sourceName.clear();
}

void PulseAudioInput::ready(unsigned generation, const QByteArray& source)
{
    if (generation != m_generation || m_running)
        return;
    m_running = true;
    m_heard = false;
    m_sourceName = source;
    m_lastSound = std::chrono::steady_clock::now();
    m_limit.start(kFirstSoundLimit);
    // Emptied before the call and called last, since the callback may stop or restart the input.
    std::exchange(m_started, nullptr)({});
}

void PulseAudioInput::failed(unsigned generation, const QString& why)
{
    if (generation != m_generation)
        return;
    if (m_running) {
        endWith(why);
        return;
    }
    // Taken out first because stop() clears it.
    const Outcome started = std::exchange(m_started, nullptr);
    stop();
    if (started)
        started(why);
}

void PulseAudioInput::endWith(const QString& why)
{
    const Outcome ended = std::exchange(m_ended, nullptr);
    stop();
    if (ended)
        ended(why);
}

void PulseAudioInput::received(unsigned generation, const QByteArray& bytes)
{
    if (generation != m_generation || !m_running)
        return;
    m_heard = true;
    m_lastSound = std::chrono::steady_clock::now();
    m_pending += bytes;
    const int frameBytes = kFormat.bytesPerFrame();
    // With 2048 frames of 2 bytes a block is 4096 bytes: 5000 pending bytes give one block and
    // leave 904 for the next call. A frame count of 0 skips the loop, which would otherwise not
    // end. Without a tap, blocks are still removed, so nothing piles up.
    const qsizetype chunk = qsizetype(m_tapFrames) * frameBytes;
    while (chunk > 0 && m_pending.size() >= chunk) {
        const AudioBuffer buffer = m_converter.convert(m_pending.constData(), std::size_t(m_tapFrames));
        m_pending.remove(0, chunk);
        if (m_tap)
            m_tap(buffer);
        if (generation != m_generation) // the tap stopped the capture
            return;
    }
}
