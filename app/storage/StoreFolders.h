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

// Creates the application-support folder and "Quorvel" inside it (both owner-only again on every
// call, so existing folders are tightened too), then "Audio" and "Inbox" inside "Quorvel" when
// missing. Throws the first FileError.
void ensureStoreFolders(FileOperations& files = FileOperations::system());

// Throws FileError unless each store file is missing or a regular file of the person's (a symbolic
// link the person owns counts when it leads to one). SQLite and the backup copy would block for ever
// reading a FIFO, a device or socket is no journal, and someone else's file is not the person's.
void checkStoreFileKinds(const QString& storeFile = storeURL());

// Makes the store files that exist owner-only; a failure is skipped and the next file is tried.
void protectStoreFiles(FileOperations& files = FileOperations::system());
