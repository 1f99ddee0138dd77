/*
 * Keeps two figures that need a read of the whole journal, each in a slot with its own thread, and
 * hands the results back to the main thread. An ask for an unknown value marks its slot as wanted
 * and starts a read once the main context has nothing unsaved; otherwise the next save starts it.
 * The generation number ties a read to the journal it began with: a change to a watched entity
 * raises it, which stops the read and keeps its result from being taken. The thread writes into a
 * separate field, which finished() moves to the value after joining.
 */
#include "screens/logic/HomeStatisticsWorker.h"

#include "model/DayRecord.h"
#include "model/Entry.h"
#include "model/Tag.h"
#include "model/TodoItem.h"
#include "platform/log/Log.h"
#include "platform/store/Context.h"
#include "platform/store/StoreError.h"
#include "screens/logic/HomeJournal.h"

#include <limits>
#include <utility>

namespace {

const QString kHomeStatisticsWorkerName = QStringLiteral("homeStatisticsWorker");

} // namespace

HomeStatisticsWorker& HomeStatisticsWorker::of(store::Context& main)
{
    // The worker is found again by the object name its constructor sets, so the cast holds only
    // while no other direct child of the context bears that name.
    auto* worker = static_cast<HomeStatisticsWorker*>(
        main.findChild<QObject*>(kHomeStatisticsWorkerName, Qt::FindDirectChildrenOnly));
    return worker ? *worker : *new HomeStatisticsWorker(main);
}

HomeStatisticsWorker::HomeStatisticsWorker(store::Context& main) : QObject(&main), m_main(main)
{
    setObjectName(kHomeStatisticsWorkerName);
    m_lifetimeSlot.entities = {DayRecord::entityDescription()->name, TodoItem::entityDescription()->name};
    m_mentionsSlot.entities = {Entry::entityDescription()->name, Tag::entityDescription()->name};
    connect(&main, &store::Context::recordInserted, this, &HomeStatisticsWorker::touched);
    connect(&main, &store::Context::recordRemoved, this, &HomeStatisticsWorker::touched);
    connect(&main, &store::Context::propertyChanged, this,
            [this](store::Record* record, int) { touched(record); });
    connect(&main, &store::Context::saved, this, &HomeStatisticsWorker::startAll);
}

HomeStatisticsWorker::~HomeStatisticsWorker()
{
    // Moving the mark makes a read under way see that it is out of date; the join then waits until
    // the thread no longer uses the slot or the result fields. A joinable std::thread destroyed
    // without it would end the program.
    for (Slot* slot : {&m_lifetimeSlot, &m_mentionsSlot}) {
        slot->current = std::numeric_limits<quint64>::max();
        if (slot->thread.joinable())
            slot->thread.join();
    }
}

void HomeStatisticsWorker::touched(const store::Record* record)
{
    const QString& entity = record->entity().name;
    for (Slot* slot : {&m_lifetimeSlot, &m_mentionsSlot}) {
        if (!slot->entities.contains(entity))
            continue;
        slot->known = false;
        // Both numbers move together: with a read started at generation 4, a change makes them 5,
        // so the thread stops at its next check and finished() sees that 4 is no longer current.
        slot->current = ++slot->generation;
        if (slot == &m_lifetimeSlot)
            m_lifetime.reset();
        else
            m_mentions.reset();
    }
}

std::optional<int> HomeStatisticsWorker::lifetime()
{
    ask(m_lifetimeSlot);
    return m_lifetime;
}

std::optional<HomeStatisticsWorker::Mentions> HomeStatisticsWorker::lastMentions()
{
    ask(m_mentionsSlot);
    return m_mentions;
}

void HomeStatisticsWorker::ask(Slot& slot)
{
    if (slot.known)
        return;
    slot.wanted = true;
    startIfWanted(slot);
}

void HomeStatisticsWorker::startAll()
{
    startIfWanted(m_lifetimeSlot);
    startIfWanted(m_mentionsSlot);
}

HomeStatisticsWorker::Read HomeStatisticsWorker::readerFor(Slot& slot)
{
    // The function returned runs on the reading thread, so it touches only the result field, not
    // the value the main thread gives out.
    if (&slot == &m_lifetimeSlot)
        return [this](store::Context& context, const std::function<bool()>& going) {
            m_lifetimeRead = HomeJournal::lifetime(context, going);
        };
    return [this](store::Context& context, const std::function<bool()>& going) {
        m_mentionsRead = PeopleLoops::lastMentions(context, going);
    };
}

void HomeStatisticsWorker::startIfWanted(Slot& slot)
{
    // A read sees the journal as saved: unsaved changes would be missed.
    if (!slot.wanted || slot.running || slot.known || m_main.hasChanges())
        return;
    slot.running = true;
    // Cleared at the start, so that an ask made during the read sets it again and is still there
    // if that read fails.
    slot.wanted = false;
    const quint64 generation = slot.generation;
    slot.current = generation;
    // The opener is fetched here on the main thread, while the context it opens is made, used and
    // destroyed on the reading thread.
    slot.thread =
        std::thread([this, &slot, generation, read = readerFor(slot), open = m_main.workerOpener()] {
            bool done = false;
            try {
                const std::unique_ptr<store::Context> context = open();
                read(*context, [&slot, generation] { return slot.current == generation; });
                done = slot.current == generation;
            } catch (const store::StoreError& error) {
                qCWarning(logStore).noquote()
                    << "the home screen's figures of all time could not be read:" << error.description();
            }
            // Posted after a failed or stopped read too, since only finished() joins the thread
            // and frees the slot for the next read.
            QMetaObject::invokeMethod(
                this, [this, &slot, generation, done] { finished(slot, generation, done); },
                Qt::QueuedConnection);
        });
}

void HomeStatisticsWorker::finished(Slot& slot, quint64 generation, bool read)
{
    // The join comes before the result field is looked at, which makes the thread's last writes
    // visible here, and before another thread is assigned to the slot.
    if (slot.thread.joinable())
        slot.thread.join();
    slot.running = false;
    const bool lifetimeSlot = &slot == &m_lifetimeSlot;
    // Checked again because the journal can change between the thread's last check and this call.
    const bool current = generation == slot.generation;
    if (current && read && (lifetimeSlot ? m_lifetimeRead.has_value() : m_mentionsRead.has_value())) {
        slot.known = true;
        if (lifetimeSlot) {
            m_lifetime = std::exchange(m_lifetimeRead, std::nullopt);
            emit lifetimeCounted();
        } else {
            m_mentions = std::exchange(m_mentionsRead, std::nullopt);
            emit mentionsRead();
        }
        return;
    }
    if (lifetimeSlot)
        m_lifetimeRead.reset();
    else
        m_mentionsRead.reset();
    // The journal changed while it was read: again, if it is still wanted.
    if (!current)
        slot.wanted = true;
    startIfWanted(slot);
}
