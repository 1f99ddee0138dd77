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
};

} // namespace

// What the main thread keeps: who waits for prepare(), and where the current run's results go.
struct PocketSphinxRecognizer::Mailbox {
    std::vector<std::pair<QPointer<QObject>, Answer>> waiting;
    Run current = 0;
    QPointer<QObject> receiver;
    Handler handler;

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
        Handler call = handler; // the handler may start the next run and replace it
        call(run, result);
    }
};

struct PocketSphinxRecognizer::Queue {
    std::mutex mutex;
    std::condition_variable_any wake;
    std::deque<Job> jobs;
};

namespace {

// The worker's side: feeds the shared decoder and posts what it hears to the main thread.
class Feeder {
public:
    Feeder(std::weak_ptr<PocketSphinxRecognizer::Mailbox> mailbox) : m_mailbox(std::move(mailbox)) {}

    ~Feeder()
    {
        if (!m_decoder)
            return;
        std::lock_guard lock(m_decoder->mutex);
        if (m_decoder->owner == this) {
            m_decoder->library->end_utt(m_decoder->decoder);
            m_decoder->owner = nullptr;
        }
    }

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
            begin(job.run);
            break;
        case Job::Kind::audio:
            feed(job.run, job.samples);
            break;
        case Job::Kind::end:
            if (job.run == m_run && holdsUtterance())
                finish();
            break;
        case Job::Kind::cancel:
            if (job.run == m_run) {
                std::lock_guard lock(m_decoder->mutex);
                if (m_decoder->owner == this) {
                    m_decoder->library->end_utt(m_decoder->decoder);
                    m_decoder->owner = nullptr;
                }
                m_run = 0;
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

    bool holdsUtterance()
    {
        if (!m_decoder)
            return false;
        std::lock_guard lock(m_decoder->mutex);
        return m_decoder->owner == this;
    }

    void begin(SpeechRecognizer::Run run)
    {
        m_run = 0;
        if (!m_decoder) {
            report(run, {std::nullopt, false, QStringLiteral("Speech recognition is not ready.")});
            return;
        }
        std::lock_guard lock(m_decoder->mutex);
        if (m_decoder->owner)
            m_decoder->library->end_utt(m_decoder->decoder); // whoever held it is cancelled
        if (m_decoder->library->start_utt(m_decoder->decoder) < 0) {
            m_decoder->owner = nullptr;
            report(run, {std::nullopt, false, QStringLiteral("Speech recognition could not start.")});
            return;
        }
        m_decoder->owner = this;
        m_run = run;
        m_heardSpeech = false;
        m_speechSamples = 0;
        m_lastText.clear();
    }

    void feed(SpeechRecognizer::Run run, const std::vector<std::int16_t>& samples)
    {
        if (run != m_run || samples.empty())
            return;
        std::unique_lock lock(m_decoder->mutex);
        if (m_decoder->owner != this) {
            m_run = 0;
            lock.unlock();
            report(run, {std::nullopt, false, QStringLiteral("Speech recognition was taken over.")});
            return;
        }
        ps_decoder_t* decoder = m_decoder->decoder;
        if (m_decoder->library->process_raw(decoder, samples.data(), samples.size(), FALSE, FALSE) < 0) {
            m_decoder->library->end_utt(decoder);
            m_decoder->owner = nullptr;
            m_run = 0;
            lock.unlock();
            report(run, {std::nullopt, false, QStringLiteral("Speech recognition failed.")});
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

    void finish()
    {
        std::string text;
        {
            std::lock_guard lock(m_decoder->mutex);
            if (m_decoder->owner != this)
                return;
            m_decoder->library->end_utt(m_decoder->decoder);
            m_decoder->owner = nullptr;
            const char* hypothesis = m_decoder->library->get_hyp(m_decoder->decoder, nullptr);
            text = hypothesis ? hypothesis : "";
        }
        const SpeechRecognizer::Run run = m_run;
        m_run = 0;
        RecognitionResult result;
        if (!text.empty())
            result.text = QString::fromStdString(text);
        result.isFinal = true;
        report(run, std::move(result));
    }

    std::weak_ptr<PocketSphinxRecognizer::Mailbox> m_mailbox;
    SphinxDecoder* m_decoder = nullptr;
    SpeechRecognizer::Run m_run = 0; // the run whose utterance this feeder opened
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
    const Run run = ++m_lastRun;
    m_mailbox->current = run;
    m_mailbox->receiver = receiver;
    m_mailbox->handler = std::move(handler);
    ensureWorker();
    push(*m_queue, {Job::Kind::begin, run, {}});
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
    push(*m_queue, {Job::Kind::cancel, run, {}});
}
