// Paints the particle core offscreen, 300 frames at each size and at pixel ratios 1 and 2, and prints
// each one's median frame time as a share of a 60 Hz display frame, on one core.
//
//   bench_holocore [--dump DIR | --compare DIR]
// --dump writes a set of frames (several sizes, pixel ratios, times and energies) as PNG files into DIR;
// --compare draws the same frames and prints, for each, the largest difference of any pixel channel
// from the file in DIR and how many pixels differ by more than 2: a check that a faster renderer draws
// the same picture as the one that wrote DIR.
#include "kit/HoloRenderer.h"

#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QThreadPool>
#include <algorithm>
#include <cstdio>
#include <sched.h>
#include <vector>

namespace {

constexpr int kFrames = 300;
constexpr double kDisplayFrameMs = 1000.0 / 60.0;

double medianFrameMs(const QSize& size, qreal ratio)
{
    QImage target(size * ratio, QImage::Format_ARGB32_Premultiplied);
    target.setDevicePixelRatio(ratio);
    HoloRenderer renderer;
    const double start = 7.8e8;
    renderer.render(target, start, 0.6); // builds the still parts once, as the first shown frame does
    std::vector<double> times;
    times.reserve(kFrames);
    for (int frame = 0; frame < kFrames; ++frame) {
        // As between the program's frames, the pool's thread that drew the last one has finished with it:
        // otherwise the next frame finds no thread free and is drawn on this one instead.
        QThreadPool::globalInstance()->waitForDone();
        QElapsedTimer timer;
        timer.start();
        renderer.render(target, start + frame / 60.0, 0.6);
        times.push_back(double(timer.nsecsElapsed()) / 1e6);
    }
    std::nth_element(times.begin(), times.begin() + kFrames / 2, times.end());
    return times[kFrames / 2];
}

struct Sample {
    QSize size;
    qreal ratio;
    double t;
    double energy;
    QString name() const
    {
        return QStringLiteral("core-%1x%2@%3-t%4-e%5.png")
            .arg(size.width())
            .arg(size.height())
            .arg(ratio)
            .arg(t, 0, 'f', 2)
            .arg(energy, 0, 'f', 2);
    }
};

std::vector<Sample> samples()
{
    std::vector<Sample> list;
    const QSize sizes[] = {QSize(340, 340), QSize(600, 600), QSize(1000, 380)};
    for (const QSize& size : sizes) {
        for (qreal ratio : {1.0, 2.0}) {
            for (double t : {7.8e8, 7.8e8 + 0.37, 7.8e8 + 11.9}) {
                for (double energy : {0.0, 0.3, 1.0})
                    list.push_back({size, ratio, t, energy});
            }
        }
    }
    return list;
}

int dumpOrCompare(const QString& mode, const QString& folder)
{
    QDir().mkpath(folder);
    int largest = 0;
    for (const Sample& sample : samples()) {
        const QImage frame = HoloRenderer::frame(sample.size, sample.t, sample.energy, sample.ratio);
        const QString path = QDir(folder).filePath(sample.name());
        if (mode == QStringLiteral("--dump")) {
            frame.save(path);
            continue;
        }
        const QImage reference = QImage(path).convertToFormat(QImage::Format_ARGB32_Premultiplied);
        if (reference.size() != frame.size()) {
            std::printf("%s: missing or of another size\n", qPrintable(sample.name()));
            largest = 255;
            continue;
        }
        int most = 0;
        qint64 over = 0;
        for (int y = 0; y < frame.height(); ++y) {
            const QRgb* a = reinterpret_cast<const QRgb*>(frame.constScanLine(y));
            const QRgb* b = reinterpret_cast<const QRgb*>(reference.constScanLine(y));
            for (int x = 0; x < frame.width(); ++x) {
                const int d =
                    std::max({std::abs(qRed(a[x]) - qRed(b[x])), std::abs(qGreen(a[x]) - qGreen(b[x])),
                              std::abs(qBlue(a[x]) - qBlue(b[x])), std::abs(qAlpha(a[x]) - qAlpha(b[x]))});
                most = std::max(most, d);
                over += d > 2;
            }
        }
        largest = std::max(largest, most);
        std::printf("%s: largest difference %d, pixels over 2: %lld of %lld\n", qPrintable(sample.name()),
                    most, over, qint64(frame.width()) * frame.height());
    }
    if (mode == QStringLiteral("--compare"))
        std::printf("largest difference of any channel over all frames: %d\n", largest);
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList arguments = QGuiApplication::arguments();
    if (arguments.size() >= 3 &&
        (arguments[1] == QStringLiteral("--dump") || arguments[1] == QStringLiteral("--compare")))
        return dumpOrCompare(arguments[1], arguments[2]);
    // The budget is one core's: keep this thread and the worker that draws the frames on one CPU.
    cpu_set_t cpus;
    CPU_ZERO(&cpus);
    CPU_SET(sched_getcpu(), &cpus);
    sched_setaffinity(0, sizeof(cpus), &cpus);
    for (qreal ratio : {1.0, 2.0}) {
        // The boot sequence's and the talk overlay's size, Home's in a 1440 × 900 window, and two larger.
        for (const QSize& size : {QSize(340, 340), QSize(576, 309), QSize(600, 600), QSize(1000, 380)}) {
            const double ms = medianFrameMs(size, ratio);
            std::printf("holocore %dx%d at ratio %g median frame as a share of a 60 Hz frame: %.3f\n",
                        size.width(), size.height(), ratio, ms / kDisplayFrameMs);
        }
    }
    return 0;
}
