#include "store/keywordindex.h"

#include "core/utf8.h"

#include <algorithm>
#include <iterator>
#include <shared_mutex>
#include <unordered_map>
#include <utility>

namespace tavlo {
namespace {

using Seqs = std::vector<std::int64_t>;

// The code points of well-formed UTF-8 text (what foldedCase gives for
// stored text); a stray byte counts as one character of its own.
std::vector<std::uint32_t> codePoints(std::string_view s)
{
    std::vector<std::uint32_t> out;
    out.reserve(s.size());
    for (std::size_t i = 0; i < s.size();) {
        const auto b = static_cast<unsigned char>(s[i]);
        std::size_t n = b < 0x80           ? 1
                        : (b >> 5) == 0x6  ? 2
                        : (b >> 4) == 0xE  ? 3
                        : (b >> 3) == 0x1E ? 4
                                           : 1;
        if (i + n > s.size())
            n = 1;
        std::uint32_t cp = n == 1 ? b : b & (0xFFu >> (n + 1));
        for (std::size_t k = 1; k < n; ++k)
            cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3Fu);
        out.push_back(cp);
        i += n;
    }
    return out;
}

// Each trigram of the text as one number (three code points of 21 bits).
void addTrigrams(std::string_view text, std::vector<std::uint64_t> &keys)
{
    const auto cps = codePoints(text);
    for (std::size_t i = 0; i + 2 < cps.size(); ++i)
        keys.push_back((std::uint64_t{cps[i]} << 42) | (std::uint64_t{cps[i + 1]} << 21) |
                       cps[i + 2]);
}

// The characters (first, last; ascending) that SQLite's FTS5 trigram
// tokenizer folds together with a character foldedCase() keeps apart from
// them: cased letters beyond foldedCase()'s ranges, the accented Greek
// capitals, both sigmas (FTS5 folds the final one too). A range may span a
// few caseless or unassigned characters between them, never one that
// foldedCase() changes or gives. Left out: the letters whose only further
// match in FTS5 is a compatibility sign (k and the Kelvin sign, s and the
// long s, å and the Ångström sign, ß and ẞ, β and ϐ ...); the sign itself is in.
constexpr std::pair<std::uint32_t, std::uint32_t> kFoldedApart[] = {
    {0x00B5, 0x00B5},   // micro sign (μ)
    {0x017F, 0x01B9},   // long s, Latin Extended-B
    {0x01BC, 0x01BF},   // Latin Extended-B
    {0x01C4, 0x0292},   // Latin Extended-B, IPA
    {0x0345, 0x038F},   // Greek: ypogegrammeni, archaic letters, accented capitals
    {0x03A3, 0x03A3},   // Σ
    {0x03AA, 0x03AF},   // Ϊ Ϋ ά έ ή ί
    {0x03C2, 0x03C3},   // ς σ
    {0x03CA, 0x03FF},   // ϊ ϋ ό ύ ώ, Greek symbols and Coptic
    {0x0460, 0x0586},   // Cyrillic beyond U+045F, Armenian
    {0x10A0, 0x10CD},   // Georgian capitals
    {0x1D79, 0x1D7D},   // ᵹ ᵽ
    {0x1E00, 0x1FFC},   // Latin Extended Additional (Vietnamese), Greek Extended
    {0x2126, 0x2132},   // Ohm, Kelvin, Ångström signs, Ⅎ
    {0x214E, 0x214E},   // ⅎ
    {0x2160, 0x217F},   // Roman numerals
    {0x2183, 0x2184},   // Ↄ ↄ
    {0x24B6, 0x24E9},   // circled Latin letters
    {0x2C00, 0x2CF3},   // Glagolitic, Latin Extended-C, Coptic
    {0x2D00, 0x2D2D},   // Georgian small letters (Nuskhuri)
    {0xA640, 0xA66D},   // Cyrillic Extended-B
    {0xA680, 0xA697},   // Cyrillic Extended-B
    {0xA722, 0xA78D},   // Latin Extended-D
    {0xA790, 0xA7AA},   // Latin Extended-D
    {0xFF21, 0xFF5A},   // full-width Latin letters
    {0xFFFD, 0xFFFF},   // U+FFFD to U+FFFF
    {0x10400, 0x1044F}, // Deseret
};

void distinct(std::vector<std::uint64_t> &keys)
{
    std::sort(keys.begin(), keys.end());
    keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
}

} // namespace

struct KeywordIndex::Shop
{
    std::shared_mutex mutex;
    /** Set while one thread brings the index up to date; others then do not wait. */
    std::atomic<bool> updating{false};
    std::atomic<std::uint64_t> lastUse{0};
    std::atomic<std::size_t> products{0};
    // Under mutex:
    std::int64_t version = -1; // the number of the last change held; -1: nothing read yet
    /** seq -> folded name, NUL, folded barcode (a keyword never holds NUL). */
    std::unordered_map<std::int64_t, std::string> texts;
    std::unordered_map<std::uint64_t, Seqs> postings;

    /** A product's JSON text as a list answer writes it, for one origin of picture addresses. */
    struct Json
    {
        std::string origin;
        std::shared_ptr<const std::string> text;
    };
    // Under jsonMutex (alone: keep() does not wait for the searches):
    std::mutex jsonMutex;
    std::int64_t jsonVersion = -1; // the change number the kept texts are of
    std::unordered_map<std::int64_t, Json> json;
    std::size_t jsonBytes = 0;
    /** The bytes the texts of every shop of the index take. */
    std::atomic<std::size_t> *allJsonBytes = nullptr;

    ~Shop()
    {
        if (allJsonBytes)
            *allJsonBytes -= jsonBytes;
    }

    void putJson(std::int64_t seq, std::string origin, std::string text)
    {
        dropJson(seq);
        jsonBytes += text.size();
        *allJsonBytes += text.size();
        json[seq] = Json{std::move(origin), std::make_shared<const std::string>(std::move(text))};
    }

    void dropJson(std::int64_t seq)
    {
        auto it = json.find(seq);
        if (it == json.end())
            return;
        jsonBytes -= it->second.text->size();
        *allJsonBytes -= it->second.text->size();
        json.erase(it);
    }

    void dropAllJson()
    {
        json.clear();
        *allJsonBytes -= jsonBytes;
        jsonBytes = 0;
    }

    void clearJson(std::int64_t version)
    {
        std::lock_guard lock(jsonMutex);
        dropAllJson();
        jsonVersion = version;
    }

    static std::vector<std::uint64_t> keysOf(std::string_view text)
    {
        std::vector<std::uint64_t> keys;
        const auto nul = text.find('\0');
        addTrigrams(text.substr(0, nul), keys);
        if (nul != std::string_view::npos)
            addTrigrams(text.substr(nul + 1), keys);
        distinct(keys);
        return keys;
    }

    void remove(std::int64_t seq)
    {
        auto it = texts.find(seq);
        if (it == texts.end())
            return;
        for (std::uint64_t key : keysOf(it->second)) {
            auto list = postings.find(key);
            if (list == postings.end())
                continue;
            Seqs &seqs = list->second;
            auto at = std::lower_bound(seqs.begin(), seqs.end(), seq);
            if (at != seqs.end() && *at == seq)
                seqs.erase(at);
            if (seqs.empty())
                postings.erase(list);
        }
        texts.erase(it);
    }

    void add(std::int64_t seq, std::string_view name, std::string_view barcode)
    {
        std::string text = foldedCase(name);
        text.push_back('\0');
        text += foldedCase(barcode);
        for (std::uint64_t key : keysOf(text)) {
            Seqs &seqs = postings[key];
            if (seqs.empty() || seqs.back() < seq) {
                seqs.push_back(seq); // the usual case: a new product, or the full read in order
                continue;
            }
            auto at = std::lower_bound(seqs.begin(), seqs.end(), seq);
            if (at == seqs.end() || *at != seq)
                seqs.insert(at, seq);
        }
        texts[seq] = std::move(text);
    }

    // Brings the index to the snapshot of c's transaction, whose last change is `latest`.
    void bring(Connection &c, const std::string &shopId, std::int64_t latest)
    {
        if (version < 0) {
            texts.clear();
            postings.clear();
            c.eachInPlace("SELECT seq, name, barcode FROM products WHERE shop_id = ? ORDER BY seq",
                          {shopId}, [this](const Cells &row) {
                              add(row.integer(0), row.text(1), row.text(2));
                              return true;
                          });
            clearJson(latest);
        } else {
            // One row per product (its last change): a product changed twice
            // since is read once, as it is now.
            Seqs changed;
            c.eachInPlace(
                "SELECT c.product_seq, p.seq, p.name, p.barcode FROM product_changes AS c "
                "LEFT JOIN products AS p ON p.seq = c.product_seq AND p.shop_id = c.shop_id "
                "WHERE c.shop_id = ? AND c.id > ? ORDER BY c.id",
                {shopId, version}, [this, &changed](const Cells &row) {
                    const std::int64_t seq = row.integer(0);
                    changed.push_back(seq);
                    remove(seq);
                    if (!row.isNull(1))
                        add(seq, row.text(2), row.text(3));
                    return true;
                });
            std::lock_guard lock(jsonMutex);
            if (jsonVersion != version)
                dropAllJson();
            for (std::int64_t seq : changed)
                dropJson(seq);
            jsonVersion = latest;
        }
        version = latest;
        products = texts.size();
    }

    // The kept texts of seqs for origin (null where there is none), when they are of `latest`.
    std::vector<std::shared_ptr<const std::string>>
    jsonOf(const Seqs &seqs, const std::string &origin, std::int64_t latest)
    {
        std::vector<std::shared_ptr<const std::string>> out(seqs.size());
        std::lock_guard lock(jsonMutex);
        if (jsonVersion != latest)
            return out;
        for (std::size_t i = 0; i < seqs.size(); ++i)
            if (auto it = json.find(seqs[i]); it != json.end() && it->second.origin == origin)
                out[i] = it->second.text;
        return out;
    }

    Seqs search(std::string_view folded, std::size_t limit) const
    {
        std::vector<std::uint64_t> keys;
        addTrigrams(folded, keys);
        distinct(keys);
        std::vector<const Seqs *> lists;
        for (std::uint64_t key : keys) {
            auto it = postings.find(key);
            if (it == postings.end())
                return {};
            lists.push_back(&it->second);
        }
        if (lists.empty())
            return {};
        std::sort(lists.begin(), lists.end(),
                  [](const Seqs *a, const Seqs *b) { return a->size() < b->size(); });
        // The shortest list newest first; a candidate must be in the second
        // shortest too (found by a walk alongside it, or by halving when it
        // is much longer), then hold the whole keyword.
        const Seqs &first = *lists[0];
        const Seqs *second = lists.size() > 1 ? lists[1] : nullptr;
        const bool halve = second && second->size() > 8 * first.size();
        std::size_t end =
            second ? second->size() : 0; // second[0, end) are below the candidates seen
        Seqs out;
        for (std::size_t i = first.size(); i-- > 0 && out.size() < limit;) {
            const std::int64_t seq = first[i];
            if (second) {
                if (halve) {
                    auto at = std::lower_bound(
                        second->begin(), second->begin() + static_cast<std::ptrdiff_t>(end), seq);
                    const bool found =
                        at != second->begin() + static_cast<std::ptrdiff_t>(end) && *at == seq;
                    end = static_cast<std::size_t>(at - second->begin());
                    if (!found)
                        continue;
                } else {
                    while (end > 0 && (*second)[end - 1] > seq)
                        --end;
                    if (end == 0 || (*second)[end - 1] != seq)
                        continue;
                    --end;
                }
            }
            auto text = texts.find(seq);
            if (text != texts.end() && text->second.find(folded) != std::string::npos)
                out.push_back(seq);
        }
        return out;
    }
};

KeywordIndex::KeywordIndex(std::size_t maxProducts, std::size_t maxTextBytes)
    : m_maxProducts(maxProducts), m_maxTextBytes(maxTextBytes)
{}

KeywordIndex::~KeywordIndex() = default;

std::shared_ptr<KeywordIndex::Shop> KeywordIndex::shop(const std::string &shopId)
{
    std::lock_guard lock(m_mutex);
    auto &slot = m_shops[shopId];
    if (!slot) {
        slot = std::make_shared<Shop>();
        slot->allJsonBytes = &m_textBytes;
    }
    slot->lastUse = ++m_clock;
    return slot;
}

void KeywordIndex::trim(const std::string &keep)
{
    std::lock_guard lock(m_mutex);
    std::size_t total = 0;
    for (const auto &[id, s] : m_shops)
        total += s->products;
    while (total > m_maxProducts && m_shops.size() > 1) {
        auto oldest = m_shops.end();
        for (auto it = m_shops.begin(); it != m_shops.end(); ++it)
            if (it->first != keep &&
                (oldest == m_shops.end() || it->second->lastUse < oldest->second->lastUse))
                oldest = it;
        if (oldest == m_shops.end())
            break;
        total -= oldest->second->products;
        m_shops.erase(oldest); // a search using it still holds it
    }
}

bool KeywordIndex::answers(std::string_view keyword)
{
    if (keyword.find('\0') != std::string_view::npos)
        return false; // the texts keep a product's name and barcode apart with a NUL
    for (std::uint32_t cp : codePoints(keyword)) {
        if (cp < 0xB5)
            continue;
        auto range = std::upper_bound(std::begin(kFoldedApart), std::end(kFoldedApart), cp,
                                      [](std::uint32_t c, const auto &r) { return c < r.first; });
        if (range != std::begin(kFoldedApart) && cp <= std::prev(range)->second)
            return false;
    }
    return true;
}

std::size_t KeywordIndex::size()
{
    std::lock_guard lock(m_mutex);
    std::size_t total = 0;
    for (const auto &[id, s] : m_shops)
        total += s->products;
    return total;
}

std::optional<KeywordIndex::Found> KeywordIndex::find(Connection &c, const std::string &shopId,
                                                      std::string_view folded, std::size_t limit,
                                                      const std::string *origin)
{
    return atSnapshot(
        c, shopId, [&](const Shop &s) { return s.search(folded, limit); }, origin);
}

std::optional<KeywordIndex::Found> KeywordIndex::textsOf(Connection &c, const std::string &shopId,
                                                         std::vector<std::int64_t> seqs,
                                                         const std::string &origin)
{
    return atSnapshot(
        c, shopId, [&](const Shop &) { return std::move(seqs); }, &origin);
}

std::optional<KeywordIndex::Found>
KeywordIndex::atSnapshot(Connection &c, const std::string &shopId,
                         const std::function<std::vector<std::int64_t>(const Shop &)> &seqsOf,
                         const std::string *origin)
{
    // The shop's last change in this snapshot (changes are numbered in commit order).
    std::int64_t latest = 0;
    c.eachInPlace("SELECT id FROM product_changes WHERE shop_id = ? ORDER BY id DESC LIMIT 1",
                  {shopId}, [&latest](const Cells &row) {
                      latest = row.integer(0);
                      return false;
                  });
    const auto s = shop(shopId);
    auto answer = [&] {
        Found found;
        found.seqs = seqsOf(*s);
        if (origin)
            found.texts = s->jsonOf(found.seqs, *origin, latest);
        found.version = latest;
        return found;
    };
    if (!s->updating.load(std::memory_order_acquire)) {
        std::shared_lock lock(s->mutex);
        if (s->version == latest)
            return answer();
        if (s->version > latest)
            return std::nullopt;
    }
    if (s->updating.exchange(true, std::memory_order_acq_rel))
        return std::nullopt;
    struct Done
    {
        std::atomic<bool> &flag;
        ~Done() { flag.store(false, std::memory_order_release); }
    } done{s->updating};
    std::optional<Found> out;
    {
        std::unique_lock lock(s->mutex);
        if (s->version > latest)
            return std::nullopt;
        if (s->version < latest) {
            try {
                s->bring(c, shopId, latest);
            } catch (...) {
                s->version = -1; // read again in full next time
                s->texts.clear();
                s->postings.clear();
                s->products = 0;
                s->clearJson(-1);
                throw;
            }
        }
        out = answer();
    }
    trim(shopId);
    return out;
}

void KeywordIndex::keep(const std::string &shopId, std::int64_t version, const std::string &origin,
                        std::vector<std::pair<std::int64_t, std::string>> texts)
{
    std::shared_ptr<Shop> s;
    {
        std::lock_guard lock(m_mutex);
        auto it = m_shops.find(shopId);
        if (it == m_shops.end())
            return;
        s = it->second;
    }
    std::lock_guard lock(s->jsonMutex);
    if (s->jsonVersion != version)
        return; // brought further since: some of these may have changed
    // The bound is checked and counted apart from the other shops' keep()s:
    // two at once may pass it by a text each.
    for (auto &[seq, text] : texts) {
        s->dropJson(seq);
        if (m_textBytes + text.size() > m_maxTextBytes)
            s->dropAllJson(); // full: this shop starts again with what is asked now
        if (m_textBytes + text.size() > m_maxTextBytes)
            return; // other shops' texts fill it
        s->putJson(seq, origin, std::move(text));
    }
}

std::size_t KeywordIndex::textBytes() const
{
    return m_textBytes;
}

} // namespace tavlo
