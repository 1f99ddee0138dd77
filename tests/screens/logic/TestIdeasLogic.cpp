/*
 * Checks the functions behind the ideas screen: choosing and searching ideas, ordering to-dos,
 * wording cards, trimming new titles and writing a plan into an idea. Most tests come in pairs: a
 * _data slot fills a table, and Qt Test runs the slot of the same name once per row, which reads
 * its values with QFETCH. Tests that need records open their own JournalStoreFixture and fill it
 * through storeIdeas and addTodo, so nothing stored passes between them. They share the fixed
 * clock kNow and the default locale, which initTestCase sets before the first table is built.
 */
#include "model/Idea.h"
#include "model/TodoItem.h"
#include "screens/logic/IdeaBuildOut.h"
#include "screens/logic/IdeaCardText.h"
#include "screens/logic/IdeasSpace.h"
#include "screens/logic/NewIdea.h"
#include "tests/model/JournalStoreFixture.h"
#include "tests/support/TestSupport.h"

#include <QLocale>
#include <QTest>

// Both types are columns of the applyPlan table. Qt Test holds column values by meta type, so
// addColumn and QFETCH depend on these declarations, which must stand at global scope, outside the
// namespace below.
Q_DECLARE_METATYPE(MacAI::IdeaPlan)
Q_DECLARE_METATYPE(IdeaBuildOut::IdeaValues)

namespace {

// A fixed clock keeps expected texts such as "14 Dec", and the exact time comparisons, the same on
// whatever day the tests run.
const QDateTime kNow(QDate(2026, 12, 14), QTime(10, 30));

// "title|summary|body|status", stored in this order; "combined" as the status stands for a
// developing idea combined into another.
QList<Idea*> storeIdeas(store::Context& context, const QStringList& lines)
{
    QList<Idea*> ideas;
    for (const QString& line : lines) {
        // Fields are read with value(), which gives an empty string past the end of the list,
        // where indexing would assert. "A|||new" splits into four parts, the summary and body
        // being empty.
        const QStringList parts = line.split(QLatin1Char('|'));
        auto* idea = new Idea(QUuid::createUuid(), parts.value(0), parts.value(2), IdeaCapture::Typed, kNow);
        idea->setSummary(parts.value(1));
        if (parts.value(3) == QLatin1String("combined")) {
            idea->setStatusRaw(QStringLiteral("developing"));
            // The id is random and names no stored idea: that it is set at all is what marks the
            // idea as combined. Its raw status is a plain "developing", so a filter that looked at
            // the status alone would let it through.
            idea->setCombinedIntoID(QUuid::createUuid());
        } else {
            idea->setStatusRaw(parts.value(3));
        }
        context.insert(idea);
        ideas.append(idea);
    }
    return ideas;
}

QStringList titles(const QList<Idea*>& ideas)
{
    QStringList list;
    for (const Idea* idea : ideas)
        list << idea->title();
    return list;
}

// Done is kept as a completion time rather than a flag, so a to-do without completedAt is an open
// one. A null idea makes a to-do that belongs to no idea.
TodoItem* addTodo(store::Context& context, double sortOrder, bool done, Idea* idea = nullptr)
{
    auto* todo = new TodoItem(QUuid::createUuid(), QStringLiteral("Todo"), TodoSource::Typed,
                              kNow.addDays(-3), kNow, sortOrder);
    if (done)
        todo->setCompletedAt(kNow);
    context.insert(todo);
    todo->setIdea(idea);
    return todo;
}

// One idea for each case the filter tells apart, plus a status that names no known case. The words
// overlap on purpose: "idea" is in the title of "my idea" and in the summary of the combined one,
// so a search can match an idea that must still stay hidden.
const QStringList kIdeas{
    "Garden|shed by the fence|Keep it dry.|new",
    "Bread|Sourdough on Sundays||developing",
    "my idea|||parked",
    "Old boat|A boat on the canal||archived",
    "Merged garden|Two ideas in one||combined",
    "Odd|Status from a newer build||someday",
};

} // namespace

// What the ideas space shows, what its cards say, and what adding a to-do, a new idea or a plan
// writes.
class TestIdeasLogic : public QObject {
    Q_OBJECT

private slots:
    void initTestCase()
    {
        enterTestMode();
        // Dates and times follow the locale: these read as a British one writes them.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedKingdom));
    }

    void visibleIdeas_data()
    {
        QTest::addColumn<int>("filter"); // -1: All
        QTest::addColumn<QString>("search");
        QTest::addColumn<QStringList>("shown");
        const int all = -1;
        // The filter travels through the table as an int so that -1 can stand for no filter;
        // visibleIdeas() turns it back into an optional status.
        const auto status = [](IdeaStatus s) { return int(s); };
        QTest::newRow("all hides archived and combined")
            << all << "" << QStringList{"Garden", "Bread", "my idea", "Odd"};
        QTest::newRow("archived alone") << status(IdeaStatus::Archived) << "" << QStringList{"Old boat"};
        QTest::newRow("developing leaves the combined one out")
            << status(IdeaStatus::Developing) << "" << QStringList{"Bread"};
        // Neither field holds this phrase alone: the title ends with "Garden" and the summary
        // begins with "shed". The match has to run across the two.
        QTest::newRow("across title and summary") << all << "garden shed" << QStringList{"Garden"};
        QTest::newRow("case folded") << all << "IDEA" << QStringList{"my idea"};
        QTest::newRow("combined never, even when it matches") << all << "Two ideas" << QStringList{};
        QTest::newRow("a single space matches all that pass the filter")
            << all << " " << QStringList{"Garden", "Bread", "my idea", "Odd"};
        QTest::newRow("untrimmed search") << all << "Garden " << QStringList{"Garden"};
        QTest::newRow("search and filter")
            << status(IdeaStatus::Archived) << "canal" << QStringList{"Old boat"};
        // "bread" does match an idea, but that one is developing. Filter and search must both
        // pass, so the list is empty.
        QTest::newRow("search outside the filter") << status(IdeaStatus::New) << "bread" << QStringList{};
        QTest::newRow("body searched") << all << "keep IT dry" << QStringList{"Garden"};
    }

    void visibleIdeas()
    {
        QFETCH(int, filter);
        QFETCH(QString, search);
        QFETCH(QStringList, shown);
        JournalStoreFixture store;
        const QList<Idea*> ideas = storeIdeas(store.context(), kIdeas);
        const std::optional<IdeaStatus> chosen =
            filter < 0 ? std::nullopt : std::optional<IdeaStatus>(IdeaStatus(filter));
        // Comparing lists of titles checks the order as well as the choice: the ideas shown keep
        // the order in which they were passed in.
        QCOMPARE(titles(IdeasSpace::visibleIdeas(ideas, chosen, search)), shown);
    }

    void emptyText_data()
    {
        QTest::addColumn<QString>("search");
        QTest::addColumn<QString>("text");
        QTest::newRow("no search") << ""
                                   << "Ideas you talk about or save on your iPhone land here.";
        QTest::newRow("search as typed") << " shed "
                                         << "No ideas match \" shed \".";
        // "%1" in the typed text looks like a QString::arg placeholder. If the sentence were
        // filled in by a further arg() call after the search went in, that call would replace it.
        QTest::newRow("percent signs kept") << "100%1"
                                            << "No ideas match \"100%1\".";
    }

    void emptyText()
    {
        QFETCH(QString, search);
        QFETCH(QString, text);
        QCOMPARE(IdeasSpace::emptyText(search), text);
    }

    void nextSortOrderAndOpenTodos()
    {
        JournalStoreFixture store;
        store::Context& context = store.context();
        // With no to-dos the first sort order is 1. Otherwise it is the largest order plus one,
        // whether that to-do is done or open: below, 3, 7.5 and -2 give 8.5.
        QCOMPARE(IdeasSpace::nextGlobalSortOrder({}), 1.0);
        const QList<Idea*> ideas = storeIdeas(context, {"A|||new", "B|||new", "C|||new"});
        const QList<TodoItem*> todos{addTodo(context, 3, false, ideas[0]),
                                     addTodo(context, 7.5, true, ideas[1]), addTodo(context, -2, false)};
        QCOMPARE(IdeasSpace::nextGlobalSortOrder(todos), 8.5);
        // Only an open to-do counts: B's is done, C has none.
        const QSet<QUuid> open = IdeasSpace::openTodoIdeaIDs(todos);
        QVERIFY(IdeasSpace::hasOpenTodo(*ideas[0], open));
        QVERIFY(!IdeasSpace::hasOpenTodo(*ideas[1], open));
        QVERIFY(!IdeasSpace::hasOpenTodo(*ideas[2], open));
        // The largest order here is -2, so the next is -1. An empty list counts from zero, but a
        // negative largest order is not raised to zero first.
        QCOMPARE(IdeasSpace::nextGlobalSortOrder({todos[2]}), -1.0);

        // Read from the store, pending and saved, they give what every to-do gives.
        auto compareWithEvery = [&] {
            // The list of every to-do is the yardstick: the overloads that take a context must
            // agree with those that take the list. A QCOMPARE that fails in here leaves just the
            // lambda, and the test goes on to its next step.
            const QList<TodoItem*> every = context.fetch<TodoItem>();
            QCOMPARE(IdeasSpace::openTodoIdeaIDs(context), IdeasSpace::openTodoIdeaIDs(every));
            // lastTodoInOrder returns a list, empty when there are no to-dos, so its result can go
            // straight into nextGlobalSortOrder without a special case.
            QCOMPARE(IdeasSpace::nextGlobalSortOrder(IdeasSpace::lastTodoInOrder(context)),
                     IdeasSpace::nextGlobalSortOrder(every));
        };
        compareWithEvery();
        context.save();
        compareWithEvery();
        // These edits follow the save, so the stored rows and the objects in memory now differ.
        // A's to-do closes, B's opens again, and the third moves to C with order 12: the open
        // ideas become B and C, and the next order 13.
        todos[0]->setCompletedAt(QDateTime::currentDateTime());
        todos[1]->setCompletedAt(std::nullopt);
        todos[2]->setIdea(ideas[2]);
        todos[2]->setSortOrder(12);
        compareWithEvery();
        // Removing the to-do with the largest order must bring back the one before it: 7.5 leads
        // again and the next order returns to 8.5.
        context.remove(todos[2]);
        compareWithEvery();
        context.remove(todos[1]);
        context.remove(todos[0]);
        QVERIFY(IdeasSpace::lastTodoInOrder(context).isEmpty());
    }

    void workedOnStatus_data()
    {
        QTest::addColumn<QString>("before");
        QTest::addColumn<QString>("after");
        QTest::newRow("new") << "new"
                             << "developing";
        QTest::newRow("parked stays") << "parked"
                                      << "parked";
        QTest::newRow("archived stays") << "archived"
                                        << "archived";
        // The comparison is exact, letter case included. Raw text other than "new" comes back as
        // it was, so a status this build does not know would not be overwritten.
        QTest::newRow("not exactly new") << "New"
                                         << "New";
    }

    void workedOnStatus()
    {
        QFETCH(QString, before);
        QFETCH(QString, after);
        QCOMPARE(IdeasSpace::workedOnStatus(before), after);
    }

    void columnCount_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("columns");
        // A width too small for a full column still gives one, so a caller can divide by the
        // result. The two window rows pass 80 less than the window they name: 1440 gives 1360, and
        // 1024 gives 944.
        QTest::newRow("narrow") << 200 << 1;
        QTest::newRow("one short of two") << 655 << 1;
        QTest::newRow("two exactly") << 656 << 2;
        QTest::newRow("window 1440") << 1360 << 4;
        QTest::newRow("window 1024") << 944 << 2;
    }

    void columnCount()
    {
        QFETCH(int, width);
        QFETCH(int, columns);
        QCOMPARE(IdeasSpace::columnCount(width), columns);
    }

    void newIdeaTitle_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("saved"); // "<none>": Save cannot be pressed
        QTest::newRow("trimmed") << "  Tea  "
                                 << "Tea";
        // White space is cut at the ends alone; the two spaces between the words stay as typed.
        QTest::newRow("inner space kept") << "\tTea  time "
                                          << "Tea  time";
        QTest::newRow("spaces and tabs") << " \t  "
                                         << "<none>";
        QTest::newRow("line breaks alone") << "\n\r\n "
                                           << "<none>";
        QTest::newRow("empty") << ""
                               << "<none>";
    }

    void newIdeaTitle()
    {
        QFETCH(QString, typed);
        QFETCH(QString, saved);
        // title() gives no value when nothing but white space was typed. The marker lets one text
        // column hold both outcomes.
        QCOMPARE(NewIdea::title(typed).value_or(QStringLiteral("<none>")), saved);
    }

    void buildOutNote_data()
    {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QString>("note");
        // The note opens with a blank line because it is appended directly to the body. Steps are
        // joined by line breaks with none after the last, while an empty list leaves the heading
        // with its own line break.
        QTest::newRow("two steps") << QStringList{"Call the council", "Draw a plan"}
                                   << "\n\nBuilt out 14 Dec\nNext steps:\n• Call the council\n• Draw a plan";
        QTest::newRow("no steps") << QStringList{} << "\n\nBuilt out 14 Dec\nNext steps:\n";
    }

    void buildOutNote()
    {
        QFETCH(QStringList, steps);
        QFETCH(QString, note);
        QCOMPARE(IdeaBuildOut::buildOutNote(steps, kNow), note);
    }

    void applyPlan_data()
    {
        QTest::addColumn<MacAI::IdeaPlan>("plan");
        QTest::addColumn<QString>("status");
        QTest::addColumn<IdeaBuildOut::IdeaValues>("after");
        // The second text, "Cheap.", turns up in none of the expected values: applying a plan
        // carries over its summary, steps and questions.
        const MacAI::IdeaPlan full{"A shed for tools.", "Cheap.", {"Measure"}, {"Where?", "When?"}};
        QTest::newRow("full plan on a new idea")
            << full << "new"
            << IdeaBuildOut::IdeaValues{"A shed for tools.",
                                        "Body\n\nBuilt out 14 Dec\nNext steps:\n• Measure",
                                        {"Where?", "When?"},
                                        "developing",
                                        kNow};
        QTest::newRow("parked stays parked")
            << full << "parked"
            << IdeaBuildOut::IdeaValues{"A shed for tools.",
                                        "Body\n\nBuilt out 14 Dec\nNext steps:\n• Measure",
                                        {"Where?", "When?"},
                                        "parked",
                                        kNow};
        // A summary of white space counts as none, and an empty list of questions does not clear
        // the old ones. The note is still added and the time still moves to kNow.
        QTest::newRow("empty plan keeps summary and questions")
            << MacAI::IdeaPlan{" \n", "", {}, {}} << "developing"
            << IdeaBuildOut::IdeaValues{"Old summary",
                                        "Body\n\nBuilt out 14 Dec\nNext steps:\n",
                                        {"Old question?"},
                                        "developing",
                                        kNow};
    }

    void applyPlan()
    {
        QFETCH(MacAI::IdeaPlan, plan);
        QFETCH(QString, status);
        QFETCH(IdeaBuildOut::IdeaValues, after);
        // The starting time lies 30 days back, so a plan that failed to move it to kNow would show
        // up in the comparison.
        IdeaBuildOut::IdeaValues values{"Old summary", "Body", {"Old question?"}, status, kNow.addDays(-30)};
        QCOMPARE(IdeaBuildOut::applyPlan(values, plan, kNow), after);
    }

    void planTexts()
    {
        QCOMPARE(IdeaBuildOut::numberedSteps({"Call the council", "Draw a plan"}),
                 QStringLiteral("1. Call the council\n2. Draw a plan"));
        QCOMPARE(IdeaBuildOut::bulletedQuestions({"Where?", "Who pays?"}),
                 QStringLiteral("• Where?\n• Who pays?"));
        QCOMPARE(IdeaBuildOut::numberedSteps({}), QString());
    }

    void cardText_data()
    {
        QTest::addColumn<QString>("status");
        QTest::addColumn<bool>("onTodo");
        QTest::addColumn<int>("tone");
        QTest::addColumn<bool>("snooze");
        QTest::addColumn<QString>("todoButton");
        using Tone = IdeaCardText::Tone;
        QTest::newRow("new") << "new" << false << int(Tone::cyan) << true << "+ To-do";
        QTest::newRow("developing on to-do")
            << "developing" << true << int(Tone::amber) << true << "On to-do";
        // Snoozing parks an idea, so a parked one has nothing left to snooze and the button is
        // off. It is on in the other rows, the unknown status included.
        QTest::newRow("parked") << "parked" << false << int(Tone::faint) << false << "+ To-do";
        QTest::newRow("archived: snoozing parks it")
            << "archived" << false << int(Tone::amber) << true << "+ To-do";
        QTest::newRow("unknown status") << "someday" << false << int(Tone::amber) << true << "+ To-do";
    }

    void cardText()
    {
        QFETCH(QString, status);
        QFETCH(bool, onTodo);
        QFETCH(int, tone);
        QFETCH(bool, snooze);
        QFETCH(QString, todoButton);
        JournalStoreFixture store;
        Idea* idea = storeIdeas(store.context(), {"Garden||Keep it dry.|" + status}).first();
        const IdeaCardText card = IdeaCardText::of(*idea, onTodo);
        QCOMPARE(card.status, status.toUpper());
        QCOMPARE(int(card.tone), tone);
        QCOMPARE(card.snoozeEnabled, snooze);
        QCOMPARE(card.todoButton, todoButton);
        QCOMPARE(card.todoEnabled, !onTodo);
    }

    void cardDetails()
    {
        JournalStoreFixture store;
        store::Context& context = store.context();
        // The first idea has no summary, so its card falls back to the body. The second has both,
        // and the summary wins over "Flour".
        const QList<Idea*> ideas =
            storeIdeas(context, {"Garden||Keep it dry.|new", "Bread|Sourdough|Flour|new"});
        auto* project = new Entity;
        project->setName(QStringLiteral("Allotment"));
        project->setColorKey(QStringLiteral("tangerine")); // no palette name, no older alias
        context.insert(project);
        ideas[1]->setProject(project);
        ideas[1]->setMentionCount(2);
        ideas[1]->setIsRevisit(true);
        // Set apart from the creation time kNow, so the card's "1 Mar" can come from nothing but
        // the last touch.
        ideas[1]->setLastTouchedAt(QDateTime(QDate(2026, 3, 1), QTime(9, 0)));

        const IdeaCardText plain = IdeaCardText::of(*ideas[0], false);
        QCOMPARE(plain.text, QStringLiteral("Keep it dry."));
        QCOMPARE(plain.date, QStringLiteral("14 Dec"));
        QVERIFY(!plain.project);
        QVERIFY(!plain.mentions); // mentioned once
        QVERIFY(!plain.revisit);

        const IdeaCardText full = IdeaCardText::of(*ideas[1], false);
        QCOMPARE(full.text, QStringLiteral("Sourdough"));
        QCOMPARE(full.date, QStringLiteral("1 Mar"));
        QCOMPARE(full.project, std::optional<QString>(QStringLiteral("ALLOTMENT")));
        QCOMPARE(full.projectColor, ProjectColor::White);
        QCOMPARE(full.mentions, std::optional<QString>(QStringLiteral("× 2 MENTIONS")));
        QVERIFY(full.revisit);

        // A name longer than the label shows is upper-cased as far as it shows, never halving a
        // character.
        project->setName(QString(599, QLatin1Char('a')) + QStringLiteral("\U0001F600") +
                         QString(1 << 20, QLatin1Char('b')));
        // The emoji takes two UTF-16 units, the 600th and 601st. A cut after 600 would split the
        // pair, so it moves back by one: 599 letters and an ellipsis.
        QCOMPARE(IdeaCardText::of(*ideas[1], false).project,
                 std::optional<QString>(QString(599, QLatin1Char('A')) + QChar(0x2026)));
        // Exactly 600 units still fit, so the name is shown whole and without an ellipsis.
        project->setName(QString(600, QLatin1Char('a')));
        QCOMPARE(IdeaCardText::of(*ideas[1], false).project,
                 std::optional<QString>(QString(600, QLatin1Char('A'))));
    }
};

QTEST_GUILESS_MAIN(TestIdeasLogic)
#include "TestIdeasLogic.moc"
