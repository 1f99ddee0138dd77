#include "app/storage/MacStoreLoader.h"

#include "app/storage/FileError.h"
#include "app/storage/StoreOpening.h"
#include "platform/store/StoreError.h"

#include <cstdlib>
#include <cxxabi.h>
#include <memory>
#include <typeinfo>

namespace {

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
    attempt();
}

void MacStoreLoader::retry()
{
    attempt();
}

void MacStoreLoader::attempt()
{
    try {
        store::Container& container = m_open();
        setContainer(&container);
        setError(std::nullopt);
    } catch (...) {
        setError(describe(std::current_exception()));
    }
}

QString MacStoreLoader::describe(std::exception_ptr error)
{
    try {
        std::rethrow_exception(error);
    } catch (const store::StoreError& storeError) {
        return storeError.description();
    } catch (const FileError& fileError) {
        return fileError.description();
    } catch (const std::exception& other) {
        return QStringLiteral("%1: %2").arg(typeName(typeid(other)), QString::fromUtf8(other.what()));
    } catch (...) {
        return QStringLiteral("An unknown error was thrown while opening the journal store.");
    }
}

void MacStoreLoader::setContainer(store::Container* container)
{
    if (m_container == container)
        return;
    m_container = container;
    emit containerChanged();
}

void MacStoreLoader::setError(std::optional<QString> error)
{
    if (m_error == error)
        return;
    m_error = std::move(error);
    emit errorChanged();
}
