#pragma once

#include "app/storage/FileOperations.h"

#include <QString>
#include <QStringList>

// Where the journal lives: an app-owned folder under $XDG_DATA_HOME/quorvel holding "Quorvel/"
// (the store and its folders) and "Backups/". All paths are absolute local paths.

// $XDG_DATA_HOME/quorvel.
QString applicationSupportURL();
// <application support>/Quorvel/Quorvel.store.
QString storeURL();
// The folder `name` inside <application support>/Quorvel ("Audio", "Inbox").
QString storeFolderURL(const QString& name);
// <application support>/Backups, beside "Quorvel", not inside it.
QString backupsDirectoryURL();

// The suffixes that make the store's files from storeURL(), in the order they are handled.
const QStringList& storeFileSuffixes();

// Creates "Quorvel" (owner-only again on every call, so an existing folder is tightened too), then
// "Audio" and "Inbox" inside it when missing. Throws the first FileError.
void ensureStoreFolders(FileOperations& files = FileOperations::system());

// Makes the store files that exist owner-only; a failure is skipped and the next file is tried.
void protectStoreFiles(FileOperations& files = FileOperations::system());
