#pragma once

#include "platform/store/Context.h"
#include "platform/store/Record.h"

#include <QPointer>
#include <utility>

namespace store {

// Keeps a record of a context in memory across Context::trim(), so the pointer stays valid and
// stays the one object for its stored record. Anything that keeps a record past the current
// event-loop turn without watching it holds it here. Holding a record that belongs to no context
// does nothing; a handle that outlives its context lets go of nothing.
template <typename T> class Held {
public:
    Held() = default;
    Held(T* record) { take(record); }
    Held(const Held& other) { take(other.m_record); }
    Held(Held&& other) noexcept
        : m_record(std::exchange(other.m_record, nullptr)), m_context(std::move(other.m_context))
    {
    }
    Held& operator=(const Held& other)
    {
        if (this != &other) {
            T* record = other.m_record;
            let();
            take(record);
        }
        return *this;
    }
    Held& operator=(Held&& other) noexcept
    {
        if (this != &other) {
            let();
            m_record = std::exchange(other.m_record, nullptr);
            m_context = std::move(other.m_context);
        }
        return *this;
    }
    ~Held() { let(); }

    T* get() const { return m_record; }
    T* operator->() const { return m_record; }
    T& operator*() const { return *m_record; }
    operator T*() const { return m_record; }

private:
    void take(T* record)
    {
        m_record = record;
        if (record && record->context()) {
            m_context = record->context();
            ++static_cast<Record*>(record)->m_holds;
        }
    }
    void let()
    {
        if (m_record && m_context)
            --static_cast<Record*>(m_record)->m_holds;
        m_record = nullptr;
        m_context.clear();
    }

    T* m_record = nullptr;
    QPointer<Context> m_context;
};

} // namespace store
