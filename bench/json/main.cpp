// Peak memory of reading a reply of 16 MiB, hostile (dense empty arrays, numbers, one huge string) or
// merely large (small records), as the account server client, the assistant client and the features
// read them. Each reading runs in a
// child process whose resident high-water mark is reset just before it; the figure is that peak over
// the reply's own size (the former reading of every relay reply's error code is shown first). The
// baseline is one plain copy of the reply, measured the same way. The target is a peak of at most four
// times the reply.
#include "assistant/ClaudeWire.h"
#include "assistant/ServerAPI.h"
#include "platform/json/JsonCoding.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr qsizetype kReplySize = 16 << 20;

qint64 statusKiB(const char* field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(field))
            return line.mid(qsizetype(std::strlen(field))).trimmed().split(' ').value(0).toLongLong();
    }
    return 0;
}

// Bytes the reading added to the child's resident peak.
double peakBytes(const QByteArray& reply, const std::function<void(const QByteArray&)>& read)
{
    int pipeEnds[2];
    if (::pipe(pipeEnds) != 0)
        return -1;
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(pipeEnds[0]);
        QFile clear(QStringLiteral("/proc/self/clear_refs"));
        if (clear.open(QIODevice::WriteOnly))
            clear.write("5"); // resets the high-water mark to the current resident size
        clear.close();
        const qint64 before = statusKiB("VmRSS:");
        try {
            read(reply);
        } catch (...) {
        }
        const qint64 peak = (statusKiB("VmHWM:") - before) * 1024;
        [[maybe_unused]] const ssize_t written = ::write(pipeEnds[1], &peak, sizeof peak);
        ::_exit(0);
    }
    ::close(pipeEnds[1]);
    qint64 peak = -1;
    [[maybe_unused]] const ssize_t got = ::read(pipeEnds[0], &peak, sizeof peak);
    ::close(pipeEnds[0]);
    ::waitpid(child, nullptr, 0);
    return double(peak);
}

// `open`, then `element` and a comma repeated up to about kReplySize, then `close`.
QByteArray repeated(const QByteArray& open, const QByteArray& element, const QByteArray& close,
                    qsizetype size = kReplySize)
{
    QByteArray bytes = open;
    bytes.reserve(size + 64);
    while (bytes.size() + element.size() + 1 + close.size() < size) {
        bytes += element;
        bytes += ',';
    }
    bytes.chop(1);
    bytes += close;
    // Touch every page now, so that the reply itself is resident before the peak is reset.
    return QByteArray(bytes.constData(), bytes.size());
}

} // namespace

int main()
{
    struct Case {
        const char* name;
        QByteArray reply;
    };
    const Case cases[] = {
        {"empty arrays", repeated("[", "[]", "]")},
        {"empty arrays in a reply", repeated(R"({"error":"x","content":[)", "[]", "]}")},
        {"empty objects in a reply", repeated(R"({"content":[)", "{}", "]}")},
        {"numbers", repeated("[", "1", "]")},
        {"short strings", repeated("[", "\"a\"", "]")},
        {"strings at the limit", repeated("[", "\"abcd\"", "]")},
        {"small records",
         repeated(R"({"items":[)", R"({"id":"8F1C6A52-3C0B-4C43-9F3E-2D1B8C1E5A70","owner":"YOU"})", "]}")},
        // Read, not refused: some 18,000 records, far more than any reply holds.
        {"small records, 1 MiB",
         repeated(R"({"items":[)", R"({"id":"8F1C6A52-3C0B-4C43-9F3E-2D1B8C1E5A70","owner":"YOU"})", "]}",
                  1 << 20)},
        {"one long string", R"({"error":{"type":"x","message":")" + QByteArray(kReplySize, 'a') + "\"}}"},
    };
    struct Reading {
        const char* name;
        std::function<void(const QByteArray&)> read;
    };
    const Reading readings[] = {
        {"error code", [](const QByteArray& bytes) { (void)ServerAPI::errorCode(bytes); }},
        {"assistant reply", [](const QByteArray& bytes) { (void)ClaudeWire::ResponseBody::decode(bytes); }},
        {"assistant error", [](const QByteArray& bytes) { (void)ClaudeWire::ErrorBody::tryDecode(bytes); }},
        {"structured answer",
         [](const QByteArray& bytes) {
             qsizetype owners = 0;
             for (const JsonReader& item : JsonReader::parse(bytes).array(QStringLiteral("items")))
                 owners += item.string(QStringLiteral("owner")).size();
             (void)owners;
         }},
        {"plain tree", [](const QByteArray& bytes) { (void)JsonCoding::parse(bytes); }},
    };
    // How the error code was read before: the whole reply as a tree, then as generic values.
    const Reading former = {"former error code", [](const QByteArray& bytes) {
                                const QJsonDocument tree = QJsonDocument::fromJson('[' + bytes + ']');
                                (void)JSONValue::fromJson(tree.array().first());
                            }};

    double baseline = 0;
    for (const Case& c : cases)
        baseline = std::max(baseline, peakBytes(c.reply, [](const QByteArray& bytes) {
                                          QByteArray copy(bytes.constData(), bytes.size());
                                          (void)copy;
                                      }) / double(c.reply.size()));
    double formerWorst = 0;
    for (const Case& c : cases) {
        const double ratio = peakBytes(c.reply, former.read) / double(c.reply.size());
        formerWorst = std::max(formerWorst, ratio);
        std::printf("%-26s %-16s peak %.2f x reply\n", c.name, former.name, ratio);
    }
    double worst = 0;
    for (const Case& c : cases) {
        for (const Reading& reading : readings) {
            const double ratio = peakBytes(c.reply, reading.read) / double(c.reply.size());
            worst = std::max(worst, ratio);
            std::printf("%-26s %-16s peak %.2f x reply\n", c.name, reading.name, ratio);
        }
    }
    std::printf("former error code, worst: peak %.2f x reply\n", formerWorst);
    std::printf("baseline: one copy of the reply, peak %.2f x reply\n", baseline);
    std::printf("ratio worst reading peak / one copy of the reply: %.2f (target <= 4)\n", worst / baseline);
    return 0;
}
