#pragma once

#include <functional>
#include <memory>
#include <stdexcept>
#include <typeindex>
#include <unordered_map>

/**
 * The process-wide service registry. Entries are registered once at start
 * (lazily created singletons or ready instances) and looked up by type.
 * Tests replace entries with their own instances and reset the registry
 * between cases.
 */
class Locator
{
public:
    template <class T> void registerLazySingleton(std::function<std::shared_ptr<T>()> factory)
    {
        m_entries[typeid(T)] =
            Entry{[f = std::move(factory)]() -> std::shared_ptr<void> { return f(); }, nullptr};
    }

    template <class T> void registerInstance(std::shared_ptr<T> instance)
    {
        m_entries[typeid(T)] = Entry{nullptr, std::move(instance)};
    }

    template <class T> [[nodiscard]] bool isRegistered() const
    {
        return m_entries.contains(typeid(T));
    }

    /** The entry for T, created on first use. Asking for an unregistered type is a programming error. */
    template <class T> [[nodiscard]] T &get() { return *getShared<T>(); }

    template <class T> [[nodiscard]] std::shared_ptr<T> getShared()
    {
        auto it = m_entries.find(typeid(T));
        if (it == m_entries.end())
            throw std::logic_error(std::string("locator: not registered: ") + typeid(T).name());
        if (!it->second.instance)
            it->second.instance = it->second.factory();
        return std::static_pointer_cast<T>(it->second.instance);
    }

    template <class T> void unregister() { m_entries.erase(typeid(T)); }

    /** Drops every entry (tests). */
    void reset() { m_entries.clear(); }

private:
    struct Entry
    {
        std::function<std::shared_ptr<void>()> factory;
        std::shared_ptr<void> instance;
    };
    std::unordered_map<std::type_index, Entry> m_entries;
};

/** The one registry of the process. */
Locator &locator();
