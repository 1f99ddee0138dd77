#pragma once

#include "app/BootSequence.h"
#include "app/MacRootView.h"
#include "app/RootContent.h"
#include "assistant/ServerSession.h"
#include "state/MacAppState.h"
#include "tests/fakes/FakeServer.h"
#include "tests/model/JournalStoreFixture.h"
#include "tools/JournalSeeder.h"

#include <QTimer>
#include <QtTest>
#include <memory>

// A seeded journal, the shared state and an update endpoint that offers version 9.9, for tests that
// drive the real root window. The boot script runs without its pauses.
class RootWindowFixture {
public:
    static constexpr QSize kWindowSize{1440, 900};

    // The journal ends today.
    explicit RootWindowFixture(int days = 60) : RootWindowFixture(seedOptions(days)) {}

    explicit RootWindowFixture(const SeedOptions& options)
    {
        updates.setDefault(
            "/latest.json",
            FakeServer::Reply::json(200, R"({"version":"9.9","build":999999,)"
                                         R"("url":"https://downloads.example.com/Quorvel-9.9.zip"})"));
        qputenv("QUORVEL_UPDATE_URL", updates.url().toEncoded());
        BootSequence::setScheduler(
            [](std::chrono::milliseconds, QObject* context, std::function<void()> step) {
                QTimer::singleShot(0, context, std::move(step));
            });
        JournalSeeder::seed(store.context(), options);
    }

    ~RootWindowFixture()
    {
        BootSequence::setScheduler(nullptr);
        RootContent::shared() = RootContent::standard();
        qunsetenv("QUORVEL_UPDATE_URL");
    }

    store::Context& context() { return store.context(); }

    static SeedOptions seedOptions(int days)
    {
        SeedOptions options;
        options.seed = 7;
        options.days = days;
        return options;
    }

    // A shown window of the usual size whose boot sequence has finished and faded; nullptr when it
    // does not get there. The wait is generous: a sanitizer build building a day of thousands of
    // to-dos on a machine busy with other tests can take several seconds, and it ends at the boot.
    std::unique_ptr<MacRootView> bootedWindow()
    {
        auto root = std::make_unique<MacRootView>(context(), state);
        root->resize(kWindowSize);
        root->show();
        if (!QTest::qWaitFor([&] { return root->booted() && !root->bootSequence(); }, 30000))
            return nullptr;
        return root;
    }

    FakeServer updates;
    JournalStoreFixture store;
    MacAppState state{ServerSession::isStored()};
};
