#include "platform/speech/Microphone.h"

#include "platform/library/BesideProgram.h"
#include "platform/library/SharedLibrary.h"

#include <QFile>
#include <QMetaObject>
#include <list>

namespace {

using Create = AudioInput*();

// What stands in for the microphone when its module could not be opened.
class MissingMicrophone final : public AudioInput {
public:
    explicit MissingMicrophone(QString reason) : m_reason(std::move(reason)) {}

    void requestAccess(QObject* receiver, AccessAnswer answer) override
    {
        // Queued, so the answer comes after this call returns and is dropped if receiver is
        // destroyed first. Granting access lets the caller go on to start(), which reports the
        // reason.
        QMetaObject::invokeMethod(
            receiver, [answer = std::move(answer)] { answer(true); }, Qt::QueuedConnection);
    }
    AudioFormat inputFormat() override { return {}; }
    void installTap(int, Tap) override {}
    void removeTap() override {}
    void start(Outcome started, Outcome) override { started(m_reason); }
    void stop() override {}

private:
    QString m_reason;
};

struct Module {
    SharedLibrary library;
    Create* create = nullptr;

    explicit Module(const QString& path) : library(QFile::encodeName(path).constData())
    {
        // Must match the unmangled name the module exports.
        library.resolve(create, "quorvelCreateMicrophone");
    }

    std::unique_ptr<AudioInput> make() const
    {
        if (!library.isLoaded() || !create)
            return std::make_unique<MissingMicrophone>(library.error());
        return std::unique_ptr<AudioInput>(create());
    }
};

} // namespace

namespace Microphone {

std::unique_ptr<AudioInput> make()
{
    static const Module module(besideProgram(QLatin1String(kModuleFile), QStringLiteral(QUORVEL_MODULE_DIR)));
    return module.make();
}

std::unique_ptr<AudioInput> makeFrom(const QString& path)
{
    // Kept for the rest of the run: the inputs they made run their code.
    static std::list<Module> opened;
    return opened.emplace_back(path).make();
}

} // namespace Microphone
