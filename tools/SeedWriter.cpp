/*
 * Builds a made-up journal that ends on a chosen day: people and projects first, then one pass per
 * day from the oldest to today, then the records that follow the daily pass. For a day with an
 * entry, a person and a project are picked, sessions are filled with sentences about them, and the
 * entry's text is taken from those sessions. DayStats carries the day's behaviours and totals from
 * one step to the next, which is how a behaviour shifts scores and sleep. Draws come from m_random
 * in call order, so an added or moved draw changes everything drawn after it.
 */
#include "tools/SeedWriter.h"

#include "model/EntityStatus.h"
#include "model/ProjectColor.h"
#include "platform/core/UuidKey.h"
#include "tools/SeedPhrases.h"

#include <QCryptographicHash>
#include <algorithm>
#include <cmath>

namespace {

// Gives 64 lowercase hex digits, two for each of the 32 digest bytes.
QString seedWriterSha256Hex(const QByteArray& bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

// Evenings are when most people talk about their day, mornings about the night before.
const QStringList kMorningBehaviours{"poorSleep", "meditation"};
// Enough for any journal a person keeps by hand, and for a benchmark of a very full day.
constexpr int kMostTodayTodos = 100000;

} // namespace

// The span counts today, so 30 days start 29 days back and 1 day starts today itself; anything
// below 1 counts as 1. A todayTodos below 1 means the default of 5. With options.today set, the
// dates don't depend on the clock.
SeedWriter::SeedWriter(store::Context& context, const SeedOptions& options)
    : m_context(context), m_random(options.seed),
      m_today(options.today.isValid() ? options.today : QDate::currentDate()),
      m_first(m_today.addDays(1 - std::clamp(options.days, 1, 36500))),
      m_freshToday(options.todayTodos >= 1 ? std::min(options.todayTodos, kMostTodayTodos) : 5)
{
}

void SeedWriter::write()
{
    // Must come first: the daily pass picks from m_people and m_projects, and pickPerson can't
    // work on an empty list.
    writeEntities();
    // Oldest day first, because each score dimension drifts on from the level the previous entry
    // left behind.
    for (QDate day = m_first; day <= m_today; day = day.addDays(1))
        writeDay(day);
    // Waits for the daily pass to finish, since it fills only the gaps that pass left and needs
    // today's entry.
    writeEveryClass();
    writeLaterTodos();
    writeCombinedIdeas();
    writeInsights();
    writeWrapUps();
    writeSearchChunks();
    writeDictatedSession();
}

// The hour is clamped but the minute isn't, so callers must pass 0 to 59. Even a fixed hour and
// minute use up two draws, for the seconds and milliseconds.
QDateTime SeedWriter::at(const QDate& day, int hour, int minute)
{
    // Hours from 6 on: clock changes happen in the small hours, so these times always exist.
    return QDateTime(
        day, QTime(std::clamp(hour, 6, 23), minute, m_random.between(0, 59), m_random.between(0, 999)),
        Qt::LocalTime);
}

// Both hours are included, so 20 to 22 can give any time from 20:00 up to 22:59.
QDateTime SeedWriter::sometimeBetween(const QDate& day, int fromHour, int toHour)
{
    return at(day, m_random.between(fromHour, toHour), m_random.between(0, 59));
}

// Squaring a uniform draw pulls it towards 0, the front of the list. With ten people the first is
// picked about 32% of the time (the square root of 0.1) and the last about 5%. The list must not
// be empty, or the index becomes -1.
QString SeedWriter::pickPerson()
{
    // A few people come up far more often than the rest.
    const int index = int(std::floor(std::pow(m_random.unit(), 2.0) * m_people.size()));
    return m_people[std::min(index, int(m_people.size()) - 1)]->name();
}

// Both end dates count as active. The pointers lead into m_projects itself, so they hold only
// while that list isn't changed.
QList<SeedWriter::Project*> SeedWriter::projectsActiveOn(const QDate& day)
{
    QList<Project*> active;
    for (Project& project : m_projects) {
        if (project.activeFrom <= day && day <= project.activeUntil)
            active.append(&project);
    }
    return active;
}

SeedWriter::Project* SeedWriter::pickProject(const QDate& day)
{
    const QList<Project*> active = projectsActiveOn(day);
    // Early days may come before any project has started, so callers must handle null. The check
    // also keeps pick from indexing an empty list.
    return active.isEmpty() ? nullptr : m_random.pick(active);
}

void SeedWriter::writeEntities()
{
    const qint64 span = m_first.daysTo(m_today);
    for (const SeedPhrases::PersonSeed& seed : SeedPhrases::people()) {
        auto* person = add(new Entity);
        person->setId(m_random.uuid());
        person->setName(seed.name);
        person->setKindRaw(QStringLiteral("person"));
        person->setAliases(seed.aliases);
        // People turn up within the first 40 days, or within the whole span if that is shorter.
        person->setCreatedAt(
            sometimeBetween(m_first.addDays(m_random.between(0, int(std::min<qint64>(span, 40)))), 8, 22));
        person->setStatusRaw(toRaw(EntityStatus::Active));
        person->setIsConfirmed(!m_random.chance(0.15));
        m_people.append(person);
    }

    // Some projects ended or were dropped part-way through the span; the rest are current.
    const QList<EntityStatus> statuses{EntityStatus::Active, EntityStatus::Active,   EntityStatus::Active,
                                       EntityStatus::Parked, EntityStatus::Archived, EntityStatus::Active,
                                       EntityStatus::Killed};
    QList<ProjectColor> taken;
    qint64 rank = 1;
    const QList<SeedPhrases::ProjectSeed> seeds = SeedPhrases::projects();
    for (int i = 0; i < seeds.size(); ++i) {
        // Statuses go by position in the seed list, so reordering the seeds changes which projects
        // end. Seeds past the seventh are active.
        const EntityStatus status = statuses.value(i, EntityStatus::Active);
        auto* entity = add(new Entity);
        // Starting in the first third leaves even the later projects time to show up in entries.
        const QDate from = m_first.addDays(m_random.between(0, int(span / 3)));
        entity->setId(m_random.uuid());
        entity->setName(seeds[i].name);
        entity->setKindRaw(QStringLiteral("project"));
        entity->setAliases(seeds[i].aliases);
        entity->setCreatedAt(sometimeBetween(from, 8, 22));
        entity->setStatusRaw(toRaw(status));
        entity->setIsPersonal(seeds[i].isPersonal);
        // Matched by exact name, so renaming that seed also drops its goal flag.
        entity->setIsGoal(seeds[i].name == QLatin1String("Half marathon"));
        // Ranks run 1, 2, 3 without gaps because inactive projects don't use one up.
        if (status == EntityStatus::Active)
            entity->setPriorityRank(rank++);
        if (status == EntityStatus::Parked)
            entity->setPulseSnoozedUntil(at(m_today.addDays(5), 9, 0));
        // Each choice sees the colours already given out, so the list has to grow inside the loop.
        const ProjectColor color = leastUsedProjectColor(taken);
        taken.append(color);
        entity->setColorKey(toRaw(color));

        QDate until = m_today;
        // An ended project runs for at least 20 days. The floor of 21 keeps the range valid on
        // short spans: with 10 days left, 20 or 21 is drawn and the min below cuts the end back to
        // today.
        if (status == EntityStatus::Archived || status == EntityStatus::Killed)
            until = from.addDays(m_random.between(20, int(std::max<qint64>(21, from.daysTo(m_today)))));
        m_projects.append({entity, from, std::min(until, m_today)});
    }
}

void SeedWriter::writeDay(const QDate& day)
{
    // Indexing creates the day's record even if no entry is written; hasEntry tells the two cases
    // apart.
    DayStats& stats = m_days[day];
    if (m_random.chance(1.0 / 12))
        writeIdea(day);
    Entry* entry = nullptr;
    // Today is certain to get an entry, which writeEveryClass relies on. Other days miss one about
    // 12% of the time, and entry then stays null for writeTodos.
    if (day == m_today || m_random.chance(0.88))
        entry = writeEntry(day, stats);
    writeTodos(day, entry, stats);
    // Runs after writeEntry because it reads the behaviours recorded there. A day without an entry
    // has none and gets the ordinary ranges.
    writeMetrics(day, stats);
}

Entry* SeedWriter::writeEntry(const QDate& day, DayStats& stats)
{
    const bool isToday = day == m_today;
    const QString person = pickPerson();
    Project* project = pickProject(day);
    const QString projectName = project ? project->entity->name() : QStringLiteral("the house");

    auto* entry = add(new Entry);
    entry->setId(m_random.uuid());
    entry->setDay(day.startOfDay());
    entry->setTitle(SeedPhrases::entryTitle(m_random));
    stats.hasEntry = true;
    m_entries.append(entry);

    // Today has only had its morning so far.
    QList<Session*> sessions;
    const bool morning = isToday || m_random.chance(0.55);
    // A past day without a morning session is forced to have an evening one, so sessions is never
    // empty and the first() and last() calls further on are valid.
    const bool evening = !isToday && (!morning || m_random.chance(0.85));
    if (morning)
        sessions.append(writeSession(entry, sometimeBetween(day, 6, 8), QStringLiteral("morning"), person,
                                     projectName, stats));
    if (evening)
        sessions.append(writeSession(entry, sometimeBetween(day, 20, 22), QStringLiteral("evening"), person,
                                     projectName, stats));
    // Has to come before writeScores, which reads the behaviours this stores in stats.
    writeBehaviours(sessions, day, stats);

    // The phone writes the day up from what was said.
    QStringList sentences;
    // Splitting on ". " removes the full stop from all but the last sentence of a transcript; the
    // loop below puts it back.
    for (Session* session : sessions)
        sentences += session->transcript().split(QStringLiteral(". "), Qt::SkipEmptyParts);
    sentences.removeDuplicates();
    // Keeps about two thirds in shuffled order: 9 sentences give 6. sample stops early if fewer
    // than two are left.
    QStringList text = m_random.sample(sentences, std::max(2, int(sentences.size() * 2 / 3)));
    for (QString& sentence : text) {
        if (!sentence.endsWith(QLatin1Char('.')))
            sentence += QLatin1Char('.');
    }
    const QString generated = text.join(QLatin1Char(' '));
    // The last session is the evening one if there is one, so the write-up appears 5 to 30 minutes
    // after the day's final recording.
    const QDateTime createdAt = sessions.last()->date().addSecs(m_random.between(300, 1800));
    entry->setGeneratedText(generated);
    entry->setText(generated);
    entry->setCreatedAt(createdAt);
    // An edited entry keeps its generated text unchanged and differs only in text, with the edit 1
    // to 20 hours later.
    if (!isToday && m_random.chance(0.1)) {
        entry->setText(generated + QLatin1Char(' ') + SeedPhrases::digInSentence(m_random));
        entry->setUserEditedAt(createdAt.addSecs(m_random.between(3600, 20 * 3600)));
    }
    if (m_random.chance(0.12)) {
        QStringList descriptions;
        QStringList assets;
        // One description and one asset per pass, so the two lists stay the same length and match
        // by index.
        for (int i = m_random.between(1, 2); i > 0; --i) {
            descriptions.append(SeedPhrases::photoDescription(m_random));
            assets.append(uuidKey(m_random.uuid()) + QStringLiteral("/L0/001"));
        }
        entry->setPhotoDescriptions(descriptions);
        entry->setPhotoAssetIDs(assets);
    }
    if (m_random.chance(0.4)) {
        QList<TomorrowItem> items;
        for (int i = m_random.between(1, 3); i > 0; --i)
            items.append({m_random.uuid(),
                          SeedPhrases::todoTitle(m_random, pickPerson(), project ? projectName : QString()),
                          !isToday && m_random.chance(0.6)});
        entry->setTomorrowsThree(items);
    }
    entry->setIsReviewed(day.daysTo(m_today) > 3 && m_random.chance(0.7));

    writeScores(entry, day, stats);
    // Looks for names in the entry's text, so the text must be set by now.
    writeMentions(entry, person, project, stats);
    // The three names are drawn independently and can repeat. Repeats are skipped below, so an
    // entry may end up with fewer emotions than the number drawn.
    const QList<QString> emotions =
        m_random.sample(QList<QString>{SeedPhrases::emotionName(m_random), SeedPhrases::emotionName(m_random),
                                       SeedPhrases::emotionName(m_random)},
                        m_random.between(1, 3));
    QStringList seen;
    for (const QString& name : emotions) {
        if (seen.contains(name))
            continue;
        seen.append(name);
        auto* emotion = add(new Emotion);
        emotion->setName(name);
        emotion->setIntensity(std::round(m_random.between(0.2, 1.0) * 100) / 100);
        emotion->setEntry(entry);
    }
    writeSignals(entry, day, person, project);

    if (m_random.chance(0.04))
        writeNote(entry, day, projectName);
    return entry;
}

Session* SeedWriter::writeSession(Entry* entry, const QDateTime& date, const QString& typeRaw,
                                  const QString& person, const QString& project, DayStats& stats)
{
    QStringList sentences;
    for (int i = m_random.between(4, 9); i > 0; --i) {
        // Most sentences stay on the entry's main person, so that the day has a subject; the rest
        // may name anyone.
        const QString who = m_random.chance(0.7) ? person : pickPerson();
        sentences.append(SeedPhrases::journalSentence(m_random, who, project));
    }
    const QString transcript = sentences.join(QLatin1Char(' '));

    // Word timings as the phone's recogniser gives them, in seconds from the start of the segment.
    QList<WordTiming> words;
    // The clock moves on by each word's length plus a pause, so words never overlap: a word at 1.0
    // s lasting 0.4 s with a 0.2 s pause puts the next at 1.6 s.
    double clock = m_random.between(0.3, 1.5);
    for (const QString& word : transcript.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const double duration = std::round(m_random.between(0.15, 0.6) * 1000) / 1000;
        words.append({word, std::round(clock * 1000) / 1000, duration});
        clock += duration + m_random.between(0.05, 0.35);
    }
    QList<SessionSegment> segments{{m_random.uuid(), SegmentMode::Think, 0, transcript, words}};
    QString fullTranscript = transcript;
    if (m_random.chance(0.25)) {
        const QString answer = SeedPhrases::digInSentence(m_random);
        // The answer starts where the first segment's words stop and has no word timings. Its
        // length is estimated at 0.45 s a word, so ten words add 4.5 s to the clock.
        segments.append({m_random.uuid(), SegmentMode::DigIn, std::round(clock * 10) / 10, answer, {}});
        fullTranscript += QLatin1Char(' ') + answer;
        clock += answer.split(QLatin1Char(' ')).size() * 0.45;
    }
    QList<DigInQuestion> questions;
    if (m_random.chance(0.3)) {
        // The limit is drawn again before each pass: the first always runs, the second runs half
        // the time, and a third can't. With the clock at 40 s, the questions fall 70 and 100 s
        // after the start.
        for (int round = 1; round <= m_random.between(1, 2); ++round)
            questions.append({m_random.uuid(), SeedPhrases::digInQuestion(m_random, project),
                              SeedPhrases::digInWhy(m_random), date.addSecs(qint64(clock) + 30 * round),
                              round});
    }

    // Drawn ahead of the constructor call because the audio file is named after the same id.
    const QUuid id = m_random.uuid();
    auto* session =
        add(new Session(id, date, typeRaw, id.toString(QUuid::WithoutBraces) + QStringLiteral(".m4a"),
                        std::round((clock + m_random.between(1.0, 5.0)) * 10) / 10, fullTranscript, segments,
                        questions, QStringLiteral("processed")));
    session->setEntry(entry);
    stats.words += int(fullTranscript.split(QLatin1Char(' ')).size());
    stats.minutes += session->duration() / 60;
    ++stats.sessions;
    return session;
}

void SeedWriter::writeBehaviours(const QList<Session*>& sessions, const QDate& day, DayStats& stats)
{
    static const QHash<QString, double> likelihood{
        {"exercise", 0.3},    {"outdoors", 0.35},  {"lateScreens", 0.25}, {"alcohol", 0.12},
        {"meditation", 0.15}, {"socialTime", 0.2}, {"deepWork", 0.25},    {"poorSleep", 0.15},
    };
    for (const QString& tag : SeedPhrases::behaviourTags()) {
        // A tag missing from the table gets likelihood 0 and is never chosen, though it still uses
        // a draw.
        if (!m_random.chance(likelihood.value(tag)))
            continue;
        // Behaviours of the night before belong to the first session and the others to the last.
        // With a single session both are the same one.
        Session* session = sessions.first();
        if (!kMorningBehaviours.contains(tag))
            session = sessions.last();
        auto* behaviour = add(new BehaviourTag);
        behaviour->setId(m_random.uuid());
        behaviour->setSessionID(session->id());
        behaviour->setDay(day.startOfDay());
        behaviour->setTagRaw(tag);
        behaviour->setConfidence(std::round(m_random.between(0.55, 0.98) * 100) / 100);
        // Of the tags, 40% are confirmed, 10% are rejected and half are left unanswered.
        const double answer = m_random.unit();
        if (answer < 0.4)
            behaviour->setConfirmedByUser(true);
        else if (answer < 0.5)
            behaviour->setConfirmedByUser(false);
        behaviour->setCreatedAt(session->date().addSecs(120));
        session->setBehaviourTaggedAt(session->date().addSecs(120));
        stats.behaviours.insert(tag);
    }

    for (Session* session : sessions) {
        // Today has no evening session, so it gets neither a gratitude status nor items.
        if (session->typeRaw() != QLatin1String("evening"))
            continue;
        if (!m_random.chance(0.7)) {
            session->setGratitudeStatusRaw(QStringLiteral("skipped"));
            continue;
        }
        session->setGratitudeStatusRaw(QStringLiteral("done"));
        const QString prompt = SeedPhrases::gratitudePrompt(m_random);
        for (int i = m_random.between(1, 3); i > 0; --i) {
            const QString theme = SeedPhrases::gratitudeTheme(m_random);
            auto* item = add(new GratitudeItem);
            item->setId(m_random.uuid());
            item->setSessionID(session->id());
            item->setDay(day.startOfDay());
            // i counts down, so three items are stamped 63, 62 and 61 seconds after the session
            // starts.
            item->setCreatedAt(session->date().addSecs(60 + i));
            item->setText(SeedPhrases::gratitudeText(m_random, theme, pickPerson()));
            item->setThemeRaw(theme);
            item->setPrompt(prompt);
            ++stats.gratitude;
        }
    }
}

void SeedWriter::writeScores(Entry* entry, const QDate& day, DayStats& stats)
{
    // Each dimension drifts around a level of its own; behaviours of the day nudge a few of them,
    // so the insights have something real to find.
    const auto has = [&stats](const char* tag) { return stats.behaviours.contains(QLatin1String(tag)); };
    for (const ScoreDimension dimension : allCases<ScoreDimension>()) {
        const QString raw = toRaw(dimension);
        // A reference, so the drift carries over to the next entry. A new dimension reads as 0,
        // which marks it as not started. Besides the random step, a tenth of the distance to 6.2
        // is made up each time: a mood of 8.2 is pulled down by 0.2.
        double& mood = m_mood[raw];
        if (mood == 0)
            mood = m_random.between(4.5, 7.5);
        mood += m_random.between(-0.8, 0.8) + (6.2 - mood) * 0.1;
        // Works on a copy, so the day's behaviours affect this score without shifting the
        // long-term mood.
        double level = mood;
        if (dimension == ScoreDimension::Energy)
            level += (has("exercise") ? 1.2 : 0) - (has("poorSleep") ? 1.5 : 0) - (has("alcohol") ? 0.8 : 0);
        if (dimension == ScoreDimension::Happiness && has("outdoors"))
            level += 0.9;
        if (dimension == ScoreDimension::Clarity && has("lateScreens"))
            level -= 1.1;
        if (dimension == ScoreDimension::Motivation && has("poorSleep"))
            level -= 1.0;
        if (dimension == ScoreDimension::Connection && has("socialTime"))
            level += 1.4;
        if (dimension == ScoreDimension::Control && has("deepWork"))
            level += 0.8;
        if (dimension == ScoreDimension::Stress && has("meditation"))
            level -= 0.9;
        const qint64 proposed = std::clamp<qint64>(qRound64(level + m_random.between(-1.0, 1.0)), 1, 10);

        auto* score = add(new Score);
        score->setDimensionRaw(raw);
        score->setProposedValue(proposed);
        if (day < m_today && m_random.chance(0.25)) {
            // The user's value is at most one point from the proposal. It may reach 0, while
            // proposals start at 1.
            score->setConfirmedValue(std::clamp<qint64>(proposed + m_random.between(-1, 1), 0, 10));
            score->setIsConfirmed(true);
        }
        score->setReason(SeedPhrases::scoreReason(m_random, raw, proposed));
        score->setEntry(entry);
        stats.scores.insert(raw, score->value());
    }
}

void SeedWriter::writeMentions(Entry* entry, const QString& person, Project* project, DayStats& stats)
{
    QList<Entity*> mentioned;
    for (Entity* candidate : m_people) {
        // The main person is tagged whatever the final text says, as sampling may have dropped the
        // name. Others need both an 8% draw and their name in the text.
        if (candidate->name() == person ||
            (m_random.chance(0.08) && entry->text().contains(candidate->name())))
            mentioned.append(candidate);
    }
    if (project && entry->text().contains(project->entity->name())) {
        mentioned.append(project->entity);
        // A project the text doesn't name is still tagged 40% of the time.
        stats.projects.append(project->entity->name());
    } else if (project && m_random.chance(0.4)) {
        mentioned.append(project->entity);
        stats.projects.append(project->entity->name());
    }
    double share = 1.0;
    for (Entity* entity : mentioned) {
        auto* tag = add(new Tag);
        // Each tag takes at most 70% of what is left, so earlier ones tend to be larger. If the
        // first takes 0.70, 0.30 remains and the second gets at most 0.21.
        const double talk = std::round(m_random.between(0.05, share * 0.7) * 100) / 100;
        share -= talk;
        tag->setLinkedEntity(entity);
        tag->setEntry(entry);
        tag->setSentiment(std::round(m_random.between(-0.6, 0.9) * 100) / 100);
        tag->setTalkShare(talk);
    }
}

void SeedWriter::writeSignals(Entry* entry, const QDate& day, const QString& person, Project* project)
{
    const qint64 age = day.daysTo(m_today);
    const QString projectName = project ? project->entity->name() : QString();
    if (m_random.chance(0.3))
        writeLoop(entry, day, person, project);
    if (m_random.chance(0.08)) {
        auto* other = add(new Signal);
        other->setId(m_random.uuid());
        other->setKindRaw(SeedPhrases::otherSignalKind(m_random));
        other->setText(
            SeedPhrases::loopText(m_random, person, project ? projectName : QStringLiteral("money")));
        // Anything older than two weeks counts as dealt with; newer signals still wait for an
        // answer.
        other->setStatusRaw(age > 14 ? QStringLiteral("done") : QStringLiteral("proposed"));
        other->setIsConfirmed(m_random.chance(0.5));
        other->setCreatedAt(entry->createdAt().addSecs(m_random.between(30, 300)));
        other->setSourceEntry(entry);
    }
}

void SeedWriter::writeMetrics(const QDate& day, const DayStats& stats)
{
    const bool poorSleep = stats.behaviours.contains(QStringLiteral("poorSleep"));
    auto* sleep = add(new Metric);
    sleep->setDate(at(day, 7, m_random.between(0, 30)));
    sleep->setSourceRaw(QStringLiteral("health"));
    sleep->setKey(QStringLiteral("sleepHours"));
    // The two ranges overlap between 6.2 and 6.5 hours, so the link to poor sleep is a tendency
    // and not a clean split.
    sleep->setValue(std::round(m_random.between(poorSleep ? 4.5 : 6.2, poorSleep ? 6.5 : 8.8) * 10) / 10);

    auto* steps = add(new Metric);
    steps->setDate(at(day, 23, m_random.between(0, 50)));
    steps->setSourceRaw(QStringLiteral("health"));
    steps->setKey(QStringLiteral("steps"));
    const bool active = stats.behaviours.contains(QStringLiteral("exercise"));
    steps->setValue(double(m_random.between(active ? 9000 : 2500, active ? 18000 : 11000)));
}

Signal* SeedWriter::writeLoop(Entry* entry, const QDate& day, const QString& person, Project* project)
{
    const qint64 age = day.daysTo(m_today);
    const QString projectName = project ? project->entity->name() : QStringLiteral("the gutters");
    auto* loop = add(new Signal);
    loop->setId(m_random.uuid());
    loop->setKindRaw(QStringLiteral("loop"));
    loop->setText(SeedPhrases::loopText(m_random, person, projectName));
    // One roll decides the status. Past 21 days it is 50% done, 30% dismissed and 20% parked, so
    // nothing old stays open as proposed; newer loops are 55% proposed, 30% parked and 15% done.
    const double roll = m_random.unit();
    QString status;
    if (age > 21)
        status = roll < 0.5 ? "done" : roll < 0.8 ? "dismissed" : "parked";
    else
        status = roll < 0.55 ? "proposed" : roll < 0.85 ? "parked" : "done";
    loop->setStatusRaw(status);
    // A parked loop comes back on its follow-up date, which may have passed already.
    if (status == QLatin1String("parked") && m_random.chance(0.85))
        loop->setFollowUpDate(at(day.addDays(m_random.between(3, 20)), 9, 0));
    if (m_random.chance(0.3))
        loop->setDueDate(at(day.addDays(m_random.between(2, 14)), 17, 0));
    loop->setIsConfirmed(m_random.chance(0.6));
    loop->setCreatedAt(entry->createdAt().addSecs(m_random.between(30, 300)));
    loop->setSourceEntry(entry);
    if (project && m_random.chance(0.5))
        loop->setProjectName(projectName);
    ++m_loops;
    return loop;
}

void SeedWriter::writeNote(Entry* entry, const QDate& day, const QString& projectName)
{
    auto* note = add(new ImportedNote);
    const QString body = SeedPhrases::noteBody(m_random, projectName);
    note->setId(m_random.uuid());
    note->setTitle(SeedPhrases::noteTitle(m_random, projectName));
    note->setBody(body);
    note->setLastModified(sometimeBetween(day.addDays(-m_random.between(0, 3)), 7, 12));
    note->setReceivedAt(sometimeBetween(day, 12, 19));
    // Hashes the same UTF-8 body that is stored, so the two must change together.
    note->setContentHash(seedWriterSha256Hex(body.toUtf8()));
    note->setIsProcessed(true);
    note->setEntry(entry);
    entry->setNotesAdded(true);
    ++m_notes;
}

// Short spans can miss the rarer records by chance; the screens and tests want one of each.
void SeedWriter::writeEveryClass()
{
    // Ends only if each writeIdea call adds to m_ideas.
    while (m_ideas.size() < 3)
        writeIdea(m_first.addDays(m_random.between(0, int(m_first.daysTo(m_today)))));
    // The daily pass ends with today's entry, so the list isn't empty and this is today's.
    Entry* latest = m_entries.last();
    const QDate day = latest->day().toLocalTime().date();
    if (m_notes == 0)
        writeNote(latest, day, QStringLiteral("the house"));
    if (m_loops == 0)
        writeLoop(latest, day, pickPerson(), pickProject(day));
}
