// The talk overlay with the real microphone and recogniser against a private PulseAudio daemon that
// comes, goes, dies and hangs: started before the server, server restarted, server killed
// mid-recording, server stopped (SIGSTOP) while starting, the default source a monitor, the default
// changed mid-recording. For each case it prints what the overlay shows (hint and message), what was
// saved (text and duration) and the longest time the main thread went without coming back to its
// event loop (a timer due every 10 ms notes the gaps). Last, the ratio of the longest stall of all to
// the 100 ms the main thread may be held. `bench_soundserver N` runs the Nth case alone. Build in
// Release to measure.
#include "dictation/MacRecorder.h"
#include "dictation/TalkView.h"
#include "model/QuorvelSchemaV7.h"
#include "model/Session.h"
#include "platform/speech/PocketSphinxRecognizer.h"
#include "platform/store/Container.h"
#include "platform/store/Context.h"
#include "state/MacAppState.h"
#include "tests/support/PrivatePulseServer.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <functional>
#include <thread>

namespace {

constexpr double kBoundMs = 100;
// A null output's monitor and the microphones made of it take a moment to deliver their first sound
// after a recording connects; the phrases start playing after it.
constexpr int kWarmUpMs = 3000;
const QString kPhrases = QStringLiteral(QUORVEL_TEST_PHRASES "/phrases.wav");

// The longest gap between the ticks of a 10 ms timer on the main thread since the last reset.
class StallMeter {
public:
    StallMeter()
    {
        m_timer.setTimerType(Qt::PreciseTimer);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            m_longest = std::max(m_longest, m_since.nsecsElapsed() / 1e6);
            m_since.restart();
        });
        m_since.start();
        m_timer.start(10);
    }
    void reset()
    {
        m_longest = 0;
        m_since.restart();
    }
    double longest() const { return std::max(m_longest, m_since.nsecsElapsed() / 1e6); }
    // Runs `work` (the bench's own steering of the server, which waits for it) without counting it.
    template <typename Work> void aside(Work work)
    {
        const double kept = longest();
        work();
        m_longest = kept;
        m_since.restart();
    }

private:
    QTimer m_timer;
    QElapsedTimer m_since;
    double m_longest = 0;
};

struct Overlay {
    QTemporaryDir folder;
    std::unique_ptr<store::Container> container;
    MacAppState state;
    std::unique_ptr<TalkView> view;

    Overlay()
    {
        const store::SchemaVersion& schema = QuorvelSchemaV7::schema();
        container = store::Container::open({folder.filePath(QStringLiteral("Quorvel.store")), false}, schema,
                                           store::MigrationPlan{{schema}, {}});
        state.setTalking(true);
        view = std::make_unique<TalkView>(
            container->mainContext(), state,
            [] {
                return std::make_shared<MacRecorder>(RecorderLayers::standard(), DictationClock::system());
            },
            DictationClock::system());
        view->resize(1280, 860);
        view->show();
    }
    ~Overlay()
    {
        view.reset();
        QTest::qWait(50);
    }

    MacRecorder::State::Kind kind() const { return view->recorder().state().kind; }
    QString shows() const
    {
        const auto text = [this](const char* name) {
            auto* label = view->findChild<QLabel*>(QString::fromLatin1(name));
            return label && label->isVisible() ? label->text() : QString();
        };
        if (view->saved())
            return QStringLiteral("SAVED");
        const QString message = text("message");
        return text("hint") + (message.isEmpty() ? QString() : QStringLiteral(" / ") + message);
    }
    QString saved() const
    {
        const QList<Session*> sessions = container->mainContext().fetch<Session>();
        if (sessions.isEmpty())
            return QStringLiteral("nothing saved");
        QStringList all;
        for (Session* session : sessions)
            all << QStringLiteral("\"%1\" %2 s")
                       .arg(session->transcript())
                       .arg(session->duration(), 0, 'f', 1);
        return all.join(QStringLiteral("; "));
    }
    void press() { QTest::keyClick(view.get(), Qt::Key_Space); }
    // Waits until the recorder is no longer starting (at most `ms`).
    void settle(int ms = 8000)
    {
        // A start that never settles is what the case then shows.
        (void)QTest::qWaitFor([this] { return kind() != MacRecorder::State::starting; }, ms);
    }
    // Presses stop when recording and waits for the save.
    void stop()
    {
        if (kind() == MacRecorder::State::recording)
            press();
        (void)QTest::qWaitFor([this] { return !view->recorder().isStopping(); }, 20000);
    }
};

struct Outcome {
    QString name;
    QStringList shown;
    QString saved;
    double stallMs = 0;
};

void print(const Outcome& outcome)
{
    std::printf("%s\n", qPrintable(outcome.name));
    for (const QString& line : outcome.shown)
        std::printf("  overlay: %s\n", qPrintable(line));
    std::printf("  saved: %s\n  longest main-thread stall: %.0f ms\n", qPrintable(outcome.saved),
                outcome.stallMs);
    std::fflush(stdout);
}

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    StallMeter meter;
    std::vector<Outcome> outcomes;
    // The decoder loads once, off the main thread; load it before measuring. It listens for the
    // phrases spoken, as the tests' recogniser does: what it hears of them is exact.
    PocketSphinxRecognizer::useGrammar(QStringLiteral(QUORVEL_TEST_PHRASES "/phrases.jsgf"));
    {
        PocketSphinxRecognizer warm;
        bool ready = false;
        QObject receiver;
        warm.prepare(&receiver, [&](bool) { ready = true; });
        (void)QTest::qWaitFor([&] { return ready; }, 60000);
    }

    // Each case by itself when its number is given (a sound engine that went wrong in one case
    // may spoil the next), else all of them in turn.
    // What a case ends with: the longest stall since the meter was reset, and what the overlay saved.
    const auto ended = [&meter](Outcome outcome, Overlay& overlay) {
        outcome.stallMs = meter.longest();
        outcome.saved = overlay.saved();
        return outcome;
    };
    const std::vector<std::function<Outcome()>> cases = {
        [&] {
            Outcome outcome;
            outcome.name = QStringLiteral("started before the server");
            PrivatePulseServer server;
            Overlay overlay;
            meter.reset();
            overlay.press();
            overlay.settle();
            outcome.shown << QStringLiteral("no server: ") + overlay.shows();
            meter.aside([&] { server.start(); });
            overlay.press();
            overlay.settle();
            QTest::qWait(1500);
            outcome.shown << QStringLiteral("server up, pressed again: ") + overlay.shows();
            std::unique_ptr<Overlay> made;
            meter.aside([&] {
                overlay.view.reset();
                made = std::make_unique<Overlay>();
            });
            Overlay& another = *made;
            another.press();
            another.settle();
            QTest::qWait(1500);
            outcome.shown << QStringLiteral("a new overlay: ") + another.shows();
            another.stop();
            return ended(std::move(outcome), another);
        },
        [&] {
            Outcome outcome;
            outcome.name = QStringLiteral("server restarted");
            PrivatePulseServer server;
            meter.aside([&] { server.start(); });
            Overlay overlay;
            meter.reset();
            overlay.press();
            overlay.settle();
            outcome.shown << QStringLiteral("before the restart: ") + overlay.shows();
            overlay.stop();
            meter.aside([&] { server.kill(); });
            meter.aside([&] { server.start(); });
            overlay.press();
            overlay.settle();
            QTest::qWait(1500);
            outcome.shown << QStringLiteral("after the restart: ") + overlay.shows();
            overlay.stop();
            return ended(std::move(outcome), overlay);
        },
        [&] {
            Outcome outcome;
            outcome.name = QStringLiteral("server killed mid-recording (6 s into the phrases)");
            PrivatePulseServer server;
            meter.aside([&] { server.start(); });
            Overlay overlay;
            meter.reset();
            overlay.press();
            overlay.settle();
            QTest::qWait(kWarmUpMs);
            PrivatePulseServer::Player player;
            meter.aside(
                [&] { player = server.play(kPhrases, QStringLiteral("two")); }); // into micB, the default
            QTest::qWait(6000);
            meter.aside([&] { server.kill(); });
            QTest::qWait(5000);
            outcome.shown << QStringLiteral("5 s after: ") + overlay.shows();
            overlay.stop();
            outcome.shown << QStringLiteral("after stop: ") + overlay.shows();
            return ended(std::move(outcome), overlay);
        },
        [&] {
            Outcome outcome;
            outcome.name = QStringLiteral("server stopped (SIGSTOP) while starting, resumed 5 s later");
            PrivatePulseServer server;
            meter.aside([&] { server.start(); });
            Overlay overlay;
            server.pause();
            meter.reset();
            QElapsedTimer pressed;
            pressed.start();
            // The pause is lifted from another thread: a main thread stuck waiting cannot do it.
            std::atomic<bool> resumed = false;
            std::thread later([&server, &resumed] {
                std::this_thread::sleep_for(std::chrono::seconds(5));
                server.resume();
                resumed = true;
            });
            overlay.press();
            (void)QTest::qWaitFor([&] { return overlay.kind() != MacRecorder::State::starting; }, 1500);
            outcome.shown << QStringLiteral("%1 ms after the press: ").arg(pressed.elapsed()) +
                                 overlay.shows();
            QTest::keyClick(overlay.view.get(), Qt::Key_Escape);
            outcome.shown
                << QStringLiteral("Escape: talking %1").arg(overlay.state.talking() ? "still" : "ended");
            (void)QTest::qWaitFor([&] { return resumed.load(); }, 20000);
            later.join();
            return ended(std::move(outcome), overlay);
        },
        [&] {
            Outcome outcome;
            outcome.name = QStringLiteral("default source a monitor");
            PrivatePulseServer server;
            meter.aside([&] { server.start(); });
            server.pactl({QStringLiteral("set-default-source"), QStringLiteral("two.monitor")});
            Overlay overlay;
            meter.reset();
            overlay.press();
            overlay.settle();
            QTest::qWait(kWarmUpMs);
            PrivatePulseServer::Player player;
            // Into the output whose monitor is the default, and not into the first microphone's.
            meter.aside([&] { player = server.play(kPhrases, QStringLiteral("two")); });
            QTest::qWait(12000);
            outcome.shown << overlay.shows();
            overlay.stop();
            return ended(std::move(outcome), overlay);
        },
        [&] {
            Outcome outcome;
            outcome.name = QStringLiteral("default changed mid-recording (micB to micA, 1 s in)");
            PrivatePulseServer server;
            meter.aside([&] { server.start(); });
            Overlay overlay;
            meter.reset();
            overlay.press();
            overlay.settle();
            QTest::qWait(kWarmUpMs);
            PrivatePulseServer::Player player;
            meter.aside([&] { player = server.play(kPhrases, QStringLiteral("one")); }); // into micA
            QTest::qWait(1000);
            meter.aside([&] {
                server.pactl({QStringLiteral("set-default-source"), QStringLiteral("micA")});
            });
            QTest::qWait(12000);
            outcome.shown << overlay.shows();
            overlay.stop();
            return ended(std::move(outcome), overlay);
        },
    };
    const int only = argc > 1 ? QByteArray(argv[1]).toInt() : 0;
    for (int i = 0; i < int(cases.size()); ++i) {
        if (only && only != i + 1)
            continue;
        outcomes.push_back(cases[std::size_t(i)]());
        print(outcomes.back());
    }

    double worst = 0;
    for (const Outcome& outcome : outcomes)
        worst = std::max(worst, outcome.stallMs);
    std::printf("longest stall against the %.0f ms bound: %.2f\n", kBoundMs, worst / kBoundMs);
    return 0;
}
