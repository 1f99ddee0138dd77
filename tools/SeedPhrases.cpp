/*
 * Supplies the words of a seeded journal: names, titles, sentences and short answers. Many
 * functions draw a template from a fixed list and pass it to fill(), which replaces the marks in
 * braces with the given person and project and with drawn words; others return a drawn phrase as
 * it stands. The functions keep no changing state, so a text follows from the arguments and the
 * state of the SeedRandom passed in. The order and number of draws are therefore part of the
 * result, and editing a list or adding a draw can change the journal a seed gives.
 */
#include "tools/SeedPhrases.h"

#include <QHash>

namespace SeedPhrases {
namespace {

// The words must fit the grammar of the templates that use them: activities and places carry no
// article, as in "Went for a {a} along the {l}", while foods bring their own where they need one.
// The lists are filled at program start, so static initialisers in other files must not call
// functions that use them.
const QStringList kActivities{"run",   "long walk", "swim", "bike ride",  "yoga class",
                              "climb", "stroll",    "hike", "gym session"};
const QStringList kPlaces{"canal", "park", "river", "seafront", "common", "old railway line"};
const QStringList kFeelings{"flat",  "restless", "calm",      "wired",  "hopeful",
                            "tired", "light",    "scattered", "steady", "proud"};
const QStringList kTopics{"the holiday plans", "her new job", "the move",    "money",
                          "the weekend",       "his knee",    "the wedding", "school runs",
                          "the neighbours",    "a book club", "the car",     "birthday plans"};
const QStringList kWorries{"the deadline", "the boiler",     "my back",          "the budget",
                           "sleep",        "the phone bill", "Mum's appointment"};
const QStringList kFoods{"pasta", "a curry", "soup", "tacos", "a roast", "dumplings"};

// Draws all six words even when the text has no mark for them, so the number of draws is the same
// whichever template came up. A mark that occurs twice gets the same word both times. A mark not
// listed here stays in the text, and an empty person or project leaves a gap where its mark stood.
QString fill(SeedRandom& random, QString text, const QString& person, const QString& project)
{
    text.replace(QLatin1String("{p}"), person);
    text.replace(QLatin1String("{j}"), project);
    text.replace(QLatin1String("{a}"), random.pick(kActivities));
    text.replace(QLatin1String("{l}"), random.pick(kPlaces));
    text.replace(QLatin1String("{f}"), random.pick(kFeelings));
    text.replace(QLatin1String("{t}"), random.pick(kTopics));
    text.replace(QLatin1String("{w}"), random.pick(kWorries));
    text.replace(QLatin1String("{d}"), random.pick(kFoods));
    return text;
}

} // namespace

QList<PersonSeed> people()
{
    // The second value lists other names for the same person, empty where there are none. Qt reads
    // these literals as UTF-8, so the file must be saved that way.
    return {
        {"Maya", {"May"}}, {"Jonas", {}}, {"Priya", {"Pri"}}, {"Tomás", {"Tom"}}, {"Ines", {}},
        {"Olu", {}},       {"Hana", {}},  {"Felix", {}},      {"Ruth", {"Mum"}},  {"Dev", {}},
    };
}

QList<ProjectSeed> projects()
{
    // The second value holds shorter names, such as "the shed" for "Garden shed".
    return {
        {"Garden shed", {"the shed"}, true},
        {"Kitchen refit", {"kitchen"}, true},
        {"Half marathon", {"the race"}, true},
        {"Novel draft", {"the novel", "book"}, true},
        {"Tide app", {"the app"}, false},
        {"Spanish lessons", {"Spanish"}, true},
        {"Quarterly report", {"the report"}, false},
    };
}

QString entryTitle(SeedRandom& random)
{
    static const QStringList first{"Quiet", "Busy", "Slow", "Bright", "Grey", "Long", "Good", "Odd", "Small"};
    static const QStringList second{"Sunday", "start",   "progress", "day",    "reset",
                                    "wins",   "stretch", "evening",  "morning"};
    static const QStringList whole{"Rain and progress", "Back on track", "Too many tabs", "A proper rest",
                                   "Shed roof done",    "Early night",   "Catching up",   "Out of the house"};
    // About 35 titles in 100 come whole; the rest join two words, with 9 times 9 = 81 pairs
    // possible.
    if (random.chance(0.35))
        return random.pick(whole);
    return random.pick(first) + QLatin1Char(' ') + random.pick(second);
}

QString journalSentence(SeedRandom& random, const QString& person, const QString& project)
{
    static const QStringList templates{
        "Had coffee with {p} and talked about {t}.",
        "Spent the morning on {j} and got further than I expected.",
        "Slept badly and dragged myself through the day.",
        "Went for a {a} along the {l} before work.",
        "{p} called about {t}; we ended up talking for an hour.",
        "Kept circling back to {w}.",
        "Made {d} for dinner and ate it far too late.",
        "Two hours of focused work on {j} this afternoon.",
        "Felt {f} after lunch, so I went outside for a bit.",
        "Finally sent the email I had been putting off about {j}.",
        "Dinner with {p}; I laughed more than I have all week.",
        "Stuck on {j} again. Need to break it into smaller pieces.",
        "Phone stayed in the other room all evening and it helped.",
        "Did a {a} with {p} and it cleared my head.",
        "Worried about {w} but wrote down what I can actually do.",
    };
    // Needs both a person and a project, since any template may come up and several name one of
    // them. The template is drawn before the words, as the arguments are ready before fill() runs:
    // "Went for a {a} along the {l} before work." with "swim" and "canal" becomes "Went for a swim
    // along the canal before work."
    return fill(random, random.pick(templates), person, project);
}

QString digInSentence(SeedRandom& random)
{
    static const QStringList templates{
        "I think it is less about the work and more about feeling behind.",
        "When I look at it properly, the {f} feeling started on Sunday.",
        "What helped most was getting outside early.",
        "Honestly, I said yes to too many things this week.",
    };
    // Empty names do no harm here because no template has {p} or {j}; a new one with either would
    // come out with a gap.
    return fill(random, random.pick(templates), {}, {});
}

QString todoTitle(SeedRandom& random, const QString& person, const QString& project)
{
    static const QStringList forProject{
        "Draft the plan for {j}",    "Research options for {j}",  "Write up notes on {j}",
        "Summarise feedback on {j}", "Block out an hour for {j}", "List next steps for {j}",
    };
    static const QStringList general{
        "Email {p} about {t}",    "Call {p}",
        "Book the dentist",       "Pay the council tax",
        "Buy a present for {p}",  "Renew the car insurance",
        "Fix the back gate",      "Reply to {p}",
        "Plan the week",          "Tidy the desk",
        "Compare energy tariffs", "Return the library books",
    };
    // An empty project skips the chance draw, so such a call makes one draw fewer. It also takes
    // the general list, where {j} does not occur. With a project, about 7 titles in 10 are about
    // it.
    const bool aboutProject = !project.isEmpty() && random.chance(0.7);
    return fill(random, random.pick(aboutProject ? forProject : general), person, project);
}

QString loopText(SeedRandom& random, const QString& person, const QString& project)
{
    // Pass both names: five of the six templates use a person or a project.
    static const QStringList templates{
        "Get back to {p} about {t}",
        "Decide whether to keep going with {j}",
        "Sort out {w}",
        "Ask {p} to return the drill",
        "Chase the quote for {j}",
        "Tell {p} about the change of plan",
    };
    return fill(random, random.pick(templates), person, project);
}

QString otherSignalKind(SeedRandom& random)
{
    static const QStringList kinds{"decision", "commitment", "worry"};
    return random.pick(kinds);
}

QString emotionName(SeedRandom& random)
{
    static const QStringList names{"calm",     "anxious", "grateful", "frustrated", "content",
                                   "restless", "joyful",  "tired",    "hopeful",    "lonely"};
    return random.pick(names);
}

QString scoreReason(SeedRandom& random, const QString& dimension, qint64 value)
{
    static const QStringList high{"Clear signs of {x} all through the day.",
                                  "Talked about {x} a lot, mostly well."};
    static const QStringList low{"Little {x} in what was said today.", "{X} came up as a struggle."};
    static const QStringList middle{"Some {x}, nothing stands out.", "An ordinary day for {x}."};
    // 7 and above read as high, 4 and below as low, which leaves 5 and 6 for the middle.
    QString text = random.pick(value >= 7 ? high : value <= 4 ? low : middle);
    QString capital = dimension;
    // An empty dimension has no first character to change.
    if (!capital.isEmpty())
        capital[0] = capital[0].toUpper();
    // The replacement is case-sensitive, so the two marks stay apart: for "energy", {x} becomes
    // "energy" and {X}, which opens a sentence, becomes "Energy".
    text.replace(QLatin1String("{x}"), dimension);
    text.replace(QLatin1String("{X}"), capital);
    return text;
}

QString gratitudeTheme(SeedRandom& random)
{
    static const QStringList themes{"people", "health", "work", "nature", "home", "small things"};
    return random.pick(themes);
}

QString gratitudeText(SeedRandom& random, const QString& theme, const QString& person)
{
    // The names compared here must stay as gratitudeTheme() spells them; a theme that matches none
    // of them, as "small things" does, gets the last text. The fixed texts make no draws, the
    // filled ones make six.
    if (theme == QLatin1String("people"))
        return fill(random, "{p} checking in on me", person, {});
    if (theme == QLatin1String("health"))
        return fill(random, "Legs felt strong on the {a}", person, {});
    if (theme == QLatin1String("work"))
        return QStringLiteral("A meeting that ended early");
    if (theme == QLatin1String("nature"))
        return fill(random, "Light over the {l} this evening", person, {});
    if (theme == QLatin1String("home"))
        return fill(random, "A warm kitchen and {d}", person, {});
    return QStringLiteral("The first coffee of the day");
}

QString gratitudePrompt(SeedRandom& random)
{
    static const QStringList prompts{"What made today better?", "Who are you glad you saw?",
                                     "What went right, even a little?"};
    return random.pick(prompts);
}

QStringList behaviourTags()
{
    // Each tag has an entry in the tables of insightHeadline() and insightAction(). A new one
    // needs both, or its headline starts with the raw tag and its action is empty.
    return {"exercise",   "outdoors",   "lateScreens", "alcohol",
            "meditation", "socialTime", "deepWork",    "poorSleep"};
}

QString digInQuestion(SeedRandom& random, const QString& project)
{
    static const QStringList templates{
        "What made {j} feel heavy today?", "What would a good day tomorrow look like?",
        "Where did your energy go this afternoon?", "What are you avoiding at the moment?"};
    // No question names a person, so that argument stays empty; the project is needed for the
    // first one.
    return fill(random, random.pick(templates), {}, project);
}

QString digInWhy(SeedRandom& random)
{
    static const QStringList whys{"You mentioned it twice without saying why.",
                                  "Your energy score dropped today.", "It keeps coming up this week."};
    return random.pick(whys);
}

QString photoDescription(SeedRandom& random)
{
    static const QStringList descriptions{"A muddy path through the trees", "Coffee on the windowsill",
                                          "Half-built shed frame", "Sunset over the rooftops",
                                          "Handwritten list on the fridge"};
    return random.pick(descriptions);
}

QString noteTitle(SeedRandom& random, const QString& project)
{
    static const QStringList templates{"Notes on {j}", "Shopping list", "Ideas from the train",
                                       "{j}: next steps"};
    return fill(random, random.pick(templates), {}, project);
}

QString noteBody(SeedRandom& random, const QString& project)
{
    // The layout is fixed at four lines; the project, topic, food and worry in them vary.
    return fill(random,
                "- check measurements for {j}\n- ask about {t}\n- {d} on Thursday\n- look again at {w}", {},
                project);
}

QString ideaTitle(SeedRandom& random)
{
    // Titles also go into the sentences of ideaBody(), ideaSummary() and ideaThought(), so they
    // are phrases without a full stop. Two calls can give the same title, as nothing here
    // remembers earlier ones.
    static const QStringList titles{
        "Rain-water butt for the shed", "Weekly letter to Mum",
        "Running club for beginners",   "App that tracks library loans",
        "Short story about the ferry",  "Swap shop on the street",
        "Monthly no-spend weekend",     "Herb wall in the kitchen",
        "Audio diary of the garden",    "Map of local walks",
        "Meal plan generator",          "Evening without screens",
        "Repair café at the school",    "Shared tool library",
        "Postcard project with Felix",
    };
    return random.pick(titles);
}

QString ideaBody(SeedRandom& random, const QString& title)
{
    static const QStringList tails{
        "Could start small and see if it sticks.", "Probably needs a weekend to try properly.",
        "Ask around first to see who else would join.", "Cheap to try; worst case I learn something."};
    return title + QStringLiteral(". ") + random.pick(tails);
}

QString ideaSummary(SeedRandom& random, const QString& title)
{
    static const QStringList forms{"A small experiment: %1.", "Try %1 for a month and review.",
                                   "%1, done simply."};
    // Lowers the first letter for use inside a sentence: "Map of local walks" can give "Try map of
    // local walks for a month and review."
    QString lower = title;
    if (!lower.isEmpty())
        lower[0] = lower[0].toLower();
    return random.pick(forms).arg(lower);
}

QString ideaQuestion(SeedRandom& random)
{
    static const QStringList questions{"What is the smallest version of this?", "Who would use it?",
                                       "What would it cost?", "When could I try it?"};
    return random.pick(questions);
}

QString ideaThought(SeedRandom& random, const QString& title)
{
    static const QStringList forms{"Still thinking about %1.",
                                   "Talked to someone who did %1 — sounds doable.",
                                   "Maybe %1 could wait until spring."};
    // Lowered as in ideaSummary(), so a title that opened with a proper name would lose its
    // capital.
    QString lower = title;
    if (!lower.isEmpty())
        lower[0] = lower[0].toLower();
    return random.pick(forms).arg(lower);
}

QString insightHeadline(const QString& tag, const QString& dimension, double difference)
{
    static const QHash<QString, QString> phrases{
        {"exercise", "On days you exercise"},       {"outdoors", "On days you get outside"},
        {"lateScreens", "After late screens"},      {"alcohol", "After a drink"},
        {"meditation", "On days you meditate"},     {"socialTime", "On days you see friends"},
        {"deepWork", "After a block of deep work"}, {"poorSleep", "After a poor night's sleep"},
    };
    // The sign goes into the last word and the number is shown without it: "exercise", "mood" and
    // -0.84 give "On days you exercise your mood is 0.8 points lower." A difference of 0 counts as
    // higher. The first arg() fills %1 and %2 together, the next two fill %3 and %4 in turn.
    return QStringLiteral("%1 your %2 is %3 points %4.")
        .arg(phrases.value(tag, tag), dimension)
        .arg(qAbs(difference), 0, 'f', 1)
        .arg(difference >= 0 ? QStringLiteral("higher") : QStringLiteral("lower"));
}

QString insightAction(const QString& tag)
{
    static const QHash<QString, QString> actions{
        {"exercise", "Move for 20 minutes before lunch"},
        {"outdoors", "Take a walk outside each morning"},
        {"lateScreens", "Phone out of the bedroom by 22:00"},
        {"alcohol", "Keep weeknights alcohol-free"},
        {"meditation", "Ten minutes of quiet after waking"},
        {"socialTime", "Plan one evening with friends"},
        {"deepWork", "Book a two-hour focus block"},
        {"poorSleep", "Lights out by 23:00"},
    };
    // An unknown tag gives an empty string, unlike the headline, which falls back to the tag
    // itself.
    return actions.value(tag);
}

} // namespace SeedPhrases
