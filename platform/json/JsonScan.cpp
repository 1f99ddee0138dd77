/*
 * Checks JSON text in a single loop that looks ahead by one byte and switches between three
 * states, with an explicit stack of open containers in place of recursion. The scanning helpers
 * share one cursor: each leaves it just past what it read, or at the point of failure, whose
 * offset is then reported. While checking, the loop counts values and follows at most one path of
 * member names, decoding only the string found at its end. The two public functions each make a
 * fresh scanner, run it once and take either the counts or the text.
 */
#include "platform/json/JsonScan.h"

#include <vector>

namespace {

// One pass over the bytes. A value at `path` that is a string is decoded into `found` (cut to
// `maxChars`); every other value is only checked.
class Scanner {
public:
    // Copies the views of the path but not the characters behind them, nor the bytes, so both must
    // outlive the scanner.
    Scanner(QByteArrayView bytes, std::initializer_list<QStringView> path, qsizetype maxChars)
        : m_begin(bytes.data()), m_p(bytes.data()), m_end(bytes.data() + bytes.size()),
          m_path(path.begin(), path.end()), m_maxChars(maxChars)
    {
    }

    bool run();

    // The counts and `found` are meant to be read only after run() returned true; after false they
    // hold whatever was gathered up to the failure.
    JsonScan::Shape shape;
    JsonScan::Failure failure;
    std::optional<QString> found;

private:
    // One open object or array.
    struct Level {
        bool isObject;
        bool onPath; // every key above, from the top down, matched the path so far
    };
    // What the grammar allows at the cursor: a value, a member name, or whatever may follow a
    // finished value (a comma, the closing bracket or the end).
    enum class Next { value, key, after };

    // Returns false in every case, so that a caller can record the failure and leave in one
    // statement. The offset is taken from the cursor, which must therefore still stand at the
    // offending byte.
    bool fail(const char* what)
    {
        failure = {QString::fromLatin1(what), qsizetype(m_p - m_begin)};
        return false;
    }
    void skipSpace()
    {
        while (m_p < m_end && (*m_p == ' ' || *m_p == '\t' || *m_p == '\n' || *m_p == '\r'))
            ++m_p;
    }
    bool literal(const char* word);
    bool number();
    // At the opening quote. Decodes at most `keep` characters into `text` when given.
    bool string(QString* text, qsizetype keep);
    bool hex4(char32_t& unit);

    const char* m_begin;
    const char* m_p;
    const char* m_end;
    std::vector<QStringView> m_path;
    qsizetype m_maxChars;
    // The open containers, innermost last; its size is the current depth.
    std::vector<Level> m_stack;
};

// Does not look at what follows the word: in `truex` the word is accepted, and run() then refuses
// the `x`, since nothing but space may follow a finished top-level value.
bool Scanner::literal(const char* word)
{
    for (const char* w = word; *w; ++w, ++m_p) {
        if (m_p >= m_end || *m_p != *w)
            return fail("not a JSON value");
    }
    return true;
}

// Called with the cursor on a minus sign or a digit, so the first byte can be read without a
// bounds check.
bool Scanner::number()
{
    const auto digit = [this] { return m_p < m_end && *m_p >= '0' && *m_p <= '9'; };
    if (*m_p == '-')
        ++m_p;
    if (!digit())
        return fail("not a number");
    // A leading zero stands alone. Of `01` only the `0` is read here, and the `1` left over makes
    // run() fail.
    if (*m_p == '0') {
        ++m_p;
    } else {
        while (digit())
            ++m_p;
    }
    if (m_p < m_end && *m_p == '.') {
        ++m_p;
        if (!digit())
            return fail("not a number");
        while (digit())
            ++m_p;
    }
    if (m_p < m_end && (*m_p == 'e' || *m_p == 'E')) {
        ++m_p;
        if (m_p < m_end && (*m_p == '+' || *m_p == '-'))
            ++m_p;
        if (!digit())
            return fail("not a number");
        while (digit())
            ++m_p;
    }
    return true;
}

// Each digit shifts the earlier ones up by four bits, so `00e9` ends as 0xE9. On failure the
// cursor stays at the digit that was wrong.
bool Scanner::hex4(char32_t& unit)
{
    unit = 0;
    for (int i = 0; i < 4; ++i, ++m_p) {
        if (m_p >= m_end)
            return fail("unterminated string");
        const char c = *m_p;
        unit <<= 4;
        if (c >= '0' && c <= '9')
            unit |= char32_t(c - '0');
        else if (c >= 'a' && c <= 'f')
            unit |= char32_t(c - 'a' + 10);
        else if (c >= 'A' && c <= 'F')
            unit |= char32_t(c - 'A' + 10);
        else
            return fail("invalid escape sequence");
    }
    return true;
}

bool Scanner::string(QString* text, qsizetype keep)
{
    ++m_p; // the opening quote
    // Plain bytes are gathered and decoded as UTF-8 in runs; escapes go in between.
    const char* run = m_p;
    // Decodes no more of a run than can still be needed. A character takes at most four bytes in
    // UTF-8, so with 10 characters left to keep, 40 bytes are enough, however long the run is. The
    // surplus that shorter characters bring is cut off at the end.
    const auto flush = [&](const char* upTo) {
        if (text && text->size() < keep && upTo > run)
            text->append(QString::fromUtf8(run, std::min<qsizetype>(upTo - run, 4 * (keep - text->size()))));
    };
    while (true) {
        if (m_p >= m_end)
            return fail("unterminated string");
        // Compared as unsigned: where char is signed, the bytes of a non-ASCII character would be
        // negative and pass for control characters.
        const auto c = static_cast<unsigned char>(*m_p);
        if (c == '"') {
            flush(m_p);
            ++m_p;
            break;
        }
        if (c < 0x20)
            return fail("control character in a string");
        if (c != '\\') {
            ++m_p;
            continue;
        }
        flush(m_p);
        ++m_p;
        if (m_p >= m_end)
            return fail("unterminated string");
        char32_t decoded = 0;
        switch (*m_p++) {
        case '"':
            decoded = U'"';
            break;
        case '\\':
            decoded = U'\\';
            break;
        case '/':
            decoded = U'/';
            break;
        case 'b':
            decoded = U'\b';
            break;
        case 'f':
            decoded = U'\f';
            break;
        case 'n':
            decoded = U'\n';
            break;
        case 'r':
            decoded = U'\r';
            break;
        case 't':
            decoded = U'\t';
            break;
        case 'u': {
            // hex4() has already recorded the failure, so it is only passed on.
            if (!hex4(decoded))
                return false;
            // A high surrogate followed by an escaped low one is one character; a lone half is not.
            if (decoded >= 0xD800 && decoded <= 0xDBFF && m_end - m_p >= 6 && m_p[0] == '\\' &&
                m_p[1] == 'u') {
                const char* back = m_p;
                m_p += 2;
                char32_t low = 0;
                if (!hex4(low))
                    return false;
                if (low >= 0xDC00 && low <= 0xDFFF)
                    decoded = 0x10000 + ((decoded - 0xD800) << 10) + (low - 0xDC00);
                else
                    m_p = back;
            }
            // Catches a high half left without its partner as well as a low half that came first.
            if (decoded >= 0xD800 && decoded <= 0xDFFF)
                decoded = 0xFFFD;
            break;
        }
        default:
            // The switch has already stepped over the letter; going back makes the offset point at
            // it.
            --m_p;
            return fail("invalid escape sequence");
        }
        if (text && text->size() < keep)
            text->append(QString::fromUcs4(&decoded, 1));
        run = m_p;
    }
    // `keep` counts UTF-16 units, and both a decoded run and a single escape that adds a surrogate
    // pair can overshoot it.
    if (text && text->size() > keep)
        text->truncate(keep);
    return true;
}

// Each turn of the loop skips space, then handles one token or one opening bracket according to
// `next`. `valueOnPath` tells whether the coming value was reached through matching names alone;
// it is set again before each further value, so a finished value leaves nothing behind for its
// neighbour.
bool Scanner::run()
{
    Next next = Next::value;
    bool valueOnPath = true; // the top-level value is where every path starts
    while (true) {
        skipSpace();
        // The data may end only after a complete value with no container open; empty input and
        // input of nothing but space fail here too.
        if (m_p >= m_end) {
            if (next == Next::after && m_stack.empty())
                return true;
            return fail("unexpected end of data");
        }
        switch (next) {
        case Next::value: {
            // Member names are counted as well, in the key state: `{"a":[1,2]}` has five values
            // (object, name, array and two numbers) and two containers.
            ++shape.values;
            // For the path a, b the value sought lies inside two open objects, so matching names
            // are not enough: the depth must equal the path's length too.
            const bool atPath = valueOnPath && m_stack.size() == m_path.size();
            const char c = *m_p;
            if (c == '{' || c == '[') {
                // Tested before the push, so 512 nested containers are accepted and the 513th is
                // refused. This also bounds the stack's memory.
                if (m_stack.size() >= size_t(JsonScan::kMaxDepth))
                    return fail("nested too deeply");
                ++shape.containers;
                // A repeated member that is no longer a string drops the text kept before: with
                // the path a, `{"a":"x","a":1}` gives nothing.
                if (atPath)
                    found.reset();
                m_stack.push_back({c == '{', valueOnPath});
                ++m_p;
                skipSpace();
                // An empty container is closed only here. Beyond this point a name or value is
                // required, which is why `[1,]` and `{"a":1,}` fail, and so does a mismatched
                // `[}`.
                if (m_p < m_end && (*m_p == '}' || *m_p == ']') && (*m_p == '}') == (c == '{')) {
                    ++m_p;
                    m_stack.pop_back();
                    next = Next::after;
                } else {
                    next = c == '{' ? Next::key : Next::value;
                    // The elements of an array are never on the path; in an object the next name
                    // decides anew.
                    valueOnPath = false;
                }
                continue;
            }
            if (c == '"') {
                if (atPath) {
                    QString text;
                    if (!string(&text, m_maxChars))
                        return false;
                    found = std::move(text);
                } else if (!string(nullptr, 0)) {
                    return false;
                }
            } else {
                if (atPath)
                    found.reset();
                const bool read = c == 't'                               ? literal("true")
                                  : c == 'f'                             ? literal("false")
                                  : c == 'n'                             ? literal("null")
                                  : (c == '-' || (c >= '0' && c <= '9')) ? number()
                                                                         : fail("not a JSON value");
                if (!read)
                    return false;
            }
            next = Next::after;
            continue;
        }
        case Next::key: {
            if (*m_p != '"')
                return fail("expected a member name");
            ++shape.values;
            const size_t depth = m_stack.size();
            // The stack holds at least the object being read, so `depth - 1` is a valid index once
            // depth is within the path's length.
            if (m_stack.back().onPath && depth <= m_path.size()) {
                const QStringView wanted = m_path[depth - 1];
                QString key;
                // One character more than the wanted name is kept, enough to tell a longer name
                // apart: against `id`, the name `identity` is cut to `ide` and does not match.
                if (!string(&key, wanted.size() + 1))
                    return false;
                valueOnPath = key == wanted;
            } else {
                if (!string(nullptr, 0))
                    return false;
                valueOnPath = false;
            }
            skipSpace();
            if (m_p >= m_end || *m_p != ':')
                return fail("expected a colon after a member name");
            ++m_p;
            next = Next::value;
            continue;
        }
        case Next::after: {
            if (m_stack.empty())
                return fail("more than one JSON value");
            const Level level = m_stack.back();
            if (*m_p == ',') {
                ++m_p;
                next = level.isObject ? Next::key : Next::value;
                valueOnPath = false;
                continue;
            }
            // `next` stays `after`, because the closed container is itself a finished value of the
            // level above.
            if (*m_p == (level.isObject ? '}' : ']')) {
                ++m_p;
                m_stack.pop_back();
                continue;
            }
            return fail(level.isObject ? "expected a comma or a closing brace"
                                       : "expected a comma or a closing bracket");
        }
        }
    }
}

} // namespace

std::optional<JsonScan::Shape> JsonScan::shape(QByteArrayView bytes, Failure* failure)
{
    // With an empty path and no characters to keep, the scan decodes no text and serves only for
    // the counts.
    Scanner scanner(bytes, {}, 0);
    if (!scanner.run()) {
        if (failure)
            *failure = scanner.failure;
        return std::nullopt;
    }
    return scanner.shape;
}

std::optional<QString> JsonScan::string(QByteArrayView bytes, std::initializer_list<QStringView> path,
                                        qsizetype maxChars)
{
    Scanner scanner(bytes, path, maxChars);
    // The scan runs to the last byte even when the member came early, since a later repeat
    // replaces the text and a later error voids it. Malformed data and a missing member look the
    // same to the caller.
    if (!scanner.run())
        return std::nullopt;
    return scanner.found;
}
