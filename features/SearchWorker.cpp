#include "features/SearchWorker.h"

#include "features/SearchChanges.h"
#include "features/SearchIndex.h"
#include "features/SearchMemory.h"
#include "features/SearchMemoryFile.h"
#include "platform/embedding/Embedding.h"
#include "platform/log/Log.h"
#include "platform/store/Context.h"

#include <QElapsedTimer>
#include <QPointer>

namespace {

// A pass saves what it wrote, and lets go of what it read and wrote, at least this often, so that each
// save's transaction, which keeps the main context from saving meanwhile, stays short.
constexpr qint64 kSearchWorkerSaveEveryMs = 100;
// The memory's file is written again at most this often while the journal changes: a run that ends
// before leaves it a few chunks behind, which the next start reads from the store alone.
constexpr int kSearchWorkerFileEveryMs = 60 * 1000;
// The first time in a run, this long after the pass: a question asked as the window opens does not
// wait for the write (a tenth of a second at fifty years).
constexpr int kSearchWorkerFirstFileMs = 2000;

// Thrown between two entries to leave a pass when the worker ends.
struct SearchWorkerEnding {};

} // namespace

SearchWorker::SearchWorker(store::Context& main)
    : QObject(&main), m_main(main), m_file(SearchMemoryFile::pathFor(main.storePath()))
{
    m_fileTimer.setSingleShot(true);
    connect(&m_fileTimer, &QTimer::timeout, this, &SearchWorker::writeFile);
    // A save of the journal is what a pass can read: catch up with it.
    connect(&main, &store::Context::saved, this, [this] {
        if (m_thread.joinable() && !SearchChanges::of(m_main).isEmpty())
            catchUp();
    });
}

SearchWorker& SearchWorker::of(store::Context& main)
{
    if (auto* worker = main.findChild<SearchWorker*>(QString(), Qt::FindDirectChildrenOnly))
        return *worker;
    return *new SearchWorker(main);
}

SearchWorker::~SearchWorker()
{
    {
        const std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_all();
    if (m_thread.joinable())
        m_thread.join();
}

void SearchWorker::ensureThread()
{
    if (m_thread.joinable())
        return;
    SearchChanges::of(m_main); // watching from now on, if it was not yet
    m_thread = std::thread(&SearchWorker::loop, this, m_main.workerOpener());
}

void SearchWorker::start()
{
    if (m_thread.joinable())
        return;
    ensureThread();
    catchUp();
}

void SearchWorker::catchUp()
{
    ensureThread();
    const Embedding* model = SearchIndex::embedding();
    SearchChanges& changes = SearchChanges::of(m_main);
    const bool due = !changes.checked() || !changes.isEmpty() || m_retry ||
                     (model && !changes.storedEmbeddingIs(model->version()) && !changes.reembedding());
    if (!model || !due || m_main.hasChanges())
        return;
    const std::optional<SearchIndex::Pass> pass = SearchIndex::plan(m_main);
    if (!pass)
        return;
    m_retry = false;
    ++m_passes;
    post([this, pass = *pass, file = m_file](store::Context* context) {
        bool saved = false;
        if (context) {
            // Records read by an earlier pass may have changed since: read them again.
            context->trim();
            // The index's memory is read here, before anyone asks: from its file when that is still
            // the store's, else from the store.
            if (const Embedding* current = SearchIndex::embedding()) {
                SearchMemory& memory = SearchMemory::of(*context);
                try {
                    if ((!memory.isLoaded() || memory.dimension() != current->dimension()) &&
                        !SearchMemoryFile::read(memory, file, current->dimension(), current->version()))
                        memory.load(current->dimension());
                } catch (const store::StoreError&) {
                    // The pass or the next search reads it again.
                }
            }
            QElapsedTimer sinceSave;
            sinceSave.start();
            const auto between = [&] {
                if (m_stopping)
                    throw SearchWorkerEnding();
                if (sinceSave.elapsed() >= kSearchWorkerSaveEveryMs) {
                    if (context->hasChanges())
                        context->save();
                    // Let go of what was read and saved so far. A journal indexed anew would otherwise
                    // be in memory whole, with every chunk written, until the end of the pass, and
                    // handing those pages back then (a hundred megabytes at twenty years) keeps the
                    // allocator's lock long enough to hold up the window's painting. Let go as the pass
                    // goes, the memory serves the next entries.
                    context->trim();
                    sinceSave.restart();
                }
            };
            try {
                saved = SearchIndex::run(*context, pass, between);
            } catch (const SearchWorkerEnding&) {
                return; // the worker goes, and the pass with it: what was taken stays in the defaults
            }
            // The records the pass read (every chunk of a journal indexed anew, vectors and all) are
            // not needed until the next pass, which reads them again anyway.
            context->trim();
        }
        QMetaObject::invokeMethod(
            this,
            [this, pass, saved] {
                --m_passes;
                SearchIndex::finish(m_main, pass, saved);
                m_retry = !saved;
                if (saved)
                    scheduleFileWrite();
                emit passEnded(saved);
            },
            Qt::QueuedConnection);
    });
}

void SearchWorker::scheduleFileWrite()
{
    if (m_file.isEmpty() || m_fileTimer.isActive())
        return;
    m_fileTimer.start(m_fileChecked ? kSearchWorkerFileEveryMs : kSearchWorkerFirstFileMs);
}

void SearchWorker::writeFile()
{
    // Written only when every stored vector is known to be the current embedding's: no pass is under
    // way or waiting (a pass planned later runs after the write), and none is making vectors anew.
    // A pass that ends later schedules it again.
    const Embedding* model = SearchIndex::embedding();
    const SearchChanges& changes = SearchChanges::of(m_main);
    if (m_passes > 0 || !model || !changes.storedEmbeddingIs(model->version()) || changes.reembedding())
        return;
    m_fileChecked = true;
    post(
        [file = m_file, version = model->version(), dimension = model->dimension()](store::Context* context) {
            if (!context)
                return;
            SearchMemory& memory = SearchMemory::of(*context);
            // The memory holds the context's unsaved chunks too: those are not the store's yet.
            if (!memory.isLoaded() || memory.isInStepWithFile() || memory.dimension() != dimension ||
                context->hasChanges())
                return;
            SearchMemoryFile::write(memory, file, version);
        });
}

void SearchWorker::post(Job job)
{
    ensureThread();
    {
        const std::lock_guard lock(m_mutex);
        m_jobs.push_back(std::move(job));
    }
    m_wake.notify_one();
}

void SearchWorker::loop(std::function<std::unique_ptr<store::Context>()> open)
{
    std::unique_ptr<store::Context> context;
    try {
        context = open();
    } catch (const store::StoreError& error) {
        qCWarning(logStore) << "The search index cannot open the store on its thread:" << error.description();
    }
    while (true) {
        Job job;
        {
            std::unique_lock lock(m_mutex);
            m_wake.wait(lock, [this] { return m_stopping || !m_jobs.empty(); });
            if (m_stopping)
                break;
            job = std::move(m_jobs.front());
            m_jobs.pop_front();
        }
        try {
            job(context.get());
        } catch (...) {
            qCWarning(logStore, "A search index job failed");
        }
    }
    // Dropped unrun, here on the thread, before the context they may refer to.
    std::deque<Job> dropped;
    {
        const std::lock_guard lock(m_mutex);
        dropped.swap(m_jobs);
    }
    dropped.clear();
    context.reset();
}
