#pragma once

#include "store/database.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tavlo {

/**
 * Keywords looked up in memory: per shop, the case-folded name and barcode
 * of every product and, for each trigram, the products holding it (their
 * seq numbers, ascending). A search walks the shortest list newest first,
 * intersected with the second shortest, and checks each candidate's folded
 * texts for the whole keyword: the answer is exactly the products whose
 * name or barcode holds it. A keyword of one or two characters (PostgreSQL;
 * SQLite has its short-keyword table) merges the lists of every trigram
 * that begins with it; the last two characters of a text and its last one
 * begin trigrams of their own, padded.
 *
 * Coherence: every insertion, deletion and change (of any column) of a
 * product leaves a row in product_changes (triggers, whichever process
 * writes), numbered in commit order. A shop's index remembers the number of
 * the last change it holds; find() reads the shop's last number in the
 * caller's read transaction and first applies every change made since, so
 * its answer is that snapshot's. A snapshot older than the index (another
 * thread brought it further meanwhile), or a shop being brought up to date
 * by another thread, gets no answer: the caller asks the database's own
 * index instead of waiting.
 *
 * On PostgreSQL transaction ids do not grow in commit order: each change
 * row names the transaction that made it, the index remembers the snapshot
 * it was read at, and the changes to apply are those that snapshot does
 * not see (see findFollowing()). Names and barcodes are lowered there by
 * the database, so the index finds what ILIKE finds.
 *
 * The index also keeps the JSON text of products it answered (keep()),
 * under the change number they were read at; bringing the index up to date
 * drops exactly the texts of the products changed since, so a kept text is
 * the product as the caller's snapshot holds it.
 */
class KeywordIndex
{
public:
    static constexpr std::size_t kDefaultMaxProducts = 250000;

    /**
     * maxProducts: the products held over all shops (100,000 take about 45 MB);
     * the least recently searched shops go first. maxTextBytes: the
     * products' JSON texts kept, all shops together (0: none); when full,
     * the shop that would go beyond drops its texts and keeps them anew.
     */
    explicit KeywordIndex(std::size_t maxProducts = kDefaultMaxProducts,
                          std::size_t maxTextBytes = 16 * 1024 * 1024);
    ~KeywordIndex();
    KeywordIndex(const KeywordIndex &) = delete;
    KeywordIndex &operator=(const KeywordIndex &) = delete;

    struct Found
    {
        /** Highest first. */
        std::vector<std::int64_t> seqs;
        /** Per seq, the product's JSON text kept for the origin asked; null when none is. */
        std::vector<std::shared_ptr<const std::string>> texts;
        /** The number of the snapshot's last change (for keep()). */
        std::int64_t version = 0;
        /** PostgreSQL: the snapshot answered (pg_snapshot text). */
        std::string snapshot;
    };

    /**
     * The seq numbers of the shop's products whose folded name or barcode
     * holds `folded` (case-folded, three or more characters), highest
     * first, at most limit, and with an origin the texts kept of them for
     * that origin. c must be in a read transaction, and the products read
     * in it afterwards.
     */
    [[nodiscard]] std::optional<Found> find(Connection &c, const std::string &shopId,
                                            std::string_view folded, std::size_t limit,
                                            const std::string *origin = nullptr);

    /**
     * The texts kept of these products (of the shop, read in c's read
     * transaction) for origin, as find() gives them; nothing when find()
     * would give nothing.
     */
    [[nodiscard]] std::optional<Found> textsOf(Connection &c, const std::string &shopId,
                                               std::vector<std::int64_t> seqs,
                                               const std::string &origin);

    /**
     * Keeps the JSON texts (written for origin) of products read in the
     * snapshot whose last change is `version` (Found::version); nothing is
     * kept when the index has moved on since.
     */
    void keep(const std::string &shopId, std::int64_t version, const std::string &origin,
              std::vector<std::pair<std::int64_t, std::string>> texts);

    /**
     * PostgreSQL: what a login check's statement reads along for a search
     * (followRead()): its own snapshot and the keyword as the database
     * lowers it.
     */
    struct Followed
    {
        std::string snapshot; // pg_current_snapshot() of the statement, as text
        std::string keyword;  // lower(keyword)
        /** Takes followRead()'s cells of the check's row (from `first` on). */
        void take(const Cells &cells, std::size_t first);
    };
    /** The read that follows a login check on PostgreSQL (ShopRead::sql). */
    [[nodiscard]] static ShopRead followRead(const std::string &keyword);
    /**
     * find() on PostgreSQL for followed's keyword: the index answers at
     * followed's snapshot or a later one (it reads the changes it lacks on
     * c, waiting for another thread doing so). Found::snapshot is the
     * snapshot answered. Texts are lowered as the database lowers them: the
     * answer is what ILIKE finds. Nothing while the shop's index is first
     * read by another thread.
     */
    [[nodiscard]] std::optional<Found> findFollowing(Connection &c, const std::string &shopId,
                                                     const Followed &followed, std::size_t limit,
                                                     const std::string *origin = nullptr);

    /**
     * Whether the index answers for keyword as the database's trigram index
     * (FTS5) would: not when it holds NUL, nor a character whose matches in
     * another case the index's folding misses (Armenian, Georgian,
     * full-width Latin, Latin Extended-B and Additional, the final sigma,
     * accented Greek capitals ...). Caseless scripts (Indian, CJK), digits
     * and punctuation are answered here.
     */
    [[nodiscard]] static bool answers(std::string_view keyword);

    /** Products held now, over all shops. */
    [[nodiscard]] std::size_t size();
    /** Whether it keeps products' texts at all. */
    [[nodiscard]] bool keepsTexts() const { return m_maxTextBytes > 0; }
    /** The bytes of the products' JSON texts kept now, over all shops. */
    [[nodiscard]] std::size_t textBytes() const;

private:
    struct Shop;

    std::shared_ptr<Shop> shop(const std::string &shopId);
    // The index brought to c's snapshot; seqsOf then gives the seqs to answer.
    std::optional<Found>
    atSnapshot(Connection &c, const std::string &shopId,
               const std::function<std::vector<std::int64_t>(const Shop &)> &seqsOf,
               const std::string *origin);
    void trim(const std::string &keep);

    std::size_t m_maxProducts;
    std::size_t m_maxTextBytes;
    std::atomic<std::size_t> m_textBytes{0};
    std::mutex m_mutex;
    std::map<std::string, std::shared_ptr<Shop>> m_shops;
    std::uint64_t m_clock = 0;
};

} // namespace tavlo
