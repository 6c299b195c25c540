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

// Three code points of 21 bits as one number.
std::uint64_t trigram(std::uint32_t a, std::uint32_t b, std::uint32_t c)
{
    return (std::uint64_t{a} << 42) | (std::uint64_t{b} << 21) | c;
}

// After a text's last character: not a code point.
constexpr std::uint32_t kEnd = 0x1FFFFF;

// Each trigram of the code points as one number.
void addTrigrams(const std::vector<std::uint32_t> &cps, std::vector<std::uint64_t> &keys)
{
    for (std::size_t i = 0; i + 2 < cps.size(); ++i)
        keys.push_back(trigram(cps[i], cps[i + 1], cps[i + 2]));
}

void addTrigrams(std::string_view text, std::vector<std::uint64_t> &keys)
{
    addTrigrams(codePoints(text), keys);
}

// addTrigrams(), and the text's last two and last character each followed
// by kEnd: every piece of one or two characters of the text then begins a
// key (what short keywords look up).
void addKeys(std::string_view text, std::vector<std::uint64_t> &keys)
{
    const auto cps = codePoints(text);
    const std::size_t n = cps.size();
    addTrigrams(cps, keys);
    if (n >= 2)
        keys.push_back(trigram(cps[n - 2], cps[n - 1], kEnd));
    if (n >= 1)
        keys.push_back(trigram(cps[n - 1], kEnd, kEnd));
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

// A PostgreSQL snapshot as pg_snapshot's text gives it: "xmin:xmax:xip,...".
struct PgSnapshot
{
    std::uint64_t xmin = 0;
    std::uint64_t xmax = 0;
    std::vector<std::uint64_t> running; // ascending

    static std::optional<PgSnapshot> parse(std::string_view text)
    {
        PgSnapshot out;
        std::size_t at = 0;
        auto number = [&](std::uint64_t &v) {
            const std::size_t begin = at;
            v = 0;
            while (at < text.size() && text[at] >= '0' && text[at] <= '9')
                v = v * 10 + static_cast<std::uint64_t>(text[at++] - '0');
            return at > begin;
        };
        auto skip = [&](char c) {
            if (at >= text.size() || text[at] != c)
                return false;
            ++at;
            return true;
        };
        if (!number(out.xmin) || !skip(':') || !number(out.xmax) || !skip(':'))
            return std::nullopt;
        std::uint64_t x = 0;
        while (at < text.size()) {
            if (!number(x))
                return std::nullopt;
            out.running.push_back(x);
            if (at < text.size() && !skip(','))
                return std::nullopt;
        }
        std::sort(out.running.begin(), out.running.end());
        return out;
    }

    /** Whether the changes of a committed transaction are visible in it. */
    [[nodiscard]] bool sees(std::uint64_t xid) const
    {
        return xid < xmin ||
               (xid < xmax && !std::binary_search(running.begin(), running.end(), xid));
    }

    /** Whether it sees every transaction `older` sees. */
    [[nodiscard]] bool covers(const PgSnapshot &older) const
    {
        if (xmax < older.xmax)
            return false;
        // Running here but finished for `older`: this one is the older.
        return std::all_of(running.begin(), running.end(), [&older](std::uint64_t x) {
            return x >= older.xmax ||
                   std::binary_search(older.running.begin(), older.running.end(), x);
        });
    }
};

// Clears a flag when it goes.
struct Done
{
    explicit Done(std::atomic<bool> &flag) : flag(flag) {}
    Done(const Done &) = delete;
    Done &operator=(const Done &) = delete;
    ~Done() { flag.store(false, std::memory_order_release); }
    std::atomic<bool> &flag;
};

// A product changed since a snapshot (lowered name and barcode, as the database lowers them).
struct PgChange
{
    std::int64_t seq = 0;
    std::uint64_t changedBy = 0;
    bool exists = false; // false: deleted
    std::string name;
    std::string barcode;
};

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
    // PostgreSQL: the snapshot held (its text too), and the last number given to a version.
    std::optional<PgSnapshot> pgAt;
    std::string pgAtText;
    std::int64_t pgVersions = 0;
    /** seq -> folded name, NUL, folded barcode (a keyword never holds NUL). */
    std::unordered_map<std::int64_t, std::string> texts;
    /** Ordered: the keys that begin with a short keyword are one range. */
    std::map<std::uint64_t, Seqs> postings;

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

    // The kept texts, of version `from`, brought to version `to`: the
    // changed products' texts dropped (every text, when they are not of `from`).
    void moveJson(const Seqs &changed, std::int64_t from, std::int64_t to)
    {
        std::lock_guard lock(jsonMutex);
        if (jsonVersion != from)
            dropAllJson();
        for (std::int64_t seq : changed)
            dropJson(seq);
        jsonVersion = to;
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
        addKeys(text.substr(0, nul), keys);
        if (nul != std::string_view::npos)
            addKeys(text.substr(nul + 1), keys);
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
        addText(seq, std::move(text));
    }

    // name NUL barcode, already folded.
    void addText(std::int64_t seq, std::string text)
    {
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
            moveJson(changed, version, latest);
        }
        version = latest;
        products = texts.size();
    }

    // Runs bring, which brings the index up to date; when it fails the
    // index is read again in full next time.
    template <typename Bring> void bringOrForget(Bring &&bring)
    {
        try {
            bring();
        } catch (...) {
            forget();
            throw;
        }
    }

    void forget()
    {
        version = -1;
        pgAt.reset();
        pgAtText.clear();
        texts.clear();
        postings.clear();
        products = 0;
        clearJson(-1);
    }

    // PostgreSQL: the changes read at snapshot `at` that the index does not
    // hold applied; the index is then at `at`.
    void applyPg(const std::vector<PgChange> &changes, PgSnapshot at, std::string atText)
    {
        Seqs changed;
        for (const PgChange &change : changes) {
            if (pgAt->sees(change.changedBy))
                continue;
            changed.push_back(change.seq);
            remove(change.seq);
            if (change.exists) {
                std::string text = change.name;
                text.push_back('\0');
                text += change.barcode;
                addText(change.seq, std::move(text));
            }
        }
        if (!changed.empty()) {
            const std::int64_t before = version;
            version = ++pgVersions;
            moveJson(changed, before, version);
        }
        pgAt = std::move(at);
        pgAtText = std::move(atText);
        products = texts.size();
    }

    // PostgreSQL: the index brought up to the snapshot of a read on c of its own.
    void bringPg(Connection &c, const std::string &shopId)
    {
        std::optional<PgSnapshot> at;
        std::string atText;
        auto snapshotOf = [&](const Cells &row) {
            if (!at) {
                atText.assign(row.text(0));
                at = PgSnapshot::parse(atText);
                if (!at)
                    throw DatabaseError("unreadable snapshot: " + atText);
            }
        };
        if (!pgAt || version < 0) {
            texts.clear();
            postings.clear();
            c.eachInPlace("SELECT pg_current_snapshot()::text, p.seq, lower(p.name), "
                          "lower(p.barcode) FROM (SELECT 1) AS one LEFT JOIN products AS p "
                          "ON p.shop_id = ? ORDER BY p.seq",
                          {shopId}, [&](const Cells &row) {
                              snapshotOf(row);
                              if (!row.isNull(1)) {
                                  std::string text(row.text(2));
                                  text.push_back('\0');
                                  text += row.text(3);
                                  addText(row.integer(1), std::move(text));
                              }
                              return true;
                          });
            version = ++pgVersions;
            clearJson(version);
            pgAt = std::move(at);
            pgAtText = std::move(atText);
            products = texts.size();
            return;
        }
        // The changes the index's snapshot does not see (their transactions
        // are never older than its oldest running one), one row of nulls
        // when there are none. Products looked up one by one (LATERAL ...
        // LIMIT 1), never joined in bulk.
        std::vector<PgChange> changes;
        c.eachInPlace("SELECT pg_current_snapshot()::text, c.changed_by::text, c.product_seq, "
                      "p.seq, lower(p.name), lower(p.barcode) FROM (SELECT 1) AS one "
                      "LEFT JOIN product_changes AS c ON c.shop_id = ? AND c.changed_by >= "
                      "?::xid8 AND NOT pg_visible_in_snapshot(c.changed_by, ?::pg_snapshot) "
                      "LEFT JOIN LATERAL (SELECT seq, name, barcode FROM products WHERE seq = "
                      "c.product_seq AND shop_id = c.shop_id LIMIT 1) AS p ON TRUE",
                      {shopId, std::to_string(pgAt->xmin), pgAtText}, [&](const Cells &row) {
                          snapshotOf(row);
                          if (row.isNull(1))
                              return true;
                          PgChange change;
                          change.changedBy =
                              std::strtoull(std::string(row.text(1)).c_str(), nullptr, 10);
                          change.seq = row.integer(2);
                          change.exists = !row.isNull(3);
                          change.name = row.text(4);
                          change.barcode = row.text(5);
                          changes.push_back(std::move(change));
                          return true;
                      });
        if (!at->covers(*pgAt))
            throw DatabaseError("a snapshot older than the keyword index's");
        applyPg(changes, std::move(*at), std::move(atText));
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

    /** search() for any keyword, short ones too. */
    Seqs find(std::string_view folded, std::size_t limit) const
    {
        const auto cps = codePoints(folded);
        if (cps.empty() || cps.size() >= 3)
            return search(folded, limit);
        // Every key that begins with the keyword; their lists merged, newest first.
        const std::uint64_t low =
            cps.size() == 2 ? trigram(cps[0], cps[1], 0) : trigram(cps[0], 0, 0);
        const std::uint64_t high =
            cps.size() == 2 ? trigram(cps[0], cps[1], kEnd) : trigram(cps[0], kEnd, kEnd);
        using Cursor = std::pair<std::int64_t, std::pair<const Seqs *, std::size_t>>;
        std::vector<Cursor> heap;
        for (auto it = postings.lower_bound(low); it != postings.end() && it->first <= high; ++it)
            heap.push_back({it->second.back(), {&it->second, it->second.size() - 1}});
        std::make_heap(heap.begin(), heap.end());
        Seqs out;
        while (!heap.empty() && out.size() < limit) {
            std::pop_heap(heap.begin(), heap.end());
            Cursor &top = heap.back();
            if (out.empty() || out.back() != top.first)
                out.push_back(top.first);
            auto &[list, at] = top.second;
            if (at == 0) {
                heap.pop_back();
                continue;
            }
            top.first = (*list)[--at];
            std::push_heap(heap.begin(), heap.end());
        }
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
    Done done(s->updating);
    std::optional<Found> out;
    {
        std::unique_lock lock(s->mutex);
        if (s->version > latest)
            return std::nullopt;
        if (s->version < latest)
            s->bringOrForget([&] { s->bring(c, shopId, latest); });
        out = answer();
    }
    trim(shopId);
    return out;
}

void KeywordIndex::Followed::take(const Cells &cells, std::size_t first)
{
    snapshot.assign(cells.text(first));
    keyword.assign(cells.text(first + 1));
}

ShopRead KeywordIndex::followRead(const std::string &keyword)
{
    ShopRead read;
    read.sql = "SELECT pg_current_snapshot()::text, lower(?)";
    read.params = {keyword};
    return read;
}

std::optional<KeywordIndex::Found>
KeywordIndex::findFollowing(Connection &c, const std::string &shopId, const Followed &followed,
                            std::size_t limit, const std::string *origin)
{
    const auto now = PgSnapshot::parse(followed.snapshot);
    if (!now)
        return std::nullopt;
    const auto s = shop(shopId);
    auto answer = [&] {
        Found found;
        found.seqs = s->find(followed.keyword, limit);
        if (origin)
            found.texts = s->jsonOf(found.seqs, *origin, s->version);
        found.version = s->version;
        found.snapshot = s->pgAtText;
        return found;
    };
    if (!s->updating.load(std::memory_order_acquire)) {
        // Held at this snapshot or a later one (which sees all this one does).
        std::shared_lock lock(s->mutex);
        if (s->pgAt && s->version >= 0 && s->pgAt->covers(*now))
            return answer();
    }
    // Not held yet: one thread reads it in full, the others ask the database
    // meanwhile. Held: the changes since are few, read on c; others wait.
    std::optional<Done> first;
    {
        std::shared_lock lock(s->mutex);
        if (!s->pgAt || s->version < 0) {
            if (s->updating.exchange(true, std::memory_order_acq_rel))
                return std::nullopt;
            first.emplace(s->updating);
        }
    }
    std::optional<Found> out;
    {
        std::unique_lock lock(s->mutex);
        if (!s->pgAt || s->version < 0 || !s->pgAt->covers(*now))
            s->bringOrForget([&] { s->bringPg(c, shopId); });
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
