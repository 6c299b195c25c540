#pragma once

#include "domain/product.h"
#include "store/database.h"
#include "store/keywordindex.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace tavlo {

/** Products listed newest first, with the shop's inventory version read in the same statement. */
struct ProductPage
{
    std::int64_t inventoryVersion = 0;
    std::vector<Product> items;
};

/** Where a page starts: just after this product in the newest-first order. */
struct ProductKey
{
    std::int64_t createdAt = 0;
    std::string id;
};

/** A statement's text and its values. */
struct BoundSql
{
    std::string sql;
    std::vector<Value> params;
};

/** Takes the products of a read one at a time, as views of the row's cells. */
using ProductSink = std::function<void(const ProductView &)>;

/**
 * Takes the products of a list as JSON text, each written as
 * writeProductJson() writes it with this origin (a search through the
 * in-memory index hands over texts it kept).
 */
struct ProductTextSink
{
    std::string origin;
    std::function<void(std::string_view json)> write;
};

/** The products (table products). Every query is scoped to one shop. */
class ProductRepository
{
public:
    explicit ProductRepository(Connection &c) : m_c(c) {}

    void insert(const Product &product);
    [[nodiscard]] std::optional<Product> find(const std::string &shopId, const std::string &id);
    /** The newest product with exactly this barcode. */
    [[nodiscard]] std::optional<Product> findByBarcode(const std::string &shopId,
                                                       const std::string &code);

    /** The first products, newest first. */
    [[nodiscard]] ProductPage newest(const std::string &shopId, std::int64_t limit);
    /** What a page read in place held: the inventory version, how many, the last one's key. */
    struct PageRead
    {
        std::int64_t inventoryVersion = 0;
        std::int64_t count = 0;
        ProductKey last;
    };
    /** newest(), each product handed to fn as it is read, counted into `read`. */
    void newest(const std::string &shopId, std::int64_t limit, PageRead &read,
                const ProductSink &fn);
    /**
     * newest() as texts (SQLite): the ones the keyword index kept and the
     * others written and kept; false when the index could not answer (then
     * nothing went to texts, and `read` is to be made anew).
     */
    bool newestKept(KeywordIndex &index, const std::string &shopId, std::int64_t limit,
                    PageRead &read, const ProductTextSink &texts);
    /** The products after key: a range of the index, however deep. */
    [[nodiscard]] ProductPage after(const std::string &shopId, const ProductKey &key,
                                    std::int64_t limit);
    /** The products after skip earlier ones (walks the index past them). */
    [[nodiscard]] ProductPage at(const std::string &shopId, std::int64_t skip, std::int64_t take);

    /** Products whose name or barcode contains keyword, ignoring case; newest first. */
    [[nodiscard]] std::vector<Product> search(const std::string &shopId, const std::string &keyword,
                                              std::int64_t limit);
    /**
     * search(), each product handed to fn as it is read. With an index
     * (SQLite), a keyword of three or more characters is looked up there
     * and its products read by seq in the same read transaction; the
     * database's trigram index answers when the index cannot. With texts
     * too, the products the index answers go to texts instead of fn, as
     * the texts the index kept of them or written now (and kept).
     */
    void search(const std::string &shopId, const std::string &keyword, std::int64_t limit,
                const ProductSink &fn, KeywordIndex *index = nullptr,
                const ProductTextSink *texts = nullptr);
    /**
     * A keyword search on PostgreSQL, as texts, from
     * the in-memory index brought along a login check's statement
     * (KeywordIndex::Followed): the texts the index kept and the others
     * read (checked unchanged since the snapshot answered), written and
     * kept. False when the index could not answer; nothing went to texts.
     */
    bool searchFollowing(KeywordIndex &index, const std::string &shopId,
                         const KeywordIndex::Followed &followed, std::int64_t limit,
                         const ProductTextSink &texts);
    /** Products whose expiry date is on or before untilDate (YYYY-MM-DD), soonest first. */
    [[nodiscard]] std::vector<Product> expiring(const std::string &shopId,
                                                const std::string &untilDate, std::int64_t limit);
    /**
     * Every product of the shop, newest first, handed to fn one at a time
     * (reports and exports of large inventories). fn returns false to stop.
     */
    void forEach(const std::string &shopId, const std::function<bool(const Product &)> &fn);

    /** Replaces the editable fields and counts a new version; false when there is no such product. */
    bool update(const std::string &shopId, const std::string &id, const ProductFields &fields,
                std::int64_t now);
    bool remove(const std::string &shopId, const std::string &id);
    bool setImageUrl(const std::string &shopId, const std::string &id, const std::string &url,
                     std::int64_t now);

    // find(), findByBarcode() and newest() as reads that can follow the
    // shop's login check in one statement (TokenRepository::ownerWith), and
    // their results from its rows (cells from `first` on).
    [[nodiscard]] static ShopRead findRead(const std::string &id);
    [[nodiscard]] static ShopRead barcodeRead(const std::string &code);
    [[nodiscard]] static ShopRead newestRead(std::int64_t limit);
    /** The products of find/barcode reads' rows; rows without a product are left out. */
    [[nodiscard]] static std::vector<Product> productsOf(const std::vector<Row> &rows,
                                                         std::size_t first);
    /** The page of a newestRead's rows. */
    [[nodiscard]] static ProductPage pageOf(const std::vector<Row> &rows, std::size_t first = 0);
    /**
     * The product of one row of a newestRead, read in place (cells from
     * `first` on), counted into `read`; nothing for the row of an empty shop.
     */
    [[nodiscard]] static std::optional<ProductView> pageRowOf(const Cells &cells, std::size_t first,
                                                              PageRead &read);

    /** Builds the short-keyword index of every product (the schema step that adds it). */
    void indexAllShortKeywords();

private:
    /** The product of a row's cells from `first` on (columns in SELECT-list order). */
    [[nodiscard]] static ProductView viewOf(const Cells &cells, std::size_t first = 0);

    /** The statement that reads search()'s products; nothing when none can match. */
    [[nodiscard]] std::optional<BoundSql> searchSql(const std::string &shopId,
                                                    const std::string &keyword, std::int64_t limit);
    /** search() through the in-memory index; false when it could not answer. */
    bool searchIndexed(KeywordIndex &index, const std::string &shopId, const std::string &keyword,
                       std::int64_t limit, const ProductSink &fn, const ProductTextSink *texts);
    /**
     * A keyword of one or two characters as texts, the ones the index kept
     * and the others written and kept; false when the index could not answer.
     */
    bool searchShortKept(KeywordIndex &index, const std::string &shopId, const std::string &keyword,
                         std::int64_t limit, const ProductTextSink &texts);
    /**
     * In one read transaction: the seqs readSeqs() reads, in its order, to
     * texts (writeTexts()); false when the index could not answer.
     */
    bool keptTexts(KeywordIndex &index, const std::string &shopId, const ProductTextSink &texts,
                   const std::function<void(std::vector<std::int64_t> &)> &readSeqs);
    /** fn's result, fn run in one read transaction of the connection. */
    bool inOneRead(const std::function<bool()> &fn);
    /** The shop's products of these seqs, highest first (in the caller's transaction). */
    void readBySeq(const std::string &shopId, const std::vector<std::int64_t> &seqs,
                   const std::function<void(std::int64_t seq, const ProductView &)> &fn);
    /** Hands each product of these seqs to fn; false when they cannot be used (nothing written). */
    using SeqReader =
        std::function<bool(const std::vector<std::int64_t> &seqs,
                           const std::function<void(std::int64_t seq, const ProductView &)> &fn)>;
    /**
     * found's products to texts in found's order: the index's texts, or
     * read (readBySeq() when no reader is given), written now and kept.
     * False when the reader refused; then nothing went to texts.
     */
    bool writeTexts(KeywordIndex &index, const std::string &shopId,
                    const KeywordIndex::Found &found, const ProductTextSink &texts,
                    const SeqReader &read = {});
    /** The short-keyword index entries of one product, replacing any it had. */
    void indexShortKeywords(const std::string &shopId, const std::string &id,
                            std::int64_t createdAt, const std::string &name,
                            const std::optional<std::string> &barcode, bool replace);

    Connection &m_c;
};

} // namespace tavlo
