#pragma once

#include <QString>
#include <mutex>

struct ps_decoder_s;
struct SphinxLibrary;

// The process's one PocketSphinx decoder with the en-us model. Loading takes a second or more and
// blocks, so it happens on a worker; once loaded the decoder stays for the life of the process.
// Whoever feeds it holds `mutex`; `owner` names the run holder whose utterance is open.
class SphinxDecoder {
public:
    // The decoder, loaded by the first call; null when PocketSphinx or the model cannot be loaded (a
    // later call tries again). Blocks while another thread loads it.
    static SphinxDecoder* shared();
    // How often a decoder was loaded in this process.
    static int loadCount();
    // Recognise only the phrases of this JSGF grammar in place of the general language model.
    // Takes effect when the decoder is loaded, so it must come before the first shared().
    static void setGrammar(const QString& jsgfPath);

    std::mutex mutex;
    // The PocketSphinx functions that work on `decoder`.
    const SphinxLibrary* library = nullptr;
    ps_decoder_s* decoder = nullptr;
    const void* owner = nullptr;

private:
    SphinxDecoder() = default;
};
