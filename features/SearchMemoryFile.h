#pragma once

#include <QString>
#include <cstddef>
#include <cstdint>

class SearchMemory;

// A copy of the search index's memory in the program's cache folder, so that the next run reads it in
// one go instead of every chunk's text and vector from the store. The store stays the source of truth:
// the copy is used only when it is whole (its checksum), of this layout and made by the same embedding,
// and it is checked against the store's chunks as they are now, read without their texts and vectors
// (each chunk's record, key, text hash, entry, day and kind): a chunk changed since (a changed text
// changes its hash), removed or added is read from the store, or the whole memory when many are. A new
// embedding, which changes vectors without changing texts, changes the version the copy is made by.
// Anything else is a copy not to be used: the memory is then read from the store as before.
class SearchMemoryFile {
public:
    // Where the memory of the store file at `storePath` is kept: the cache folder, named after the
    // store's absolute path. Empty when `storePath` is.
    static QString pathFor(const QString& storePath);

    // Writes the loaded memory, whose vectors were all made by the embedding `embedding`, to `path`
    // (its folder made when missing), replacing the file only once the new one is complete. False,
    // leaving any file at `path` as it was, when it cannot be written.
    static bool write(SearchMemory& memory, const QString& path, const QString& embedding);

    // Fills `memory` (used on its context's thread) with the copy at `path`, brought in step with the
    // store, when it can be used for vectors of `dimension` components made by `embedding`; false,
    // leaving the memory unloaded, when it cannot (missing, short, damaged, another layout or embedding,
    // too far from the store's chunks, or the store cannot be read).
    static bool read(SearchMemory& memory, const QString& path, int dimension, const QString& embedding);

    // The layout of the file; a change makes every older file unused.
    static constexpr std::uint32_t kLayout = 2;

private:
    // Fills the memory's rows from a payload whose header was checked; false when it does not hold a
    // memory made by `embedding` whose every index points inside its arrays.
    static bool parse(SearchMemory& memory, const char* payload, std::size_t bytes, const QString& embedding);
};
