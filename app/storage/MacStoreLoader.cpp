/*
 * Runs the opener, at construction and on each retry, and turns the outcome into either a store
 * pointer or a text for the person. Exceptions from the opener are caught and described here, with
 * advice put first for a store in use or a full disk. State is updated before signals go out.
 */
#include "app/storage/MacStoreLoader.h"

#include "app/storage/FileError.h"
#include "app/storage/StoreOpening.h"
#include "platform/core/DescribedError.h"
#include "platform/store/StoreError.h"

#include <cerrno>
#include <cstdlib>
#include <cxxabi.h>
#include <memory>
#include <sqlite3.h>
#include <typeinfo>

namespace {

// Demangling allocates with malloc, hence the free deleter; if it fails, the raw name is used.
QString typeName(const std::type_info& type)
{
    int status = 0;
    std::unique_ptr<char, decltype(&std::free)> name(
        abi::__cxa_demangle(type.name(), nullptr, nullptr, &status), &std::free);
    return QString::fromUtf8(status == 0 && name ? name.get() : type.name());
}

} // namespace

MacStoreLoader::MacStoreLoader(Opener open, QObject* parent)
    : QObject(parent),
      m_open(open ? std::move(open) : Opener([]() -> store::Container& { return openStore(); }))
{
    // Nobody can be connected yet, so the creator has to read container() and error() for this
    // first result.
    attempt();
}

void MacStoreLoader::retry()
{
    attempt();
}

void MacStoreLoader::attempt()
{
    store::Container* opened = nullptr;
    std::optional<QString> failure;
    try {
        opened = &m_open();
    } catch (...) {
        failure = describe(std::current_exception());
    }
    // Both fields are settled before anyone is told, so an observer never sees a store and an error
    // at once, and whatever an observer does (or throws) cannot become an open failure.
    const bool containerChanges = opened && opened != m_container;
    // Compared before m_error is overwritten. A retry that fails with the same text emits nothing.
    const bool errorChanges = failure != m_error;
    // A failed attempt leaves an earlier store in place.
    if (opened)
        m_container = opened;
    m_error = std::move(failure);
    if (containerChanges)
        emit containerChanged();
    if (errorChanges)
        emit errorChanged();
}

QString MacStoreLoader::describe(std::exception_ptr error)
{
    try {
        // Rethrowing lets the catch clauses sort the error by type. `error` must not be null.
        std::rethrow_exception(error);
    } catch (const DescribedError& described) {
        const auto* storeError = dynamic_cast<const store::StoreError*>(&described);
        if (storeError && isStoreInUse(*storeError))
            return QStringLiteral("Your journal is in use by another program. Quit that program, then try "
                                  "again.\n\n") +
                   described.description();
        const auto* fileError = dynamic_cast<const FileError*>(&described);
        // A full disk can surface through SQLite or through a file operation, as ENOSPC or an
        // exhausted quota.
        if ((storeError && storeError->sqliteCode() == SQLITE_FULL) ||
            (fileError && (fileError->code() == ENOSPC || fileError->code() == EDQUOT)))
            return QStringLiteral("The disk is full. Free some space, then try again.\n\n") +
                   described.description();
        return described.description();
    } catch (const std::exception& other) {
        return QStringLiteral("%1: %2").arg(typeName(typeid(other)), QString::fromUtf8(other.what()));
    } catch (...) {
        return QStringLiteral("An unknown error was thrown while opening the journal store.");
    }
}
