/*
 * Answers a question about the journal: it searches for excerpts, puts them with monthly scores
 * and earlier turns into one request, and decodes the structured reply. ask is the asynchronous
 * path: compose runs on the search worker with the worker's own context, its result reaches a task
 * through a shared future, and the task calls send. prepare is the direct path and updates the
 * index itself before compose. The retrieved days travel inside the Request, so that send can drop
 * dates the model cites without having been shown them.
 */
#include "features/AskService.h"

#include "assistant/PromptLibrary.h"
#include "features/RequestFailure.h"
#include "features/SearchIndex.h"
#include "features/SearchWorker.h"
#include "features/StructuredRequest.h"
#include "model/Entry.h"
#include "platform/format/DateFormatter.h"
#include "platform/http/TransportError.h"
#include "platform/store/Context.h"

#include <QMap>
#include <algorithm>
#include <charconv>
#include <future>
#include <variant>

namespace AskService {
namespace {

const QString kNothingFound = QStringLiteral("(nothing relevant found)");
const QString kNoScores = QStringLiteral("(none yet)");

// Takes the matches by value because it reorders them: the prompt reads oldest first, while
// compose keeps the search order for retrievedDays. The stable sort leaves matches with equal days
// in the order the search gave.
QString excerptsText(QList<SearchIndex::Match> matches)
{
    if (matches.isEmpty())
        return kNothingFound;
    std::stable_sort(matches.begin(), matches.end(),
                     [](const SearchIndex::Match& a, const SearchIndex::Match& b) { return a.day < b.day; });
    QStringList lines;
    for (const SearchIndex::Match& match : std::as_const(matches))
        lines.append(QStringLiteral("[") + dayKeyFormatter().string(match.day) + QStringLiteral(" · ") +
                     match.kind + QStringLiteral("] ") + match.text);
    return lines.join(QStringLiteral("\n\n"));
}

// As "%.1f" writes it in the C locale: the exact binary value rounded, ties to even (6.25 gives
// "6.2"), whatever the process's locale.
QString oneDecimal(double value)
{
    char buffer[64];
    const std::to_chars_result written =
        std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 1);
    // to_chars writes no terminating zero, so the length has to come from written.ptr.
    return QString::fromLatin1(buffer, written.ptr - buffer);
}

JSONValue describedString(const QString& description)
{
    return JSONValue::stringSchema(description);
}

} // namespace

// Built on first use and shared afterwards; the language guarantees a single initialisation even
// when threads meet here. The property names must match the keys that AskAnswer::decode reads.
const JSONValue& answerSchema()
{
    static const JSONValue schema = [] {
        const JSONValue section = JSONValue::objectSchema({
            {QStringLiteral("heading"), describedString(QStringLiteral("A few words."))},
            {QStringLiteral("body"), describedString(QStringLiteral("Two or three sentences."))},
        });
        return JSONValue::objectSchema({
            {QStringLiteral("headline"),
             describedString(QStringLiteral("The direct answer in one or two sentences."))},
            {QStringLiteral("sections"),
             JSONValue::arraySchema(section, QStringLiteral("Zero to four short sections."))},
            {QStringLiteral("sourceDates"),
             JSONValue::arraySchema(describedString(QStringLiteral("yyyy-MM-dd")),
                                    QStringLiteral("Dates of the excerpts relied on, most relevant first."))},
        });
    }();
    return schema;
}

// Flattens an earlier answer into plain text for the assistant's side of the conversation: the
// headline, then one "heading: body" line per section.
QString answerText(const QString& headline, const QList<AskAnswer::Section>& sections)
{
    QStringList lines{headline};
    for (const AskAnswer::Section& section : sections)
        lines.append(section.heading + QStringLiteral(": ") + section.body);
    return lines.join(QLatin1Char('\n'));
}

// Gives one line per month with scored entries, oldest first, holding the mean of each dimension:
// scores of 6 and 7 give 6.5. A failed fetch reads the same as having no scores, so the question
// can still be asked.
QString scoreHistory(store::Context& context)
{
    QList<Entry*> entries;
    try {
        entries = context.fetch<Entry>(store::FetchDescriptor().sortedBy(QStringLiteral("day")));
    } catch (const store::StoreError&) {
        return kNoScores;
    }

    QMap<QDate, QList<Entry*>> months;
    for (Entry* entry : std::as_const(entries)) {
        if (entry->scoresStore().isEmpty())
            continue;
        // Months are taken in local time, so an entry from the last evening of a month stays in it
        // even where UTC has moved on.
        const QDate day = entry->day().toLocalTime().date();
        // The first day stands for the whole month, and QMap iterates in key order, which puts the
        // lines in order of time.
        months[QDate(day.year(), day.month(), 1)].append(entry);
    }
    if (months.isEmpty())
        return kNoScores;

    QStringList lines;
    for (auto month = months.cbegin(); month != months.cend(); ++month) {
        QStringList parts;
        for (const ScoreDimension dimension : allCases<ScoreDimension>()) {
            double sum = 0;
            int count = 0;
            for (Entry* entry : month.value()) {
                // An entry without this dimension counts neither in the sum nor in the divisor.
                if (const Score* score = entry->score(dimension)) {
                    sum += double(score->value());
                    ++count;
                }
            }
            const double mean = count > 0 ? sum / count : 0.0;
            parts.append(toRaw(dimension) + QLatin1Char(' ') + oneDecimal(mean));
        }
        lines.append(monthYearFormatter().string(month.key().startOfDay()) + QStringLiteral(": ") +
                     parts.join(QStringLiteral(", ")));
    }
    return lines.join(QLatin1Char('\n'));
}

// Works in one pass from left to right and does not scan inserted values again, so braces inside a
// question or an excerpt stay plain text. Unknown names and an unclosed "{{" are copied as they
// stand.
QString fillPlaceholders(const QString& text, const QHash<QString, QString>& values)
{
    static const QString open = QStringLiteral("{{");
    static const QString close = QStringLiteral("}}");
    QString result;
    result.reserve(text.size());
    qsizetype from = 0;
    while (true) {
        const qsizetype start = text.indexOf(open, from);
        if (start < 0)
            break;
        const qsizetype end = text.indexOf(close, start + open.size());
        if (end < 0)
            break;
        // In "{{{name}}}" with name set to Ann, the first key read is "{name", which is unknown.
        // One brace is copied, the next search finds "name", and the result is "{Ann}".
        const QString key = text.mid(start + open.size(), end - start - open.size());
        const auto value = values.constFind(key);
        if (value == values.cend()) {
            // Not ours: keep the first brace and look again from the next, so that "{{{name}}}" is
            // a brace around a placeholder.
            result.append(QStringView(text).mid(from, start + 1 - from));
            from = start + 1;
            continue;
        }
        result.append(QStringView(text).mid(from, start - from));
        result.append(*value);
        from = end + close.size();
    }
    result.append(QStringView(text).mid(from));
    return result;
}

// Keeps the order of the citations and drops repeats and days that were not retrieved: B, A, B, C
// cited with A and B retrieved gives B, A.
QStringList filteredSourceDates(const QStringList& cited, const QStringList& retrieved)
{
    QStringList kept;
    for (const QString& day : cited) {
        if (retrieved.contains(day) && !kept.contains(day))
            kept.append(day);
    }
    return kept;
}

Request prepare(const QString& question, const QList<AskTurn>& earlier, const QString& firstName,
                store::Context& context, const QDateTime& now, const QString& promptFolder)
{
    SearchIndex::update(context);
    return compose(question, earlier, firstName, context, now, promptFolder);
}

// Searches the index as it stands, so bringing it up to date is the caller's part: prepare calls
// update, and ask calls catchUp first.
Request compose(const QString& question, const QList<AskTurn>& earlier, const QString& firstName,
                store::Context& context, const QDateTime& now, const QString& promptFolder)
{
    // A follow-up such as "And why?" has little to search by, so the previous question is put in
    // front of it. Only the search uses this; the prompt gets the new question alone.
    const QString query =
        earlier.isEmpty() ? question : earlier.last().question + QLatin1Char(' ') + question;
    const QList<SearchIndex::Match> matches =
        SearchIndex::search(query, context, kExcerptLimit, kExcerptsPerEntry, now.toLocalTime().date());

    const QString system = fillPlaceholders(
        PromptLibrary::load(QStringLiteral("ask_system"), promptFolder),
        {{QStringLiteral("name"), firstName.isEmpty() ? QStringLiteral("the user") : firstName},
         {QStringLiteral("today"), longDateFormatter().string(now)}});
    const QString excerpts = excerptsText(matches);

    QList<ClaudeWire::RequestBody::Message> messages;
    for (const AskTurn& turn : earlier) {
        // A turn without an answer is dropped together with its question, so that user and
        // assistant messages keep alternating.
        if (!turn.answer)
            continue;
        messages.append({QStringLiteral("user"), turn.question});
        messages.append(
            {QStringLiteral("assistant"), answerText(turn.answer->headline, turn.answer->sections)});
    }
    const QString scores = scoreHistory(context);
    const QString user = fillPlaceholders(PromptLibrary::load(QStringLiteral("ask_user"), promptFolder),
                                          {{QStringLiteral("excerpts"), excerpts},
                                           {QStringLiteral("scores"), scores},
                                           {QStringLiteral("question"), question}});
    messages.append({QStringLiteral("user"), user});

    Request request;
    request.body.model = kModel;
    request.body.maxTokens = kMaxTokens;
    request.body.system = system;
    request.body.messages = messages;
    request.body.outputConfig = ClaudeWire::RequestBody::OutputConfig{
        QStringLiteral("medium"),
        ClaudeWire::RequestBody::OutputConfig::Format{QStringLiteral("json_schema"), answerSchema()}};
    if (MacAI::fallbackModels().contains(kModel))
        request.body.fallbacks = QStringLiteral("default");
    // A day can appear twice when several matches share it; filteredSourceDates only tests for
    // membership.
    for (const SearchIndex::Match& match : matches)
        request.retrievedDays.append(dayKeyFormatter().string(match.day));
    return request;
}

// Errors from the client and from decoding pass through to the caller; ask turns them into a
// sentence.
AskAnswer send(const Request& request, const ClaudeClient& client, std::stop_token stop)
{
    const ClaudeWire::ResponseBody reply =
        client.send(request.body, ClaudeClient::Purpose::feature, kTimeoutSeconds, stop);
    AskAnswer answer = MacAI::decodeAnswer<AskAnswer>(reply);
    answer.sourceDates = filteredSourceDates(answer.sourceDates, request.retrievedDays);
    return answer;
}

Task ask(QObject* receiver, const QString& question, const QList<AskTurn>& earlier, const QString& firstName,
         store::Context& context, const ClaudeClient& client, std::function<void(Outcome)> done,
         const QString& promptFolder)
{
    // The request, or the sentence of why there is none.
    using Prepared = std::variant<Request, QString>;
    // Shared ownership lets the posted closure be copied, which a promise held directly would
    // prevent. If the closure is destroyed without having run, the promise goes with it, and the
    // waiting task gets a future_error.
    auto promise = std::make_shared<std::promise<Prepared>>();
    std::shared_future<Prepared> prepared = promise->get_future().share();
    SearchWorker& worker = SearchWorker::of(context);
    worker.catchUp();
    // The inputs are captured by value because the closure may run after ask has returned. The
    // time is read now, so waiting for the index cannot shift the day the question is asked on.
    worker.post([promise, question, earlier, firstName, now = QDateTime::currentDateTime(),
                 promptFolder](store::Context* own) {
        try {
            if (!own)
                throw store::StoreError(store::StoreError::Kind::Open,
                                        QStringLiteral("the search index has no connection to the store"));
            promise->set_value(compose(question, earlier, firstName, *own, now, promptFolder));
        } catch (const PromptLibrary::PromptError& error) {
            // Failures travel as a sentence in the variant, which the task passes on as the
            // outcome without sending anything.
            promise->set_value(error.description());
        } catch (const store::StoreError& error) {
            promise->set_value(error.description());
        }
    });
    return Task::run(
        receiver,
        [prepared, client](std::stop_token stop) -> std::optional<Outcome> {
            // The index may be catching up with a journal never indexed: wait for it, not for ever
            // after a stop.
            while (prepared.wait_for(std::chrono::milliseconds(20)) != std::future_status::ready) {
                if (stop.stop_requested())
                    return std::nullopt;
            }
            Prepared request;
            try {
                request = prepared.get();
            } catch (const std::future_error&) {
                return std::nullopt; // the worker ended before the question's turn
            }
            if (const QString* failure = std::get_if<QString>(&request))
                return Outcome{std::nullopt, *failure};
            try {
                return Outcome{send(std::get<Request>(request), client, stop), std::nullopt};
            } catch (...) {
                // The client's errors and any other failure as it stands; nothing when cancelled.
                const std::optional<RequestFailure> sendFailure =
                    RequestFailure::of(std::current_exception());
                if (!sendFailure)
                    return std::nullopt;
                return Outcome{std::nullopt, sendFailure->description()};
            }
        },
        [done = std::move(done)](std::optional<Outcome> outcome) {
            // An empty outcome means a stop, or a worker that ended early; done is then not
            // called, so callers must not count on hearing back.
            if (outcome)
                done(std::move(*outcome));
        });
}

} // namespace AskService
