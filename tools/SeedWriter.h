/*
 * Holds what one seeding run remembers between steps. write() is the single public action and
 * calls the private writers in a fixed order; they share their results through the member lists
 * and one DayStats per calendar day. One generator serves them all, so the order of calls is part
 * of what a seed means.
 */
#pragma once

#include "model/JournalRecords.h"
#include "platform/store/Context.h"
#include "tools/JournalSeeder.h"
#include "tools/SeedRandom.h"

#include <QHash>
#include <QSet>

// The seeder's working state while it writes one journal, day by day.
class SeedWriter {
public:
    SeedWriter(store::Context& context, const SeedOptions& options);

    // Meant to run once per object, since the lists, moods and counters aren't reset.
    void write();

private:
    // Pairs a project's record with the dates, both included, on which entries may pick it.
    struct Project {
        Entity* entity = nullptr;
        QDate activeFrom;
        QDate activeUntil;
    };
    // Filled in step by step while a day is written; later steps read what earlier ones stored.
    struct DayStats {
        bool hasEntry = false;
        int words = 0;
        double minutes = 0;
        int todosDone = 0;
        int gratitude = 0;
        QSet<QString> behaviours;
        QHash<QString, qint64> scores; // dimension -> proposed value
        QStringList projects;          // mentioned
        int sessions = 0;
    };

    // SeedWriter.cpp: people, projects and the journal days.
    void writeEntities();
    void writeDay(const QDate& day);
    Entry* writeEntry(const QDate& day, DayStats& stats);
    Session* writeSession(Entry* entry, const QDateTime& date, const QString& typeRaw, const QString& person,
                          const QString& project, DayStats& stats);
    void writeScores(Entry* entry, const QDate& day, DayStats& stats);
    void writeMentions(Entry* entry, const QString& person, Project* project, DayStats& stats);
    void writeSignals(Entry* entry, const QDate& day, const QString& person, Project* project);
    // A null project is allowed here and in the other writers that take one.
    Signal* writeLoop(Entry* entry, const QDate& day, const QString& person, Project* project);
    void writeNote(Entry* entry, const QDate& day, const QString& projectName);
    void writeEveryClass();
    void writeBehaviours(const QList<Session*>& sessions, const QDate& day, DayStats& stats);
    void writeMetrics(const QDate& day, const DayStats& stats);

    // SeedPlanning.cpp: to-dos, day records, ideas, insights, wrap-ups, search chunks.
    void writeTodos(const QDate& day, Entry* entry, DayStats& stats);
    TodoItem* newTodo(const QDate& day, const QDateTime& createdAt, TodoSource source, const QString& title);
    void writeLaterTodos();
    Idea* writeIdea(const QDate& day);
    void writeThoughts(Idea* idea, const QDate& day);
    void writeCombinedIdeas();
    void writeInsights();
    void writeWrapUps();
    void writeWrapUp(const QString& periodRaw, const QDate& first, const QDate& last);
    void writeSearchChunks();
    void writeDictatedSession();

    // Helpers.
    QDateTime at(const QDate& day, int hour, int minute);
    QDateTime sometimeBetween(const QDate& day, int fromHour, int toHour);
    QString pickPerson();
    Project* pickProject(const QDate& day);
    QList<Project*> projectsActiveOn(const QDate& day);
    template <typename T> T* add(T* record)
    {
        // Inserted before its fields are set; callers fill them in through the returned pointer.
        m_context.insert(record);
        return record;
    }

    store::Context& m_context;
    SeedRandom m_random;
    QDate m_today;
    // Computed from m_today, so it must stay declared after it: members are initialised in
    // declaration order.
    QDate m_first;
    int m_freshToday;
    // Order matters: pickPerson favours the front.
    QList<Entity*> m_people;
    QList<Project> m_projects;
    QList<Idea*> m_ideas;
    QList<Entry*> m_entries;
    QList<TodoItem*> m_carried;
    QList<TodoItem*> m_todayTodos;
    // Running level per dimension, keyed by its raw name.
    QHash<QString, double> m_mood;
    QMap<QDate, DayStats> m_days;
    // These two counters tell writeEveryClass whether chance produced a note or a loop.
    int m_notes = 0;
    int m_loops = 0;
};
