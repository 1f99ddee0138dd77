// Paints the particle core offscreen, 300 frames at each size, and prints each size's median frame time
// as a share of a 60 Hz display frame, on one core.
#include "kit/HoloRenderer.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <algorithm>
#include <cstdio>
#include <sched.h>
#include <vector>

namespace {

constexpr int kFrames = 300;
constexpr double kDisplayFrameMs = 1000.0 / 60.0;

double medianFrameMs(int side)
{
    QImage target(side, side, QImage::Format_ARGB32_Premultiplied);
    HoloRenderer renderer;
    const double start = 7.8e8;
    renderer.render(target, start, 0.6); // builds the still parts once, as the first shown frame does
    std::vector<double> times;
    times.reserve(kFrames);
    for (int frame = 0; frame < kFrames; ++frame) {
        QElapsedTimer timer;
        timer.start();
        renderer.render(target, start + frame / 60.0, 0.6);
        times.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    std::nth_element(times.begin(), times.begin() + kFrames / 2, times.end());
    return times[kFrames / 2];
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    // The budget is one core's: keep this thread and the worker that draws the frames on one CPU.
    cpu_set_t cpus;
    CPU_ZERO(&cpus);
    CPU_SET(sched_getcpu(), &cpus);
    sched_setaffinity(0, sizeof(cpus), &cpus);
    for (int side : {340, 600}) {
        const double ms = medianFrameMs(side);
        std::printf("holocore %dx%d median frame as a share of a 60 Hz frame: %.3f\n", side, side,
                    ms / kDisplayFrameMs);
    }
    return 0;
}
