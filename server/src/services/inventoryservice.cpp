/*
 * Manages a shop's products: paging, searching, changing and removing them, and their pictures.
 * The repositories do the database work, while this class keeps two things in memory: a keyword
 * index handed to searches, and cursors that let a later page start from a known product instead
 * of counting rows. A cursor is valid for one inventory version. Creating and removing products
 * bump that version in the same transaction as the change, which is what retires old cursors.
 */
#include "services/inventoryservice.h"

#include "core/crypto.h"
#include "store/database.h"
#include "store/imagerepository.h"
#include "store/productrepository.h"
#include "store/shoprepository.h"
#include "store/stockrepository.h"

#include <algorithm>

namespace tavlo {

// A negative setting is raised to 0 before the cast; converted to std::size_t as it stands, -1
// would become the largest possible limit.
InventoryService::InventoryService(Database &db, const Settings &settings)
    : m_db(db), m_settings(settings),
      m_keywords(KeywordIndex::kDefaultMaxProducts,
                 static_cast<std::size_t>(std::max<std::int64_t>(0, settings.keptProductTextBytes)))
{}

// Position is the number of products ahead of a page, and before is the last of those. For
// position 20 that is the twentieth product, and the page starts right after it.
void InventoryService::remember(const std::string &shopId, std::int64_t position,
                                std::int64_t version, const Product &before)
{
    std::lock_guard lock(m_cursorMutex);
    if (m_cursors.size() >= kMaxCursors)
        m_cursors.clear(); // simple bound; the entries are cheap to find again
    m_cursors[{shopId, position}] = PageCursor{version, before.createdAt, before.id};
}

std::optional<InventoryService::PageCursor> InventoryService::cursor(const std::string &shopId,
                                                                     std::int64_t position)
{
    // The cursor is returned as a copy, because another thread may clear the map as soon as the
    // lock is released.
    std::lock_guard lock(m_cursorMutex);
    if (auto it = m_cursors.find({shopId, position}); it != m_cursors.end())
        return it->second;
    return std::nullopt;
}

// Tries a remembered cursor first and falls back to counting rows. Both ways leave a cursor for
// the following page, so a reader who goes page by page counts at most rarely.
std::vector<Product> InventoryService::page(const std::string &shopId, std::int64_t offset,
                                            std::int64_t limit)
{
    return m_db.read([&](Connection &c) {
        ProductRepository products(c);
        if (offset > 0) {
            if (auto from = cursor(shopId, offset)) {
                ProductPage page = products.after(shopId, {from->createdAt, from->id}, limit);
                // The version that came with the page must equal the cursor's, or products were
                // added or removed and the position now means another place. On a mismatch or an
                // empty page the counting read below decides.
                if (!page.items.empty() && page.inventoryVersion == from->version) {
                    // A page shorter than the limit is the last one, so there is no next position
                    // worth remembering.
                    if (static_cast<std::int64_t>(page.items.size()) == limit)
                        remember(shopId, offset + limit, from->version, page.items.back());
                    // The explicit move is needed: returning a member of a local object would
                    // otherwise copy the vector.
                    return std::move(page.items);
                }
            }
        }
        // Count: one more than asked, so that the product before the page is known.
        ProductPage page = offset == 0 ? products.newest(shopId, limit)
                                       : products.at(shopId, offset - 1, limit + 1);
        // This must come before front() below, which is undefined on an empty vector.
        if (page.items.empty())
            return std::move(page.items);
        // For offset 20 and limit 10, the read asked for 11 rows from 19. The first is kept as the
        // cursor for 20 and dropped from the page; if 10 remain, the last becomes the cursor for
        // 30.
        if (offset > 0) {
            remember(shopId, offset, page.inventoryVersion, page.items.front());
            page.items.erase(page.items.begin());
        }
        if (static_cast<std::int64_t>(page.items.size()) == limit)
            remember(shopId, offset + limit, page.inventoryVersion, page.items.back());
        return std::move(page.items);
    });
}

ShopRead InventoryService::findRead(const std::string &id)
{
    return ProductRepository::findRead(id);
}

ShopRead InventoryService::barcodeRead(const std::string &code)
{
    return ProductRepository::barcodeRead(code);
}

ShopRead InventoryService::firstPageRead(std::int64_t limit)
{
    return ProductRepository::newestRead(limit);
}

std::optional<Product> InventoryService::productOf(const std::vector<Row> &rows, std::size_t first)
{
    // The argument first is the column where the product's cells begin, for rows that carry other
    // cells ahead of them.
    auto items = ProductRepository::productsOf(rows, first);
    if (items.empty())
        return std::nullopt;
    return std::move(items.front());
}

std::optional<ProductView> InventoryService::firstPageRowOf(const Cells &cells, std::size_t first,
                                                            ProductRepository::PageRead &read)
{
    return ProductRepository::pageRowOf(cells, first, read);
}

std::vector<Product> InventoryService::search(const std::string &shopId, const std::string &keyword,
                                              std::int64_t limit)
{
    return m_db.read(
        [&](Connection &c) { return ProductRepository(c).search(shopId, keyword, limit); });
}

void InventoryService::rememberFirstPage(const std::string &shopId, std::int64_t limit,
                                         const ProductRepository::PageRead &read)
{
    // A full first page leaves a cursor for the second. The product built here is a mere carrier:
    // remember() reads its creation time and id and nothing else.
    if (read.count == limit) {
        Product last;
        last.createdAt = read.last.createdAt;
        last.id = read.last.id;
        remember(shopId, limit, read.inventoryVersion, last);
    }
}

void InventoryService::search(const std::string &shopId, const std::string &keyword,
                              std::int64_t limit, const ProductSink &fn)
{
    m_db.read([&](Connection &c) { search(c, shopId, keyword, limit, fn); });
}

void InventoryService::search(Connection &c, const std::string &shopId, const std::string &keyword,
                              std::int64_t limit, const ProductSink &fn,
                              const ProductTextSink *texts)
{
    ProductRepository(c).search(shopId, keyword, limit, fn, &m_keywords, keptTexts(texts));
}

void InventoryService::firstPage(Connection &c, const std::string &shopId, std::int64_t limit,
                                 const ProductSink &fn, const ProductTextSink *texts)
{
    ProductRepository::PageRead read;
    ProductRepository products(c);
    const ProductTextSink *kept = keptTexts(texts);
    // The kept texts are tried when the caller takes texts and the database is SQLite. If
    // newestKept returns false, the products are read the ordinary way and go to fn instead.
    if (!kept || c.dialect() != Dialect::Sqlite ||
        !products.newestKept(m_keywords, shopId, limit, read, *kept)) {
        // Resets what the failed attempt may have left, so that the count and last product
        // describe the second read alone.
        read = {};
        products.newest(shopId, limit, read, fn);
    }
    rememberFirstPage(shopId, limit, read);
}

std::optional<InventoryService::FollowingSearch>
InventoryService::followingSearch(const std::string &keyword) const
{
    // PostgreSQL text cannot hold a zero byte, so a keyword with one is left to the ordinary
    // search, as are an empty keyword and an index that keeps no texts.
    if (m_db.dialect() != Dialect::Postgres || !m_keywords.keepsTexts() || keyword.empty() ||
        keyword.find('\0') != std::string::npos)
        return std::nullopt;
    return FollowingSearch{KeywordIndex::followRead(keyword), {}};
}

bool InventoryService::searchFollowing(const std::string &shopId, const FollowingSearch &search,
                                       std::int64_t limit, const ProductTextSink &texts)
{
    // Must be given a search that followingSearch returned, with its followed part filled in; the
    // conditions checked there are not checked again.
    return m_db.read([&](Connection &c) {
        return ProductRepository(c).searchFollowing(m_keywords, shopId, search.followed, limit,
                                                    texts);
    });
}

std::optional<Product> InventoryService::find(const std::string &shopId, const std::string &id)
{
    return m_db.read([&](Connection &c) { return ProductRepository(c).find(shopId, id); });
}

void InventoryService::forEach(const std::string &shopId,
                               const std::function<bool(const Product &)> &fn)
{
    m_db.stream([&](Connection &c) { ProductRepository(c).forEach(shopId, fn); });
}

std::optional<Product> InventoryService::findByBarcode(const std::string &shopId,
                                                       const std::string &code)
{
    return m_db.read(
        [&](Connection &c) { return ProductRepository(c).findByBarcode(shopId, code); });
}

std::vector<Product> InventoryService::expiring(const std::string &shopId,
                                                const std::string &untilDate, std::int64_t limit)
{
    return m_db.read(
        [&](Connection &c) { return ProductRepository(c).expiring(shopId, untilDate, limit); });
}

Product InventoryService::create(const std::string &shopId, const ProductFields &fields)
{
    Product p;
    p.createdAt = p.updatedAt = m_settings.now();
    p.id = newObjectId(p.createdAt);
    p.shopId = shopId;
    p.fields = fields;
    m_db.transaction([&](Connection &c) {
        ProductRepository(c).insert(p);
        // A new product shifts the positions of others, so the version changes together with the
        // insert. Bumped in a separate transaction, it would leave a moment in which an outdated
        // cursor still matched.
        ShopRepository(c).bumpInventoryVersion(shopId);
    });
    return p;
}

void InventoryService::createMany(const std::string &shopId, const std::vector<ProductFields> &all)
{
    m_db.transaction([&](Connection &c) {
        ProductRepository products(c);
        std::int64_t t = m_settings.now();
        // For a clock at 1000, three products get 1000, 1001 and 1002. The whole list shares one
        // transaction and one version bump.
        for (const ProductFields &f : all) {
            Product p;
            p.createdAt = p.updatedAt =
                t++; // distinct creation times keep the listing order stable
            p.id = newObjectId(p.createdAt);
            p.shopId = shopId;
            p.fields = f;
            products.insert(p);
        }
        ShopRepository(c).bumpInventoryVersion(shopId);
    });
}

std::optional<Product> InventoryService::update(const std::string &shopId, const std::string &id,
                                                const ProductFields &fields)
{
    return m_db.transaction([&](Connection &c) -> std::optional<Product> {
        ProductRepository products(c);
        // The version is not bumped here, unlike in create and remove: cursors rest on the
        // creation time and id, and neither is passed to the update.
        if (!products.update(shopId, id, fields, m_settings.now()))
            return std::nullopt;
        return products.find(shopId, id);
    });
}

bool InventoryService::remove(const std::string &shopId, const std::string &id)
{
    return m_db.transaction([&](Connection &c) {
        // The order matters: the copy for orders has to be taken while the product's row still
        // exists. For an unknown id no copy is made, and the method returns false without bumping
        // the version.
        ImageRepository(c).removeForProduct(shopId, id);
        ProductRepository products(c);
        // Orders may still name the product (a bill made before it went): they keep its copy.
        if (auto product = products.find(shopId, id))
            StockRepository(c).rememberDeleted(shopId, id, productJson(*product), m_settings.now());
        if (!products.remove(shopId, id))
            return false;
        ShopRepository(c).bumpInventoryVersion(shopId);
        return true;
    });
}

std::optional<Product> InventoryService::setImage(const std::string &shopId,
                                                  const std::string &productId,
                                                  const StoredImage &image,
                                                  const std::string &pathPrefix)
{
    const std::int64_t now = m_settings.now();
    // Each upload gets a new random id, which is also the end of its URL, so a cached old picture
    // is not shown in place of the new one.
    const std::string imageId = randomHex(12);
    return m_db.transaction([&](Connection &c) -> std::optional<Product> {
        ProductRepository products(c);
        // This doubles as the check that the shop has the product; without it, the method returns
        // before any picture is touched.
        if (!products.setImageUrl(shopId, productId, pathPrefix + imageId, now))
            return std::nullopt;
        // One picture per product: the new one replaces the old.
        ImageRepository images(c);
        // Removal goes by product, not by picture id, so it must come before the insert or it
        // would take the new picture too.
        images.removeForProduct(shopId, productId);
        images.insert(imageId, shopId, productId, image, now);
        return products.find(shopId, productId);
    });
}

std::optional<StoredImage> InventoryService::image(const std::string &imageId)
{
    return m_db.read([&](Connection &c) { return ImageRepository(c).find(imageId); });
}

} // namespace tavlo
