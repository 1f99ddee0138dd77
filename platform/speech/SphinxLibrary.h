#pragma once

#include <pocketsphinx.h>

// The PocketSphinx functions the recognizer calls, opened when the decoder is first loaded (see
// SharedLibrary): the program's start does not map PocketSphinx and its BLAS, LAPACK and Fortran
// runtime, and a person who never dictates never has them loaded.
struct SphinxLibrary {
    decltype(&::cmd_ln_init) cmd_ln_init = nullptr;
    decltype(&::cmd_ln_free_r) cmd_ln_free_r = nullptr;
    decltype(&::ps_args) args = nullptr;
    decltype(&::ps_init) init = nullptr;
    decltype(&::ps_start_utt) start_utt = nullptr;
    decltype(&::ps_end_utt) end_utt = nullptr;
    decltype(&::ps_process_raw) process_raw = nullptr;
    decltype(&::ps_get_in_speech) get_in_speech = nullptr;
    decltype(&::ps_get_hyp) get_hyp = nullptr;

    // The process's one table, or nullptr when PocketSphinx cannot be opened.
    static const SphinxLibrary* get();
};
