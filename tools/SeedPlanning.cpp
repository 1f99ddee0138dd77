/*
 * Fills the planning side of the seeded journal: to-dos with their daily closing records, ideas
 * with thoughts and merges, insights, wrap-ups, search chunks and one dictated session. State
 * passes between the methods: writeTodos hands unfinished items to the next day through m_carried,
 * and writeIdea grows m_ideas, from which writeTodos and writeCombinedIdeas pick. Insights and
 * wrap-ups are computed from m_days, so the days must be filled in first. writeInsights appends to
 * m_todayTodos, which writeTodos replaces when it handles today, so it has to run afterwards.
 * Values are drawn from the shared m_random, so adding, dropping or reordering a draw changes the
 * ones after it.
 */
#include "model/IdeaStatus.h"
#include "model/SearchChunkFormat.h"
#include "platform/embedding/SentenceEmbedding.h"
#include "tools/SeedPhrases.h"
#include "tools/SeedWriter.h"

#include <QCryptographicHash>
#include <QLocale>
#include <QtEndian>
#include <algorithm>
#include <cmath>

namespace {

QString seedPlanningSha256Hex(const QByteArray& bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

// Packs each float into four bytes, low byte first, whatever the host's byte order: 1.0f becomes
// 00 00 80 3F. The buffer can start uninitialised because the loop overwrites every byte.
QByteArray littleEndianFloats(const QList<float>& values)
{
    QByteArray bytes(values.size() * 4, Qt::Uninitialized);
    for (int i = 0; i < values.size(); ++i)
        qToLittleEndian(values[i], bytes.data() + 4 * i);
    return bytes;
}

// Search chunks carry the vectors the desktop's own index would give them.
QByteArray sentenceVectorData(const QString& text, const QDateTime& day)
{
    // The date is taken in local time, because a local midnight can fall on the previous date in
    // UTC. When there is no vector the result is an empty array, so the caller can still write its
    // chunk.
    const auto vector = SentenceEmbedding::english()->vectorOnDay(text, day.toLocalTime().date());
    return vector ? SearchChunkFormat::vectorData(*vector) : QByteArray();
}

// A stand-in vector: hashed words, L2-normalised. FNV-1a, because qHash is seeded per process.
QList<float> wordVector(const QString& text, int dimensions = 64)
{
    QList<float> vector(dimensions, 0.0f);
    for (const QString& word : text.toLower().split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        // The hash starts from the FNV-1a offset basis for each word. The cast to quint8 keeps
        // UTF-8 bytes above 127 from being sign-extended before the XOR.
        quint32 hash = 2166136261u;
        for (const char byte : word.toUtf8())
            hash = (hash ^ quint8(byte)) * 16777619u;
        // Each word adds one to a single bucket, so repeats weigh more and different words may
        // share a bucket. "plan plan trip" with two distinct buckets gives 2 and 1, which
        // normalise to about 0.894 and 0.447.
        vector[int(hash % quint32(dimensions))] += 1.0f;
    }
    double norm = 0;
    for (const float value : vector)
        norm += double(value) * value;
    // Text without words has norm 0 and stays an all-zero vector; dividing would fill it with NaN.
    if (norm > 0) {
        for (float& value : vector)
            value = float(value / std::sqrt(norm));
    }
    return vector;
}

// Splits on spaces only, so runs of spaces collapse to one while line breaks stay inside the
// words. Text shorter than count comes back with all its words.
QString firstWords(const QString& text, int count)
{
    return text.split(QLatin1Char(' '), Qt::SkipEmptyParts).mid(0, count).join(QLatin1Char(' '));
}

} // namespace

// Callers set the sort order themselves, once they know where the item stands in its day's list.
TodoItem* SeedWriter::newTodo(const QDate& day, const QDateTime& createdAt, TodoSource source,
                              const QString& title)
{
    return add(new TodoItem(m_random.uuid(), title, source, at(day, 12, 0), createdAt, 0));
}

// Builds one day's list from carried items, fresh ones and perhaps an idea's first step, numbers
// it in that order, then closes the day. Call it in ascending date order, since m_carried holds
// what the previous call left open. The entry may be null.
void SeedWriter::writeTodos(const QDate& day, Entry* entry, DayStats& stats)
{
    // The phone carries what was left open to the next day.
    QList<TodoItem*> todos;
    // The count goes up on arrival, not when the item is left open: something unfinished on Monday
    // reads 1 on Tuesday.
    for (TodoItem* todo : std::as_const(m_carried)) {
        todo->setDay(day.startOfDay());
        todo->setCarriedOverCount(todo->carriedOverCount() + 1);
        todos.append(todo);
    }
    // Has to be emptied before the closing loop below, which refills it for the next day.
    m_carried.clear();

    const bool isToday = day == m_today;
    // Today gets a fixed number of fresh items; on other days about a quarter have none and the
    // rest draw from 1 to 4.
    const int fresh = isToday ? m_freshToday : m_random.chance(0.75) ? m_random.between(1, 4) : 0;
    for (int i = 0; i < fresh; ++i) {
        const double roll = m_random.unit();
        // With an entry the roll splits 40/30/30 between Session, Voice and Typed. Without one, a
        // roll below 0.4 falls through to Voice, so entry is dereferenced below only when it
        // exists.
        const TodoSource source = entry && roll < 0.4 ? TodoSource::Session
                                  : roll < 0.7        ? TodoSource::Voice
                                                      : TodoSource::Typed;
        // May stay null even when the chance comes up, because pickProject can return null; the
        // title then gets an empty project name.
        Project* project = m_random.chance(0.45) ? pickProject(day) : nullptr;
        const QString title =
            SeedPhrases::todoTitle(m_random, pickPerson(), project ? project->entity->name() : QString());
        // Half the items are noted the evening before and half on the morning itself, so createdAt
        // can lie a day ahead of the day they belong to.
        const QDateTime createdAt =
            m_random.chance(0.5) ? sometimeBetween(day.addDays(-1), 20, 22) : sometimeBetween(day, 7, 10);
        TodoItem* todo = newTodo(day, createdAt, source, title);
        if (source == TodoSource::Session)
            todo->setSourceEntryID(entry->id());
        if (project)
            todo->setProject(project->entity);
        if (m_random.chance(0.1))
            todo->setRemindAt(sometimeBetween(day, 10, 17));
        todos.append(todo);
    }

    // Parked and archived ideas are left out, so no to-do is made for something that has been set
    // aside.
    QList<Idea*> openIdeas;
    for (Idea* idea : std::as_const(m_ideas)) {
        if (idea->statusRaw() == QLatin1String("new") || idea->statusRaw() == QLatin1String("developing"))
            openIdeas.append(idea);
    }
    // Today always gets a first step if an open idea exists; any other day has a 6% chance.
    if (!openIdeas.isEmpty() && (isToday || m_random.chance(0.06))) {
        Idea* idea = m_random.pick(openIdeas);
        TodoItem* todo = newTodo(day, sometimeBetween(day, 9, 11), TodoSource::Idea,
                                 QStringLiteral("First step: ") + idea->title());
        todo->setIdea(idea);
        todo->setProject(idea->project());
        // Moves the touch time forward only, since writeIdea may already have drawn a later one.
        if (todo->createdAt() > idea->lastTouchedAt())
            idea->setLastTouchedAt(todo->createdAt());
        // An idea with a first step planned no longer counts as new.
        if (idea->statusRaw() == QLatin1String("new"))
            idea->setStatusRaw(toRaw(IdeaStatus::Developing));
        todos.append(todo);
    }
    for (int i = 0; i < todos.size(); ++i)
        todos[i]->setSortOrder(i);

    if (isToday) {
        // The morning's first two are already ticked off.
        for (int i = 0; i < std::min<qsizetype>(2, todos.size()); ++i)
            todos[i]->setCompletedAt(at(day, 7, 30 + i * 10));
        m_todayTodos = todos;
        return;
    }

    QList<DayRecordItem> items;
    int carried = 0;
    for (TodoItem* todo : std::as_const(todos)) {
        // An item already carried twice is always finished, so none is carried a third time: left
        // open on Monday and Tuesday, it arrives on Wednesday with count 2 and gets done. The
        // short circuit also skips the random draw.
        const bool done = todo->carriedOverCount() >= 2 || m_random.chance(0.8);
        if (done) {
            // Work starts at 08:00 or at creation, whichever is later, so completion cannot
            // precede creation. An item noted at 20:30 the evening before is completed between
            // 08:10 and 16:00.
            const QDateTime from = std::max(todo->createdAt(), at(day, 8, 0));
            todo->setCompletedAt(from.addSecs(m_random.between(600, 8 * 3600)));
            ++stats.todosDone;
        } else {
            m_carried.append(todo);
            ++carried;
        }
        Entity* project = todo->project();
        // The record stores titles, project names and colours next to the ids. Open items go in
        // with the count they had on this day; the next call raises it.
        items.append({todo->id(), todo->title(), project ? std::optional(project->id()) : std::nullopt,
                      project ? std::optional(project->name()) : std::nullopt,
                      project ? project->colorKey() : std::nullopt,
                      done ? DayOutcome::Done : DayOutcome::CarriedOver, todo->carriedOverCount()});
    }
    // A day without to-dos gets no DayRecord at all.
    if (items.isEmpty())
        return;
    auto* record = add(new DayRecord);
    record->setDay(day.startOfDay());
    record->setItems(items);
    record->setClosedAt(sometimeBetween(day, 22, 23));
    if (carried > 0 && m_random.chance(0.3))
        record->setNotice(QStringLiteral("Carried %1 to tomorrow.").arg(carried));
}

// Spreads six to-dos over the coming ten days, each created within the last few days. They join
// neither m_carried nor m_todayTodos.
void SeedWriter::writeLaterTodos()
{
    QMap<QDate, int> perDay;
    for (int i = 0; i < 6; ++i) {
        const QDate day = m_today.addDays(m_random.between(1, 10));
        Project* project = m_random.chance(0.5) ? pickProject(m_today) : nullptr;
        const QString title =
            SeedPhrases::todoTitle(m_random, pickPerson(), project ? project->entity->name() : QString());
        TodoItem* todo = newTodo(day, sometimeBetween(m_today.addDays(-m_random.between(0, 3)), 7, 21),
                                 m_random.chance(0.5) ? TodoSource::Voice : TodoSource::Typed, title);
        // The first lookup of a day inserts 0, so each day is numbered on its own: two items
        // landing on the same date get 0 and 1.
        todo->setSortOrder(perDay[day]++);
        if (project)
            todo->setProject(project->entity);
        if (m_random.chance(0.3))
            todo->setRemindAt(sometimeBetween(day, 9, 17));
    }
}

// The idea joins m_ideas only at the very end. Until then it cannot be drawn as related to itself,
// and writeThoughts can recognise the first idea by the list still being empty.
Idea* SeedWriter::writeIdea(const QDate& day)
{
    const double roll = m_random.unit();
    const IdeaCapture capture = roll < 0.4    ? IdeaCapture::Voice
                                : roll < 0.75 ? IdeaCapture::Session
                                : roll < 0.9  ? IdeaCapture::Typed
                                              : IdeaCapture::Note;
    const QDateTime createdAt = sometimeBetween(day, 8, 22);
    const QString title = SeedPhrases::ideaTitle(m_random);
    const QUuid id = m_random.uuid();
    auto* idea = add(new Idea(id, title, SeedPhrases::ideaBody(m_random, title), capture, createdAt));

    const int age = int(day.daysTo(m_today));
    // One roll is read against thresholds that depend on age, so older ideas are more often
    // settled. A roll of 0.35 gives Parked at 200 days, Developing at 100 and New at 10. Only
    // ideas older than 180 days can be Archived here.
    const double status = m_random.unit();
    IdeaStatus state = IdeaStatus::New;
    if (age > 180)
        state = status < 0.3   ? IdeaStatus::Archived
                : status < 0.6 ? IdeaStatus::Parked
                : status < 0.8 ? IdeaStatus::Developing
                               : IdeaStatus::New;
    else if (age > 30)
        state = status < 0.4 ? IdeaStatus::Developing : status < 0.6 ? IdeaStatus::Parked : IdeaStatus::New;
    else if (status < 0.2)
        state = IdeaStatus::Developing;
    idea->setStatusRaw(toRaw(state));
    // The file is named after the idea's own id, which is why the id is drawn before the idea is
    // built.
    if (capture == IdeaCapture::Voice)
        idea->setAudioFileName(id.toString(QUuid::WithoutBraces) + QStringLiteral(".m4a"));
    if (state != IdeaStatus::New)
        idea->setSummary(SeedPhrases::ideaSummary(m_random, title));
    if (state == IdeaStatus::Developing) {
        QStringList questions;
        for (int i = m_random.between(1, 3); i > 0; --i)
            questions.append(SeedPhrases::ideaQuestion(m_random));
        idea->setQuestions(questions);
    }
    // Picks a moment after start but no later than today's date. Offset zero adds a minute to an
    // hour to start, because a fresh hour drawn on the same day could fall before it.
    const auto laterThan = [&](const QDateTime& start) {
        const int days = m_random.between(0, age);
        return days == 0 ? start.addSecs(m_random.between(60, 3600))
                         : sometimeBetween(day.addDays(days), 8, 22);
    };
    idea->setLastTouchedAt(laterThan(createdAt));
    idea->setMentionCount(m_random.between(1, 6));
    // A single mention leaves the last-mentioned time unset.
    if (idea->mentionCount() > 1)
        idea->setLastMentionedAt(laterThan(createdAt));
    if (!m_ideas.isEmpty() && m_random.chance(0.3)) {
        QList<QUuid> related;
        for (Idea* other : m_random.sample(m_ideas, m_random.between(1, 2)))
            related.append(other->id());
        idea->setRelatedIdeaIDs(related);
    }
    if (age > 30 && m_random.chance(0.1)) {
        idea->setIsRevisit(true);
        idea->setLastResurfacedAt(sometimeBetween(m_today.addDays(-m_random.between(0, 20)), 8, 10));
    }
    if (capture != IdeaCapture::Typed && m_random.chance(0.5)) {
        // The 64 floats become 256 bytes, and the hash covers those bytes rather than the text
        // they came from.
        const QByteArray vector = littleEndianFloats(wordVector(idea->body()));
        idea->setVector(vector);
        idea->setVectorHash(seedPlanningSha256Hex(vector));
    }
    // Anything from an earlier day counts as processed; only an idea captured today may still be
    // waiting.
    idea->setIsProcessed(age > 0 || m_random.chance(0.5));
    if (m_random.chance(0.4)) {
        if (Project* project = pickProject(day))
            idea->setProject(project->entity);
    }
    // Has to come before the append, since it checks whether m_ideas is empty.
    writeThoughts(idea, day);
    m_ideas.append(idea);
    return idea;
}

void SeedWriter::writeThoughts(Idea* idea, const QDate& day)
{
    static const QStringList sources{"session", "typed", "voice"};
    const int age = int(day.daysTo(m_today));
    // The first idea gets at least one thought, so the journal has some whatever the later draws
    // give; other ideas may have none.
    for (int i = m_ideas.isEmpty() ? m_random.between(1, 3) : m_random.between(0, 3); i > 0; --i) {
        auto* thought = add(new IdeaThought);
        const QDateTime createdAt = sometimeBetween(day.addDays(m_random.between(0, age)), 8, 22);
        thought->setId(m_random.uuid());
        thought->setIdea(idea);
        thought->setText(SeedPhrases::ideaThought(m_random, idea->title()));
        // A draw on the idea's own day can fall before its capture. With an idea from 15:00 and a
        // draw of 09:00, the thought lands at 15:01.
        thought->setCreatedAt(std::max(createdAt, idea->createdAt().addSecs(60)));
        if (m_random.chance(0.1))
            thought->setEditedAt(thought->createdAt().addSecs(m_random.between(600, 86400)));
        thought->setSourceRaw(m_random.pick(sources));
        if (m_random.chance(0.2))
            thought->setQuestionText(SeedPhrases::ideaQuestion(m_random));
        // Links to the newest entry written so far, whatever day the thought itself falls on.
        if (!m_entries.isEmpty() && m_random.chance(0.4))
            thought->setSourceEntryID(m_entries.last()->id());
    }
}

// Merges two ideas that are not archived, then adds one pending and one dismissed suggestion. At
// least one idea must exist, because the suggestion loop dereferences the first of its sample; the
// merge is skipped with fewer than two candidates.
void SeedWriter::writeCombinedIdeas()
{
    QList<Idea*> candidates;
    for (Idea* idea : std::as_const(m_ideas)) {
        if (idea->statusRaw() != QLatin1String("archived"))
            candidates.append(idea);
    }
    if (candidates.size() >= 2) {
        const QList<Idea*> pair = m_random.sample(candidates, 2);
        Idea* first = pair[0];
        Idea* second = pair[1];
        const QDateTime latest = std::max(first->createdAt(), second->createdAt());
        const QDate day = std::min(m_today, latest.toLocalTime().date().addDays(m_random.between(1, 10)));
        // The day is capped at today, so it may be the very day the newer idea was captured. The
        // second bound then keeps the merge an hour after it: captured at 20:00 with a draw of
        // 09:00, the merge happens at 21:00.
        const QDateTime createdAt = std::max(sometimeBetween(day, 8, 22), latest.addSecs(3600));
        const QString title = first->title() + QStringLiteral(" + ") + second->title();
        auto* combined =
            add(new Idea(m_random.uuid(), title, first->body() + QLatin1Char(' ') + second->body(),
                         IdeaCapture::Combined, createdAt));
        combined->setCombinedFromIDs({first->id(), second->id()});
        combined->setProject(first->project());
        combined->setIsProcessed(true);
        // The link is kept on both sides: the combined idea lists its sources, and each source
        // points to the result.
        first->setCombinedIntoID(combined->id());
        second->setCombinedIntoID(combined->id());

        auto* accepted = add(new CombineSuggestion);
        accepted->setId(m_random.uuid());
        accepted->setFirstID(first->id());
        accepted->setSecondID(second->id());
        accepted->setReason(QStringLiteral("Both ideas come back to the same itch: doing more with less."));
        accepted->setStatusRaw(QStringLiteral("accepted"));
        // The suggestion predates the merge it led to by an hour to a day.
        accepted->setCreatedAt(createdAt.addSecs(-m_random.between(3600, 86400)));
        // From here on the combined idea can itself be drawn for the two suggestions below.
        m_ideas.append(combined);
    }
    for (const char* status : {"pending", "dismissed"}) {
        const QList<Idea*> pair = m_random.sample(m_ideas, 2);
        auto* suggestion = add(new CombineSuggestion);
        suggestion->setId(m_random.uuid());
        suggestion->setFirstID(pair.value(0)->id());
        // If the sample holds a single idea, its id is used for both sides instead of reading past
        // the end.
        suggestion->setSecondID(pair.value(1, pair.value(0))->id());
        suggestion->setReason(QStringLiteral("These two keep turning up in the same week."));
        suggestion->setStatusRaw(QString::fromLatin1(status));
        suggestion->setCreatedAt(sometimeBetween(m_today.addDays(-m_random.between(0, 14)), 8, 22));
    }
}

// Compares, for each fixed pair of tag and dimension, the average score on days with the tag and
// on days without it. The averages come from the seeded days, while status, snooze and weekly
// target come from the table.
void SeedWriter::writeInsights()
{
    struct InsightSeed {
        const char* tag;
        const char* dimension;
        const char* status;
        // False leaves the headline, action and shown dates unset.
        bool worded;
        qint64 perWeek;
        // A negative number gives a snooze that has already run out.
        int snoozeDays; // from today; 0 for none
        qint64 notUseful;
    };
    static const InsightSeed insightSeeds[] = {
        {"exercise", "energy", "active", true, 3, 0, 0},
        {"outdoors", "happiness", "active", true, 5, 0, 0},
        {"lateScreens", "clarity", "active", true, 0, 0, 0},
        {"poorSleep", "motivation", "snoozed", true, 0, -2, 0},
        {"socialTime", "connection", "snoozed", true, 2, 5, 0},
        {"alcohol", "energy", "dismissed", true, 0, 0, 1},
        {"meditation", "stress", "active", false, 0, 0, 0},
        {"deepWork", "control", "active", true, 2, 0, 1},
    };
    for (const InsightSeed& seed : insightSeeds) {
        const QString tag = QString::fromLatin1(seed.tag);
        const QString dimension = QString::fromLatin1(seed.dimension);
        double sumWith = 0;
        double sumWithout = 0;
        qint64 daysWith = 0;
        qint64 daysWithout = 0;
        qint64 sessions = 0;
        for (const DayStats& stats : std::as_const(m_days)) {
            // Days without an entry belong to neither group, so they do not pull the average down.
            if (!stats.hasEntry)
                continue;
            // Counted before the tag is looked at, so the sample size is the same for every
            // insight.
            sessions += stats.sessions;
            if (stats.behaviours.contains(tag)) {
                sumWith += double(stats.scores.value(dimension));
                ++daysWith;
            } else {
                sumWithout += double(stats.scores.value(dimension));
                ++daysWithout;
            }
        }
        // Rounds to two decimals: 22 points over 3 days give 7.33. An empty group yields 0 instead
        // of a division by zero.
        const double avgWith = daysWith ? std::round(sumWith / double(daysWith) * 100) / 100 : 0;
        const double avgWithout = daysWithout ? std::round(sumWithout / double(daysWithout) * 100) / 100 : 0;

        auto* insight = add(new Insight);
        // Gives keys such as "exercise:energy:0", so a pair of tag and dimension must not appear
        // twice in the table.
        insight->setKey(QStringLiteral("%1:%2:0").arg(tag, dimension));
        insight->setId(m_random.uuid());
        insight->setTagRaw(tag);
        insight->setScoreTypeRaw(dimension);
        insight->setAvgWith(avgWith);
        insight->setAvgWithout(avgWithout);
        insight->setSampleSize(sessions);
        insight->setDaysWith(daysWith);
        insight->setDaysWithout(daysWithout);
        insight->setStatusRaw(QString::fromLatin1(seed.status));
        if (seed.snoozeDays != 0)
            insight->setSnoozedUntil(at(m_today.addDays(seed.snoozeDays), 9, 0));
        insight->setNotUsefulCount(seed.notUseful);
        if (seed.worded) {
            insight->setHeadline(SeedPhrases::insightHeadline(tag, dimension, avgWith - avgWithout));
            insight->setAction(SeedPhrases::insightAction(tag));
            insight->setFirstShown(sometimeBetween(m_today.addDays(-m_random.between(3, 30)), 8, 9));
            insight->setLastShown(sometimeBetween(m_today.addDays(-m_random.between(0, 2)), 8, 9));
        }
        insight->setSuggestedPerWeek(seed.perWeek);

        // Relies on this seed being worded, since the to-do's title dereferences the action set
        // just above.
        if (tag == QLatin1String("exercise")) {
            // Added to today's list from the insights space.
            TodoItem* todo = newTodo(m_today, at(m_today, 8, 15), TodoSource::Insight, *insight->action());
            // Places it after the existing rows: with four items numbered 0 to 3 it gets 4.
            todo->setSortOrder(m_todayTodos.size());
            todo->setInsightID(insight->id());
            todo->setWeeklyTarget(seed.perWeek);
            todo->setHabitProgress(m_random.between(0, 2));
            // Goes back to Monday, as dayOfWeek runs from 1 for Monday to 7 for Sunday: a
            // Wednesday steps back two days, a Sunday six.
            todo->setHabitWeekStart(m_today.addDays(1 - m_today.dayOfWeek()).startOfDay());
            m_todayTodos.append(todo);
            insight->setTodoID(todo->id());
            insight->setTodoAddedAt(todo->createdAt());
        }
    }
}

void SeedWriter::writeWrapUps()
{
    // Ends the week yesterday, the last complete day, unless the journal only starts today. The
    // start is trimmed to m_first when fewer than seven days exist.
    const QDate last = m_first < m_today ? m_today.addDays(-1) : m_today;
    writeWrapUp(QStringLiteral("week"), std::max(m_first, last.addDays(-6)), last);
    // Takes the previous calendar month, and only if the journal covers it from its first day.
    const QDate month = QDate(m_today.year(), m_today.month(), 1).addMonths(-1);
    if (month >= m_first)
        writeWrapUp(QStringLiteral("month"), month, month.addMonths(1).addDays(-1));
    // The running year is left out, and so is a first year that began partway: a journal started
    // in May gets its first yearly wrap-up for the following year, once that is over.
    for (int year = m_first.year(); year < m_today.year(); ++year) {
        if (QDate(year, 1, 1) >= m_first)
            writeWrapUp(QStringLiteral("year"), QDate(year, 1, 1), QDate(year, 12, 31));
    }
}

// Totals the days from first to last, both included, and turns the totals into cards. The top
// project and best day cards appear only when there is something to show.
void SeedWriter::writeWrapUp(const QString& periodRaw, const QDate& first, const QDate& last)
{
    int words = 0;
    double minutes = 0;
    int todosDone = 0;
    int gratitude = 0;
    int sessions = 0;
    int streak = 0;
    int longest = 0;
    QDate best;
    qint64 bestScore = -1;
    QMap<QString, int> mentions;
    for (QDate day = first; day <= last; day = day.addDays(1)) {
        // A date missing from m_days gives a default DayStats, and reading it this way does not
        // insert it.
        const DayStats stats = m_days.value(day);
        words += stats.words;
        minutes += stats.minutes;
        todosDone += stats.todosDone;
        gratitude += stats.gratitude;
        sessions += stats.sessions;
        // Only days inside the period count, so a streak that began earlier is measured from
        // first. Two days with entries, a gap and three more give a longest streak of 3.
        streak = stats.hasEntry ? streak + 1 : 0;
        longest = std::max(longest, streak);
        // A missing score reads as -1 and never beats the initial bestScore. The strict comparison
        // keeps the earlier day on a tie.
        const qint64 motivation = stats.scores.value(QStringLiteral("motivation"), -1);
        if (motivation > bestScore) {
            bestScore = motivation;
            best = day;
        }
        for (const QString& project : stats.projects)
            ++mentions[project];
    }
    QString topProject;
    // The map runs in name order and only a higher count replaces the leader, so a tie goes to the
    // name that sorts first.
    for (auto it = mentions.cbegin(); it != mentions.cend(); ++it) {
        if (topProject.isEmpty() || it.value() > mentions.value(topProject))
            topProject = it.key();
    }
    std::optional<QString> topColour;
    for (const Project& project : std::as_const(m_projects)) {
        if (project.entity->name() == topProject)
            topColour = project.entity->colorKey();
    }

    // A fixed locale keeps month and weekday names in English whatever the machine's settings. The
    // quotes in the week format stop the letters of "Week of" from being read as date codes.
    const QLocale british(QLocale::English, QLocale::UnitedKingdom);
    const QString heading = periodRaw == QLatin1String("year") ? QString::number(first.year())
                            : periodRaw == QLatin1String("month")
                                ? british.toString(first, "MMMM yyyy")
                                : british.toString(first, "'Week of' d MMMM");
    // Draws an id for each card, so leaving out an optional card also shifts the random values
    // that follow.
    const auto card = [&](WrapUpCard::Kind kind, const QString& label) {
        WrapUpCard c;
        c.id = m_random.uuid();
        c.kind = kind;
        c.label = label;
        return c;
    };
    QList<WrapUpCard> cards;
    WrapUpCard intro = card(WrapUpCard::Kind::Intro, QStringLiteral("Your ") + periodRaw);
    intro.heroText = heading;
    intro.caption = QStringLiteral("Here is how it went.");
    cards.append(intro);
    WrapUpCard spoken = card(WrapUpCard::Kind::Words, QStringLiteral("Words spoken"));
    spoken.value = words;
    spoken.suffix = QStringLiteral(" words");
    spoken.caption = QStringLiteral("Across %1 sessions").arg(sessions);
    cards.append(spoken);
    WrapUpCard time = card(WrapUpCard::Kind::Time, QStringLiteral("Time talking"));
    time.value = std::round(minutes * 10) / 10;
    time.decimals = 1;
    time.suffix = QStringLiteral(" min");
    cards.append(time);
    if (!topProject.isEmpty()) {
        WrapUpCard project = card(WrapUpCard::Kind::TopProject, QStringLiteral("Top project"));
        project.heroText = topProject;
        project.caption = QStringLiteral("Mentioned %1 times").arg(mentions.value(topProject));
        project.colorKey = topColour;
        cards.append(project);
    }
    WrapUpCard todos = card(WrapUpCard::Kind::Todos, QStringLiteral("To-dos done"));
    todos.value = todosDone;
    cards.append(todos);
    if (bestScore >= 0) {
        WrapUpCard bestDay = card(WrapUpCard::Kind::BestDay, QStringLiteral("Best day"));
        bestDay.heroText = british.toString(best, "dddd d MMMM");
        bestDay.caption = QStringLiteral("Motivation %1/10").arg(bestScore);
        cards.append(bestDay);
    }
    WrapUpCard longestStreak = card(WrapUpCard::Kind::Streak, QStringLiteral("Longest streak"));
    longestStreak.value = longest;
    longestStreak.suffix = QStringLiteral(" days");
    cards.append(longestStreak);
    WrapUpCard thanks = card(WrapUpCard::Kind::Gratitude, QStringLiteral("Things you were grateful for"));
    thanks.value = gratitude;
    cards.append(thanks);
    WrapUpCard summary = card(WrapUpCard::Kind::Summary, QStringLiteral("Summary"));
    summary.caption = QStringLiteral("You kept showing up. That is the whole trick.");
    cards.append(summary);

    auto* wrapUp = add(new WrapUp);
    wrapUp->setId(m_random.uuid());
    wrapUp->setPeriodRaw(periodRaw);
    wrapUp->setStartDate(first.startOfDay());
    wrapUp->setEndDate(last.endOfDay());
    wrapUp->setCards(cards);
    // Made the morning after the period ends, but never dated after today.
    const QDate made = std::min(last.addDays(1), m_today);
    wrapUp->setCreatedAt(at(made, 6, m_random.between(0, 30)));
    // A wrap-up made today or yesterday stays unviewed. For older ones the viewing time, at most a
    // day after creation, still falls before today.
    if (made.daysTo(m_today) > 1)
        wrapUp->setViewedAt(wrapUp->createdAt().addSecs(m_random.between(3600, 86400)));
}

// Chunks as an earlier run of the desktop's search index left them, before the latest entries
// changed: the index brings them up to date (or drops them) the next time it runs.
void SeedWriter::writeSearchChunks()
{
    // Takes the five newest entries; the lower bound of 0 covers a journal with fewer.
    const QList<Entry*> recent = m_entries.mid(std::max<qsizetype>(0, m_entries.size() - 5));
    for (Entry* entry : recent) {
        // The same shortened text is stored, hashed and turned into a vector, so the three agree
        // with each other.
        const QString text = firstWords(entry->generatedText(), 90);
        add(new SearchChunk(SearchChunkFormat::key("entry-", entry->id(), 0), entry->id(), std::nullopt,
                            entry->day(), QStringLiteral("entry"), text, SearchChunkFormat::textHash(text),
                            sentenceVectorData(text, entry->day())));
        const QList<Session*> sessions = entry->sessionsStore();
        if (sessions.isEmpty())
            continue;
        // Only the entry's first session gets a transcript chunk. It carries the entry's id as
        // well as its own, and the entry's day.
        Session* session = sessions.first();
        const QString transcript = firstWords(session->transcript(), 90);
        add(new SearchChunk(SearchChunkFormat::key("session-", session->id(), 0), entry->id(), session->id(),
                            entry->day(), QStringLiteral("transcript"), transcript,
                            SearchChunkFormat::textHash(transcript),
                            sentenceVectorData(transcript, entry->day())));
    }
}

// A session dictated on the desktop this morning, still waiting for the phone to write it up.
void SeedWriter::writeDictatedSession()
{
    const QDateTime date = at(m_today, 9, m_random.between(0, 59));
    // "the day" fills the project's place, so the sentence names no real project.
    const QString transcript =
        SeedPhrases::journalSentence(m_random, pickPerson(), QStringLiteral("the day")) + QLatin1Char(' ') +
        SeedPhrases::digInSentence(m_random);
    // The single segment holds the whole transcript. The session is marked as awaiting processing
    // and is not attached to an entry here.
    add(new Session(m_random.uuid(), date, Session::typeRawFor(date), std::nullopt,
                    std::round(m_random.between(20.0, 240.0) * 10) / 10, transcript,
                    {{m_random.uuid(), SegmentMode::Think, 0, transcript, {}}}, {},
                    QString::fromLatin1(Session::kAwaitingProcessing)));
}
