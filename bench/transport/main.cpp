// How long a cancelled request takes to give its thread back while the server stalls (the target is
// under 100 ms), against the bare wake-up of a stop token in the task utility's sleep.
#include "platform/http/CurlTransport.h"
#include "platform/tasks/Task.h"
#include "tests/fakes/FakeServer.h"

#include <algorithm>
#include <cstdio>
#include <future>
#include <vector>

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

namespace {

// Sorts its own copy, so the caller's samples keep their order. Needs at least one sample; for an
// even count it takes the upper of the two middle values, so 30 samples give index 15, the 16th
// smallest.
double medianMs(std::vector<double> samples)
{
    std::sort(samples.begin(), samples.end());
    return samples[samples.size() / 2];
}

// Milliseconds from request_stop() until `blocking` returned.
template <typename Blocking> double cancelLatency(Blocking blocking, const std::function<void()>& ready)
{
    std::stop_source stop;
    Clock::time_point returned;
    // The async policy forces a thread of its own. A deferred call would run only inside get(),
    // after the stop was already requested.
    auto call = std::async(std::launch::async, [&] {
        blocking(stop.get_token());
        // Written on the other thread and read only after get(), which orders the two accesses.
        returned = Clock::now();
    });
    // Has to wait until the call is really blocked, or the time measured would include getting
    // there.
    ready();
    const Clock::time_point requested = Clock::now();
    stop.request_stop();
    call.get();
    return std::chrono::duration<double, std::milli>(returned - requested).count();
}

} // namespace

int main()
{
    constexpr int rounds = 30;
    FakeServer server;
    // The delay is far longer than a round should take, so a prompt return comes from the stop and
    // not from the reply.
    server.setDefault("/v1/messages", FakeServer::messagesReply("late").delayed(60s));
    const CurlTransport transport;

    std::vector<double> request;
    for (int round = 0; round < rounds; ++round) {
        // Each round waits for a count of 1, which requests of earlier rounds must not satisfy.
        server.clearRequests();
        request.push_back(cancelLatency(
            [&](std::stop_token stop) {
                HttpRequest stalled;
                stalled.method = "POST";
                stalled.url = server.url("/v1/messages");
                stalled.body = "{}";
                // Only the moment of return matters, so a TransportError ends the call quietly.
                // Any other exception would come out of get() in cancelLatency.
                try {
                    transport.data(stalled, stop);
                } catch (const TransportError&) {
                }
            },
            [&] { server.waitForRequests("/v1/messages", 1, 10s); }));
    }

    std::vector<double> sleeping;
    for (int round = 0; round < rounds; ++round)
        sleeping.push_back(cancelLatency([](std::stop_token stop) { sleepFor(stop, 60s); },
                                         [] { std::this_thread::sleep_for(20ms); }));

    const double cancelled = medianMs(request);
    const double baseline = medianMs(sleeping);
    std::printf("cancelled request, median ms: %.3f\n", cancelled);
    std::printf("cancelled request, worst ms: %.3f\n", *std::max_element(request.begin(), request.end()));
    std::printf("cancelled sleep (baseline), median ms: %.3f\n", baseline);
    std::printf("ratio: %.2f\n", cancelled / baseline);
    return 0;
}
