#include "platform/speech/PocketSphinxRecognizer.h"

#include "platform/speech/AudioFormat.h"
#include "platform/speech/SphinxDecoder.h"
#include "platform/speech/SphinxLibrary.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QPointer>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <pocketsphinx.h>
#include <string>
#include <vector>

namespace {

constexpr long kLongestUtterance = 30L * kRecognitionRate; // samples of unbroken speech

struct Job {
    enum class Kind { prepare, begin, audio, end, cancel };
    Kind kind;
    SpeechRecognizer::Run run = 0;
    std::vector<std::int16_t> samples;
    SpeechRecognizer::Run after = 0; // begin: the run whose leftover audio this one goes on with
};

} // namespace

// What the main thread keeps: who waits for prepare(), and where the current run's results go.
struct PocketSphinxRecognizer::Mailbox {
    std::vector<std::pair<QPointer<QObject>, Answer>> waiting;
    Run current = 0;
    QPointer<QObject> receiver;
    Handler handler;
    // The run whose final result is being handled, while it is: a run begun then goes on with the
    // audio after it.
    Run ending = 0;

    void prepared(bool ready)
    {
        auto answers = std::move(waiting);
        waiting.clear();
        for (auto& [waiter, answer] : answers)
            if (waiter)
                answer(ready);
    }

    void deliver(Run run, const RecognitionResult& result)
    {
        if (run != current || !receiver || !handler)
            return;
        if (result.isFinal || result.error)
            current = 0;
        if (result.isFinal && !result.error && !result.endOfAudio)
            ending = run;
        Handler call = handler; // the handler may start the next run and replace it
        call(run, result);
        ending = 0;
    }
};

struct PocketSphinxRecognizer::Queue {
    std::mutex mutex;
    std::condition_variable_any wake;
    std::deque<Job> jobs;
};

namespace {

// The worker's side: feeds the shared decoder and posts what it hears to the main thread.
//
// The audio of a chain of runs, each begun upon the final result of the one before, is one stream.
// What arrives while no utterance is open (the last one ended on silence and the next run has not
// begun yet) waits in the backlog, buffer by buffer as it came, so that the decoder hears the same
// buffers in the same order whether it keeps up or lags behind.
class Feeder {
public:
    Feeder(std::weak_ptr<PocketSphinxRecognizer::Mailbox> mailbox) : m_mailbox(std::move(mailbox)) {}

    ~Feeder() { closeUtterance(); }

    void handle(Job& job)
    {
        switch (job.kind) {
        case Job::Kind::prepare:
            m_decoder = SphinxDecoder::shared();
            post([ready = m_decoder != nullptr](PocketSphinxRecognizer::Mailbox& mailbox) {
                mailbox.prepared(ready);
            });
            break;
        case Job::Kind::begin:
            begin(job.run, job.after);
            break;
        case Job::Kind::audio:
            if (job.run == m_stream && !job.samples.empty()) {
                m_backlog.push_back(std::move(job.samples));
                pump();
            }
            break;
        case Job::Kind::end:
            if (job.run == m_stream) {
                m_ended = true;
                pump();
            }
            break;
        case Job::Kind::cancel:
            if (job.run == m_stream) {
                closeUtterance();
                dropStream();
            }
            break;
        }
    }

private:
    void post(std::function<void(PocketSphinxRecognizer::Mailbox&)> deliver)
    {
        QCoreApplication* app = QCoreApplication::instance();
        if (!app)
            return;
        QMetaObject::invokeMethod(
            app,
            [mailbox = m_mailbox, deliver = std::move(deliver)] {
                if (auto box = mailbox.lock())
                    deliver(*box);
            },
            Qt::QueuedConnection);
    }

    void report(SpeechRecognizer::Run run, RecognitionResult result)
    {
        post([run, result = std::move(result)](PocketSphinxRecognizer::Mailbox& mailbox) {
            mailbox.deliver(run, result);
        });
    }

    void fail(SpeechRecognizer::Run run, const QString& error)
    {
        dropStream();
        report(run, {std::nullopt, false, error});
    }

    void dropStream()
    {
        m_run = 0;
        m_stream = 0;
        m_backlog.clear();
        m_ended = false;
    }

    // Ends the utterance this feeder holds open, if it still does, without reporting it.
    void closeUtterance()
    {
        if (!m_decoder)
            return;
        std::lock_guard lock(m_decoder->mutex);
        if (m_decoder->owner == this) {
            m_decoder->library->end_utt(m_decoder->decoder);
            m_decoder->owner = nullptr;
        }
    }

    void begin(SpeechRecognizer::Run run, SpeechRecognizer::Run after)
    {
        if (after == 0 || after != m_stream) {
            closeUtterance(); // a run replaced while going
            dropStream();
        }
        m_stream = run;
        m_run = 0;
        if (!m_decoder) {
            fail(run, QStringLiteral("Speech recognition is not ready."));
            return;
        }
        if (m_ended && m_backlog.empty()) { // everything was heard before this run began
            dropStream();
            RecognitionResult result;
            result.isFinal = true;
            result.endOfAudio = true;
            report(run, std::move(result));
            return;
        }
        {
            std::lock_guard lock(m_decoder->mutex);
            if (m_decoder->owner)
                m_decoder->library->end_utt(m_decoder->decoder); // whoever held it is cancelled
            m_decoder->owner = nullptr;
            if (m_decoder->library->start_utt(m_decoder->decoder) < 0) {
                fail(run, QStringLiteral("Speech recognition could not start."));
                return;
            }
            m_decoder->owner = this;
        }
        m_run = run;
        m_heardSpeech = false;
        m_speechSamples = 0;
        m_lastText.clear();
        pump();
    }

    // Hears the backlog while an utterance is open, and ends the last one once the audio has ended.
    void pump()
    {
        while (m_run && !m_backlog.empty()) {
            const std::vector<std::int16_t> samples = std::move(m_backlog.front());
            m_backlog.pop_front();
            feed(samples);
        }
        if (m_run && m_ended)
            finish();
    }

    void feed(const std::vector<std::int16_t>& samples)
    {
        const SpeechRecognizer::Run run = m_run;
        std::unique_lock lock(m_decoder->mutex);
        if (m_decoder->owner != this) {
            lock.unlock();
            fail(run, QStringLiteral("Speech recognition was taken over."));
            return;
        }
        ps_decoder_t* decoder = m_decoder->decoder;
        if (m_decoder->library->process_raw(decoder, samples.data(), samples.size(), FALSE, FALSE) < 0) {
            m_decoder->library->end_utt(decoder);
            m_decoder->owner = nullptr;
            lock.unlock();
            fail(run, QStringLiteral("Speech recognition failed."));
            return;
        }
        const bool inSpeech = m_decoder->library->get_in_speech(decoder);
        if (inSpeech) {
            m_heardSpeech = true;
            m_speechSamples += long(samples.size());
        }
        const char* hypothesis = m_decoder->library->get_hyp(decoder, nullptr);
        const std::string text = hypothesis ? hypothesis : "";
        lock.unlock();
        if (!text.empty() && text != m_lastText) {
            m_lastText = text;
            report(run, {QString::fromStdString(text), false, std::nullopt});
        }
        if ((m_heardSpeech && !inSpeech) || m_speechSamples >= kLongestUtterance)
            finish();
    }

    // Ends the open utterance with its final result. The stream goes on with the next run unless
    // this was the end of its audio.
    void finish()
    {
        const SpeechRecognizer::Run run = m_run;
        m_run = 0;
        std::string text;
        {
            std::unique_lock lock(m_decoder->mutex);
            if (m_decoder->owner != this) {
                lock.unlock();
                fail(run, QStringLiteral("Speech recognition was taken over."));
                return;
            }
            m_decoder->library->end_utt(m_decoder->decoder);
            m_decoder->owner = nullptr;
            const char* hypothesis = m_decoder->library->get_hyp(m_decoder->decoder, nullptr);
            text = hypothesis ? hypothesis : "";
        }
        RecognitionResult result;
        if (!text.empty())
            result.text = QString::fromStdString(text);
        result.isFinal = true;
        result.endOfAudio = m_ended && m_backlog.empty();
        if (result.endOfAudio)
            dropStream();
        report(run, std::move(result));
    }

    std::weak_ptr<PocketSphinxRecognizer::Mailbox> m_mailbox;
    SphinxDecoder* m_decoder = nullptr;
    SpeechRecognizer::Run m_stream = 0;              // the latest run of the stream whose audio is taken
    SpeechRecognizer::Run m_run = 0;                 // the run whose utterance this feeder opened
    std::deque<std::vector<std::int16_t>> m_backlog; // audio of the stream not heard yet
    bool m_ended = false;                            // the stream's audio has ended
    bool m_heardSpeech = false;
    long m_speechSamples = 0;
    std::string m_lastText;
};

} // namespace

PocketSphinxRecognizer::PocketSphinxRecognizer()
    : m_mailbox(std::make_shared<Mailbox>()), m_queue(std::make_shared<Queue>())
{
}

PocketSphinxRecognizer::~PocketSphinxRecognizer() = default; // the worker stops with m_worker

void PocketSphinxRecognizer::useGrammar(const QString& jsgfPath)
{
    SphinxDecoder::setGrammar(jsgfPath);
}

int PocketSphinxRecognizer::loadCount()
{
    return SphinxDecoder::loadCount();
}

void PocketSphinxRecognizer::ensureWorker()
{
    if (m_worker.isActive())
        return;
    m_worker =
        Task::run([queue = m_queue, mailbox = std::weak_ptr<Mailbox>(m_mailbox)](std::stop_token stop) {
            Feeder feeder(mailbox);
            for (;;) {
                Job job;
                {
                    std::unique_lock lock(queue->mutex);
                    if (!queue->wake.wait(lock, stop, [&] { return !queue->jobs.empty(); }))
                        return;
                    job = std::move(queue->jobs.front());
                    queue->jobs.pop_front();
                }
                if (stop.stop_requested()) // gone: the audio still queued is nobody's
                    return;
                feeder.handle(job);
            }
        });
}

namespace {

void push(PocketSphinxRecognizer::Queue& queue, Job job)
{
    {
        std::lock_guard lock(queue.mutex);
        queue.jobs.push_back(std::move(job));
    }
    queue.wake.notify_one();
}

} // namespace

void PocketSphinxRecognizer::prepare(QObject* receiver, Answer answer)
{
    m_mailbox->waiting.emplace_back(receiver, std::move(answer));
    ensureWorker();
    push(*m_queue, {Job::Kind::prepare, 0, {}});
}

SpeechRecognizer::Run PocketSphinxRecognizer::beginRun(QObject* receiver, Handler handler)
{
    const Run after = m_mailbox->ending;
    const Run run = ++m_lastRun;
    m_mailbox->current = run;
    m_mailbox->receiver = receiver;
    m_mailbox->handler = std::move(handler);
    ensureWorker();
    push(*m_queue, {Job::Kind::begin, run, {}, after});
    return run;
}

void PocketSphinxRecognizer::append(Run run, std::span<const std::int16_t> samples)
{
    if (run != m_mailbox->current)
        return;
    push(*m_queue, {Job::Kind::audio, run, std::vector<std::int16_t>(samples.begin(), samples.end())});
}

void PocketSphinxRecognizer::endAudio(Run run)
{
    if (run == m_mailbox->current)
        push(*m_queue, {Job::Kind::end, run, {}});
}

void PocketSphinxRecognizer::cancel(Run run)
{
    if (run != m_mailbox->current)
        return;
    m_mailbox->current = 0;
    {
        // The audio still queued belongs to this run's stream: nobody will hear it.
        std::lock_guard lock(m_queue->mutex);
        std::erase_if(m_queue->jobs, [](const Job& job) {
            return job.kind == Job::Kind::audio || job.kind == Job::Kind::end;
        });
    }
    push(*m_queue, {Job::Kind::cancel, run, {}});
}
