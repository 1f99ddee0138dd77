/*
 * Opens the PocketSphinx shared library and resolves the functions the recognizer needs into one
 * table, which callers of SphinxLibrary::get() share.
 */
#include "platform/speech/SphinxLibrary.h"

#include "platform/library/SharedLibrary.h"

namespace {

struct LoadedSphinx {
    // The command-line functions live in SphinxBase, which PocketSphinx depends on: resolving
    // through PocketSphinx's handle finds them there.
    SharedLibrary library{"libpocketsphinx.so.3"};
    SphinxLibrary table;

    LoadedSphinx()
    {
        library.resolve(table.cmd_ln_init, "cmd_ln_init");
        library.resolve(table.cmd_ln_free_r, "cmd_ln_free_r");
        library.resolve(table.args, "ps_args");
        library.resolve(table.init, "ps_init");
        library.resolve(table.start_utt, "ps_start_utt");
        library.resolve(table.end_utt, "ps_end_utt");
        library.resolve(table.process_raw, "ps_process_raw");
        library.resolve(table.get_in_speech, "ps_get_in_speech");
        library.resolve(table.get_hyp, "ps_get_hyp");
    }
};

} // namespace

const SphinxLibrary* SphinxLibrary::get()
{
    // C++ runs this initialisation once even when threads race here. The library handle and the
    // table sit in the same static object, so the returned pointer stays usable until static
    // destruction at exit.
    static const LoadedSphinx loaded;
    return loaded.library.isLoaded() ? &loaded.table : nullptr;
}
