#pragma once

#include "core/settings.h"
#include "domain/image.h"
#include "domain/product.h"
#include "store/database.h"
#include "store/keywordindex.h"
#include "store/productrepository.h"

#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace tavlo {

/**
 * The shop's products: pages, search, look-ups and changes. A change that
 * touches several tables (a product and its picture, the shop's inventory
 * version) is one transaction.
 */
class InventoryService
{
public:
    InventoryService(Database &db, const Settings &settings);

    /**
     * The products at positions offset .. offset+limit-1, newest first.
     * Positions are numbers, which costs a walk over every earlier product;
     * so the service remembers, per shop and position, the key of the product
     * just before it, together with the shop's inventory version. While that
     * version is unchanged (no product added or removed, by this instance or
     * another), the page is read from that key on: the next page while
     * scrolling, or the same page again, costs as little as the first. The
     * version is read in the same statement as the products, so both come
     * from one snapshot.
     */
    [[nodiscard]] std::vector<Product> page(const std::string &shopId, std::int64_t offset,
                                            std::int64_t limit);
    [[nodiscard]] std::vector<Product> search(const std::string &shopId, const std::string &keyword,
                                              std::int64_t limit);
    /**
     * search(), each product handed to fn as it is read (an answer written
     * straight from the rows, no records in between).
     */
    void search(const std::string &shopId, const std::string &keyword, std::int64_t limit,
                const ProductSink &fn);
    /**
     * Whether lists go through keptAnswer() (SQLite, whose connections keep
     * them unless Settings::answerCacheEntries is 0).
     */
    [[nodiscard]] bool keepsAnswers() const { return m_db.dialect() == Dialect::Sqlite; }
    /**
     * search() on a connection the caller holds (in the read it has open
     * there); with texts, what the keyword index answers goes there as JSON
     * text (see ProductRepository::search).
     */
    void search(Connection &c, const std::string &shopId, const std::string &keyword,
                std::int64_t limit, const ProductSink &fn, const ProductTextSink *texts = nullptr);
    /**
     * The first page (page(0, limit)), each product handed to fn as it is
     * read, on a connection the caller holds; remembers where the next page
     * starts. With texts (SQLite), the products go there as JSON text, from
     * what the keyword index kept.
     */
    void firstPage(Connection &c, const std::string &shopId, std::int64_t limit,
                   const ProductSink &fn, const ProductTextSink *texts = nullptr);
    /**
     * PostgreSQL keyword searches through the in-memory keyword index: the
     * read a login check is to carry for it (Call::readSignedIn), with what
     * the row it reads goes into; nothing when the index does not serve
     * this search (SQLite, products' texts not kept).
     */
    struct FollowingSearch
    {
        ShopRead read;
        KeywordIndex::Followed followed;
    };
    [[nodiscard]] std::optional<FollowingSearch> followingSearch(const std::string &keyword) const;
    /**
     * The search as texts, the index brought up to the snapshot the login
     * check read; false when the index could not answer (then nothing went
     * to texts, and search() is to answer).
     */
    bool searchFollowing(const std::string &shopId, const FollowingSearch &search,
                         std::int64_t limit, const ProductTextSink &texts);
    [[nodiscard]] std::optional<Product> find(const std::string &shopId, const std::string &id);
    /** Every product of the shop, newest first, one at a time; fn returns false to stop. */
    void forEach(const std::string &shopId, const std::function<bool(const Product &)> &fn);
    [[nodiscard]] std::optional<Product> findByBarcode(const std::string &shopId,
                                                       const std::string &code);
    [[nodiscard]] std::vector<Product> expiring(const std::string &shopId,
                                                const std::string &untilDate, std::int64_t limit);

    // find(), findByBarcode() and the first page() as reads that can carry
    // the login check in their statement (Call::readSignedIn), and their
    // results from its rows (the read's cells from `first` on).
    [[nodiscard]] static ShopRead findRead(const std::string &id);
    [[nodiscard]] static ShopRead barcodeRead(const std::string &code);
    [[nodiscard]] static ShopRead firstPageRead(std::int64_t limit);
    [[nodiscard]] static std::optional<Product> productOf(const std::vector<Row> &rows,
                                                          std::size_t first);
    /**
     * The product of a firstPageRead's row, read where its cells are and
     * counted into `read`; nothing for the one row of an empty shop.
     */
    [[nodiscard]] static std::optional<ProductView>
    firstPageRowOf(const Cells &cells, std::size_t first, ProductRepository::PageRead &read);
    /** After the first page was read: remembers where the next page starts, as page() does. */
    void rememberFirstPage(const std::string &shopId, std::int64_t limit,
                           const ProductRepository::PageRead &read);

    Product create(const std::string &shopId, const ProductFields &fields);
    /** Inserts many products in one transaction (seeding and benchmarks). */
    void createMany(const std::string &shopId, const std::vector<ProductFields> &all);
    [[nodiscard]] std::optional<Product> update(const std::string &shopId, const std::string &id,
                                                const ProductFields &fields);
    /** Deletes the product and its picture; false when there is no such product. */
    bool remove(const std::string &shopId, const std::string &id);
    /**
     * Stores a picture for the product, replacing its earlier one, and points
     * the product at pathPrefix + the picture's new id. Nothing when there is
     * no such product.
     */
    [[nodiscard]] std::optional<Product> setImage(const std::string &shopId,
                                                  const std::string &productId,
                                                  const StoredImage &image,
                                                  const std::string &pathPrefix);
    [[nodiscard]] std::optional<StoredImage> image(const std::string &imageId);

private:
    struct PageCursor
    {
        std::int64_t version;
        std::int64_t createdAt;
        std::string id;
    };
    static constexpr std::size_t kMaxCursors = 50000;

    void remember(const std::string &shopId, std::int64_t position, std::int64_t version,
                  const Product &before);
    [[nodiscard]] std::optional<PageCursor> cursor(const std::string &shopId,
                                                   std::int64_t position);

    Database &m_db;
    const Settings &m_settings;
    std::mutex m_cursorMutex;
    std::map<std::pair<std::string, std::int64_t>, PageCursor> m_cursors;
    /** Keywords in memory (see KeywordIndex). */
    KeywordIndex m_keywords;

    /** texts, when the keyword index keeps products' texts; else null (views only). */
    const ProductTextSink *keptTexts(const ProductTextSink *texts) const
    {
        return m_keywords.keepsTexts() ? texts : nullptr;
    }
};

} // namespace tavlo
