#pragma once

#include <cstddef>
#include <list>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>

namespace tavlo {

/**
 * The prepared statements of one connection, by SQL text, least recently
 * used first out. The same few statements answer nearly every request, so
 * they are parsed and planned once per connection instead of once per call.
 * Statements whose text varies (multi-row inserts) come and go at the cold
 * end. Not thread-safe: a connection serves one caller at a time.
 *
 * Handle is what the engine keeps of a prepared statement; drop is called
 * for each handle that leaves the cache. Only idle statements are in it: one
 * running is taken out and put back when done.
 */
template <typename Handle> class StatementCache
{
public:
    static constexpr std::size_t kDefaultCapacity = 128;

    explicit StatementCache(std::size_t capacity = kDefaultCapacity) : m_capacity(capacity) {}

    /**
     * Takes the statement prepared for key out of the cache while it runs, so
     * that a nested call with the same text (or an eviction) never touches
     * it; nothing when none is idle.
     */
    std::optional<Handle> take(const std::string &key)
    {
        auto it = m_index.find(key);
        if (it == m_index.end())
            return std::nullopt;
        Handle handle = std::move(it->second->second);
        m_order.erase(it->second);
        m_index.erase(it);
        return handle;
    }

    /**
     * Returns a statement after its run, as the most recently used. When one
     * for key came back first (a nested run), this one goes to drop; when the
     * cache is full, the least recently used does.
     */
    template <typename Drop> void put(const std::string &key, Handle handle, Drop &&drop)
    {
        if (m_index.count(key)) {
            drop(handle);
            return;
        }
        while (m_index.size() >= m_capacity && !m_order.empty()) {
            drop(m_order.back().second);
            m_index.erase(m_order.back().first);
            m_order.pop_back();
        }
        m_order.emplace_front(key, std::move(handle));
        m_index.emplace(key, m_order.begin());
    }

    /** Drops every statement (closing the connection, or after a reconnect). */
    template <typename Drop> void clear(Drop &&drop)
    {
        for (auto &entry : m_order)
            drop(entry.second);
        m_order.clear();
        m_index.clear();
    }

    [[nodiscard]] std::size_t size() const { return m_index.size(); }

private:
    using Entry = std::pair<std::string, Handle>;
    std::size_t m_capacity;
    std::list<Entry> m_order; // most recently used first
    std::unordered_map<std::string, typename std::list<Entry>::iterator> m_index;
};

} // namespace tavlo
