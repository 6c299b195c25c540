/*
 * Keeps a connection's finished answers in a short vector and hands them back while the data
 * version stays the same. keptAnswer() drives it: find() first, then make() and put() on a miss,
 * with the one version read at the start. find() and put() both go through changeVersion(), so
 * entries of two versions never sit side by side.
 */
#include "store/answercache.h"

#include "store/database.h"

#include <algorithm>

namespace tavlo {

void AnswerCache::changeVersion(std::uint32_t version)
{
    if (version == m_version)
        return;
    m_entries.clear();
    m_bytes = 0;
    m_version = version;
}

const std::string *AnswerCache::find(const std::string &key, std::uint32_t version)
{
    changeVersion(version);
    auto it = std::find_if(m_entries.begin(), m_entries.end(),
                           [&key](const Entry &e) { return e.key == key; });
    if (it == m_entries.end())
        return nullptr;
    // Moves the hit to the front and those before it back by one: with A, B, C held, finding C
    // gives C, A, B.
    std::rotate(m_entries.begin(), it, it + 1);
    return &m_entries.front().text;
}

void AnswerCache::put(std::string key, std::uint32_t version, std::string text)
{
    changeVersion(version);
    const std::size_t size = key.size() + text.size();
    // One answer takes at most half the room: with the default 512 KiB, a key and text over 256
    // KiB together are not kept.
    if (m_limits.entries == 0 || size > m_limits.bytes / 2)
        return;
    auto same = std::find_if(m_entries.begin(), m_entries.end(),
                             [&key](const Entry &e) { return e.key == key; });
    if (same != m_entries.end()) {
        m_bytes -= same->key.size() + same->text.size();
        m_entries.erase(same);
    }
    while (!m_entries.empty() &&
           (m_entries.size() >= m_limits.entries || m_bytes + size > m_limits.bytes)) {
        m_bytes -= m_entries.back().key.size() + m_entries.back().text.size();
        m_entries.pop_back();
    }
    m_bytes += size;
    m_entries.insert(m_entries.begin(), Entry{std::move(key), std::move(text)});
}

std::string keptAnswer(Connection &c, const std::string &key,
                       const std::function<std::string()> &make)
{
    AnswerCache *cache = c.answerCache();
    const auto version = cache ? c.dataVersion() : std::nullopt;
    if (!version)
        return make();
    if (const std::string *kept = cache->find(key, *version))
        return *kept;
    std::string text = make();
    cache->put(key, *version, text);
    return text;
}

} // namespace tavlo
