#pragma once

#include <QString>

// A system library opened when a feature first needs it rather than when the program starts. Linked
// in the ordinary way, a library and everything it depends on (curl's TLS and Kerberos stack,
// libsecret's GLib object system, the speech decoder's linear algebra) is mapped and relocated before
// the window can draw its first frame, and stays resident for the whole run even when the feature is
// never used. The library is never closed again: callers keep function pointers into it.
class SharedLibrary {
public:
    // Opens `soname` (for example "libcurl.so.4"); a library that cannot be opened is remembered as
    // such with the loader's reason, never thrown.
    explicit SharedLibrary(const char* soname);
    SharedLibrary(const SharedLibrary&) = delete;
    SharedLibrary& operator=(const SharedLibrary&) = delete;

    bool isLoaded() const { return m_handle != nullptr && m_missing.isEmpty(); }
    // The loader's reason, or the names of the functions it lacks; empty once everything resolved.
    QString error() const;

    // Resolves `name` into `function`. A missing function leaves it null and the library unusable.
    template <typename Function> void resolve(Function*& function, const char* name)
    {
        function = reinterpret_cast<Function*>(symbol(name));
    }

private:
    void* symbol(const char* name);

    QString m_soname;
    void* m_handle = nullptr;
    QString m_openError;
    QString m_missing;
};
