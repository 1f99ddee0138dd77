/*
 * Loads the process's one decoder on demand and hands the same object to later callers. The first
 * successful shared() call checks the model files, gets the library, builds the configuration and
 * keeps the result; a failed call keeps nothing, so the next one tries again. One mutex covers
 * loading and the grammar path.
 */
#include "platform/speech/SphinxDecoder.h"

#include "platform/speech/SphinxLibrary.h"

#include <QFileInfo>
#include <atomic>

namespace {

std::mutex& loadMutex()
{
    static std::mutex mutex;
    return mutex;
}

// Read and written with loadMutex() held.
QString& grammarPath()
{
    static QString path;
    return path;
}

// Atomic, so loadCount() can read it without waiting for a load in progress.
std::atomic<int> loads{0};
SphinxDecoder* loaded = nullptr; // guarded by loadMutex(); never freed

} // namespace

SphinxDecoder* SphinxDecoder::shared()
{
    std::lock_guard lock(loadMutex());
    if (loaded)
        return loaded;
    const QString model = QStringLiteral(QUORVEL_POCKETSPHINX_MODELDIR "/en-us");
    const QString acoustic = model + QStringLiteral("/en-us");
    const QString language = model + QStringLiteral("/en-us.lm.bin");
    const QString dictionary = model + QStringLiteral("/cmudict-en-us.dict");
    const QString grammar = grammarPath();
    // With a grammar set, the language model is not needed, so the grammar file is checked in its
    // place.
    if (!QFileInfo(acoustic).isDir() || !QFileInfo::exists(dictionary) ||
        !QFileInfo::exists(grammar.isEmpty() ? language : grammar))
        return nullptr;
    const SphinxLibrary* library = SphinxLibrary::get();
    if (!library)
        return nullptr;

    const QByteArray acousticPath = acoustic.toLocal8Bit();
    const QByteArray dictionaryPath = dictionary.toLocal8Bit();
    const QByteArray searchPath = (grammar.isEmpty() ? language : grammar).toLocal8Bit();
    // A stricter voice detector than the default keeps noise from opening utterances, which would
    // also skew the feature normalisation of the speech that follows.
    cmd_ln_t* config = library->cmd_ln_init(nullptr, library->args(), TRUE, "-hmm", acousticPath.constData(),
                                            grammar.isEmpty() ? "-lm" : "-jsgf", searchPath.constData(),
                                            "-dict", dictionaryPath.constData(), "-vad_threshold", "3.0",
                                            "-logfn", "/dev/null", nullptr);
    if (!config)
        return nullptr;
    ps_decoder_t* decoder = library->init(config);
    library->cmd_ln_free_r(config); // the decoder keeps its own reference
    if (!decoder)
        return nullptr;
    loaded = new SphinxDecoder;
    loaded->library = library;
    loaded->decoder = decoder;
    // Counted after success; as a loaded decoder is kept, the count goes no higher than 1.
    ++loads;
    return loaded;
}

int SphinxDecoder::loadCount()
{
    return loads;
}

// Has no effect once a decoder is loaded, because shared() then returns before it reads the path.
void SphinxDecoder::setGrammar(const QString& jsgfPath)
{
    std::lock_guard lock(loadMutex());
    grammarPath() = jsgfPath;
}
