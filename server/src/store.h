#pragma once

#include "database.h"
#include "product.h"

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace tavlo {

/** A shop account (one login). */
struct Shop
{
    std::string id;
    std::string email;
    std::string passwordHash;
    std::optional<std::string> businessName;
    std::optional<std::string> businessType;
    std::optional<std::string> address;
    std::optional<std::int64_t> phoneNumber;
    std::optional<std::string> gstin;
    std::optional<std::string> dlNum;
    std::optional<std::string> taxFile;
    std::optional<std::string> pinHash;
    std::int64_t createdAt = 0;
    std::int64_t updatedAt = 0;
    std::int64_t version = 0;
};

struct StoredImage
{
    std::string contentType;
    std::string bytes;
};

/** The e-mail address already belongs to a shop. */
class DuplicateShop : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

/**
 * All persistent state of the server. The same SQL runs on SQLite and on
 * PostgreSQL; every product query is scoped to one shop.
 */
class Store
{
public:
    explicit Store(std::unique_ptr<Database> db);

    /** Brings the schema to the newest version; safe to run from several instances. */
    void migrate();
    [[nodiscard]] int schemaVersion();
    [[nodiscard]] Database &database() { return *m_db; }

    // Shops
    Shop createShop(Shop shop); // fills id; throws DuplicateShop
    [[nodiscard]] std::optional<Shop> shopByEmail(const std::string &email);
    [[nodiscard]] std::optional<Shop> shopById(const std::string &id);
    void setPasswordHash(const std::string &shopId, const std::string &hash, std::int64_t now);
    /** Sets (or, with nullopt, clears) the PIN. Returns false when expectNoPin and a PIN exists. */
    bool setPinHash(const std::string &shopId, const std::optional<std::string> &hash,
                    std::int64_t now, bool expectNoPin = false);

    // Login tokens (stored as digests)
    void addToken(const std::string &digest, const std::string &shopId, std::int64_t expiresAt);
    [[nodiscard]] std::optional<std::string> shopForToken(const std::string &digest,
                                                          std::int64_t now);
    void removeExpiredTokens(std::int64_t now);
    /** Moves a token's expiry earlier (never later). */
    void shortenToken(const std::string &digest, std::int64_t expiresAt);
    /** Signs out every other device of the shop. */
    void removeTokensExcept(const std::string &shopId, const std::string &keepDigest);

    // Products
    [[nodiscard]] std::vector<Product> productsPage(const std::string &shopId, std::int64_t offset,
                                                    std::int64_t limit);
    [[nodiscard]] std::vector<Product>
    searchProducts(const std::string &shopId, const std::string &keyword, std::int64_t limit);
    [[nodiscard]] std::optional<Product> product(const std::string &shopId, const std::string &id);
    [[nodiscard]] std::optional<Product> productByBarcode(const std::string &shopId,
                                                          const std::string &code);
    [[nodiscard]] std::vector<Product>
    expiringProducts(const std::string &shopId, const std::string &untilDate, std::int64_t limit);
    Product insertProduct(const std::string &shopId, const ProductFields &fields, std::int64_t now);
    /** Inserts many products in one transaction (seeding and benchmarks). */
    void insertProducts(const std::string &shopId, const std::vector<ProductFields> &all,
                        std::int64_t now);
    [[nodiscard]] std::optional<Product> updateProduct(const std::string &shopId,
                                                       const std::string &id,
                                                       const ProductFields &fields,
                                                       std::int64_t now);
    bool deleteProduct(const std::string &shopId, const std::string &id);

    // Pictures
    /** Stores a picture for the product and points the product at url. False when no such product.
     */
    bool setProductImage(const std::string &shopId, const std::string &productId,
                         const std::string &imageId, const std::string &url,
                         const StoredImage &image, std::int64_t now);
    [[nodiscard]] std::optional<StoredImage> image(const std::string &imageId);

private:
    static void bumpInventoryVersion(Connection &c, const std::string &shopId);

    /** The product just before a page position, valid while the shop's inventory version holds. */
    struct PageCursor
    {
        std::int64_t version;
        std::int64_t createdAt;
        std::string id;
    };
    static constexpr std::size_t kMaxCursors = 50000;

    std::unique_ptr<Database> m_db;
    std::mutex m_cursorMutex;
    std::map<std::pair<std::string, std::int64_t>, PageCursor> m_cursors;
};

} // namespace tavlo
