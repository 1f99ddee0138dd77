#include "platform/library/SharedLibrary.h"

#include <dlfcn.h>

SharedLibrary::SharedLibrary(const char* soname) : m_soname(QString::fromUtf8(soname))
{
    // RTLD_LOCAL: the library's symbols serve only the calls made through this object, so they never
    // take the place of a like-named symbol another part of the program resolved at start.
    m_handle = ::dlopen(soname, RTLD_NOW | RTLD_LOCAL);
    if (!m_handle) {
        const char* reason = ::dlerror();
        m_openError = QString::fromUtf8(reason ? reason : "unknown loader error");
    }
}

void* SharedLibrary::symbol(const char* name)
{
    if (!m_handle)
        return nullptr;
    void* found = ::dlsym(m_handle, name);
    if (!found)
        m_missing += (m_missing.isEmpty() ? QString() : QStringLiteral(", ")) + QString::fromUtf8(name);
    return found;
}

QString SharedLibrary::error() const
{
    if (!m_handle)
        return m_openError;
    if (!m_missing.isEmpty())
        return QStringLiteral("%1 lacks %2").arg(m_soname, m_missing);
    return {};
}
