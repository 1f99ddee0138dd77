/*
 * Looks up libcurl's functions by name at run time and shares one table of them across the
 * process. The first call to get builds the static LoadedCurl, whose constructor fills the table
 * and then runs global_init. Each call checks that the library loaded before it returns the table,
 * and throws with the loader's error if not.
 */
#include "platform/http/CurlLibrary.h"

#include "platform/http/TransportError.h"
#include "platform/library/SharedLibrary.h"

namespace {

// Keeps the library object beside the pointers taken from it, which are usable only while libcurl
// stays mapped.
struct LoadedCurl {
    SharedLibrary library{"libcurl.so.4"};
    CurlLibrary table;

    LoadedCurl()
    {
        // Each string must name the function its member is declared after: the pointer's type
        // comes from curl.h, and a look-up by name cannot check it.
        library.resolve(table.global_init, "curl_global_init");
        library.resolve(table.easy_init, "curl_easy_init");
        library.resolve(table.easy_cleanup, "curl_easy_cleanup");
        library.resolve(table.easy_setopt, "curl_easy_setopt");
        library.resolve(table.easy_getinfo, "curl_easy_getinfo");
        library.resolve(table.easy_strerror, "curl_easy_strerror");
        library.resolve(table.multi_init, "curl_multi_init");
        library.resolve(table.multi_cleanup, "curl_multi_cleanup");
        library.resolve(table.multi_add_handle, "curl_multi_add_handle");
        library.resolve(table.multi_remove_handle, "curl_multi_remove_handle");
        library.resolve(table.multi_perform, "curl_multi_perform");
        library.resolve(table.multi_poll, "curl_multi_poll");
        library.resolve(table.multi_wakeup, "curl_multi_wakeup");
        library.resolve(table.multi_info_read, "curl_multi_info_read");
        library.resolve(table.multi_strerror, "curl_multi_strerror");
        library.resolve(table.slist_append, "curl_slist_append");
        library.resolve(table.slist_free_all, "curl_slist_free_all");
        // Not thread-safe, and the first request may come from any worker: once, here, under the
        // static's own initialisation guard.
        if (library.isLoaded())
            table.global_init(CURL_GLOBAL_DEFAULT);
    }
};

} // namespace

const CurlLibrary& CurlLibrary::get()
{
    static const LoadedCurl loaded;
    if (!loaded.library.isLoaded())
        throw TransportError(TransportError::Code::Unknown,
                             QStringLiteral("libcurl could not be loaded: %1").arg(loaded.library.error()));
    return loaded.table;
}
