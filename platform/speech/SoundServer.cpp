/*
 * Asks the sound server for its default source and blocks the caller until the answer, a failure
 * or the deadline. It runs a private main loop on the calling thread, so serverInfo() is called
 * from within the dispatch step and needs no locking.
 */
#include "platform/speech/SoundServer.h"

#include <pulse/pulseaudio.h>

namespace SoundServer {

namespace {

struct Query {
    std::optional<QByteArray> name;
    bool answered = false;
};

void serverInfo(pa_context*, const pa_server_info* info, void* data)
{
    auto& query = *static_cast<Query*>(data);
    if (info && info->default_source_name && *info->default_source_name)
        query.name = QByteArray(info->default_source_name);
    // Set even when `info` is null or names no source, so the waiting loop ends with an empty
    // name.
    query.answered = true;
}

} // namespace

std::optional<QByteArray> defaultSourceName(std::chrono::milliseconds limit)
{
    using Clock = std::chrono::steady_clock;
    const Clock::time_point deadline = Clock::now() + limit;
    pa_mainloop* loop = pa_mainloop_new();
    if (!loop)
        return std::nullopt;
    Query query;
    pa_context* context = pa_context_new(pa_mainloop_get_api(loop), "Quorvel");
    // Never start a server of our own: no server means no microphone.
    if (context && pa_context_connect(context, nullptr, PA_CONTEXT_NOAUTOSPAWN, nullptr) >= 0) {
        pa_operation* operation = nullptr;
        while (!query.answered) {
            const pa_context_state_t state = pa_context_get_state(context);
            if (!PA_CONTEXT_IS_GOOD(state))
                break;
            if (state == PA_CONTEXT_READY && !operation) {
                operation = pa_context_get_server_info(context, &serverInfo, &query);
                if (!operation)
                    break;
            }
            const auto left = std::chrono::duration_cast<std::chrono::microseconds>(deadline - Clock::now());
            // Each turn waits at most for the time left, in microseconds: with a limit of 500 ms
            // and 120 ms gone, 380000.
            if (left.count() <= 0 || pa_mainloop_prepare(loop, int(left.count())) < 0 ||
                pa_mainloop_poll(loop) < 0 || pa_mainloop_dispatch(loop) < 0)
                break;
        }
        if (operation) {
            // A request still running holds a pointer to the local `query`, so it is cancelled
            // before that goes.
            if (pa_operation_get_state(operation) == PA_OPERATION_RUNNING)
                pa_operation_cancel(operation);
            pa_operation_unref(operation);
        }
        pa_context_disconnect(context);
    }
    if (context)
        pa_context_unref(context);
    pa_mainloop_free(loop);
    return query.name;
}

} // namespace SoundServer
