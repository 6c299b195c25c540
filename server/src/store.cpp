/*
 * Keeps shops, login tokens, products and pictures in a SQL database, with one set of statements
 * for SQLite and PostgreSQL apart from the schema key, the search index and the keyword search.
 * migrate() has to run first, because the other queries expect its tables. Rows become structs
 * purely by column position, so the column lists, the readers and the parameter builders have to
 * change together. Adding or deleting products also raises a per-shop counter in the same
 * transaction. Paging compares that counter with the positions it remembers in a mutex-guarded
 * map, to decide whether a page can be read directly or has to be counted out.
 */
#include "store.h"

#include "crypto.h"

#include <algorithm>

namespace tavlo {
namespace {

// Schema version 1. "{SEQ}" is the dialect's auto-numbered integer key
// (stable, unlike SQLite's implicit rowid, so the search index can refer to it).
const char *const kSchema1 = R"sql(
CREATE TABLE shops (
    id TEXT PRIMARY KEY,
    email TEXT NOT NULL UNIQUE,
    password_hash TEXT NOT NULL,
    business_name TEXT,
    business_type TEXT,
    address TEXT,
    phone_number BIGINT,
    gstin TEXT,
    dl_num TEXT,
    tax_file TEXT,
    pin_hash TEXT,
    created_at BIGINT NOT NULL,
    updated_at BIGINT NOT NULL,
    version BIGINT NOT NULL DEFAULT 0
);
CREATE TABLE tokens (
    digest TEXT PRIMARY KEY,
    shop_id TEXT NOT NULL REFERENCES shops(id) ON DELETE CASCADE,
    expires_at BIGINT NOT NULL
);
CREATE INDEX tokens_expiry ON tokens(expires_at);
CREATE TABLE products (
    {SEQ},
    id TEXT NOT NULL UNIQUE,
    shop_id TEXT NOT NULL REFERENCES shops(id) ON DELETE CASCADE,
    name TEXT NOT NULL,
    barcode TEXT,
    selling_price DOUBLE PRECISION NOT NULL,
    purchase_price DOUBLE PRECISION NOT NULL,
    quantity DOUBLE PRECISION NOT NULL,
    mrp DOUBLE PRECISION,
    hsn TEXT,
    gst_rate TEXT,
    sale_cgst TEXT,
    sale_igst TEXT,
    sale_sgst TEXT,
    base_selling_price TEXT,
    purchase_cgst TEXT,
    purchase_igst TEXT,
    purchase_sgst TEXT,
    base_purchase_price TEXT,
    seller_name TEXT,
    batch_number TEXT,
    expiry_date TEXT,
    available INTEGER NOT NULL,
    gst_included INTEGER,
    unit TEXT,
    sub_products TEXT NOT NULL,
    image_url TEXT,
    created_at BIGINT NOT NULL,
    updated_at BIGINT NOT NULL,
    version BIGINT NOT NULL
);
CREATE INDEX products_page ON products(shop_id, created_at, id);
CREATE INDEX products_barcode ON products(shop_id, barcode, created_at, id);
CREATE INDEX products_expiry ON products(shop_id, expiry_date);
CREATE TABLE images (
    id TEXT PRIMARY KEY,
    shop_id TEXT NOT NULL REFERENCES shops(id) ON DELETE CASCADE,
    product_id TEXT NOT NULL,
    content_type TEXT NOT NULL,
    data BYTEA NOT NULL,
    created_at BIGINT NOT NULL
);
CREATE INDEX images_product ON images(product_id);
)sql";

// Substring search over name and barcode without reading every product.
// SQLite: an FTS5 trigram index kept in step by triggers.
const char *const kSqliteSearchIndex = R"sql(
CREATE VIRTUAL TABLE products_fts USING fts5(
    name, barcode, content='products', content_rowid='seq', tokenize='trigram');
CREATE TRIGGER products_fts_insert AFTER INSERT ON products BEGIN
    INSERT INTO products_fts(rowid, name, barcode) VALUES (new.seq, new.name, new.barcode);
END;
CREATE TRIGGER products_fts_delete AFTER DELETE ON products BEGIN
    INSERT INTO products_fts(products_fts, rowid, name, barcode) VALUES ('delete', old.seq, old.name, old.barcode);
END;
CREATE TRIGGER products_fts_update AFTER UPDATE OF name, barcode ON products BEGIN
    INSERT INTO products_fts(products_fts, rowid, name, barcode) VALUES ('delete', old.seq, old.name, old.barcode);
    INSERT INTO products_fts(rowid, name, barcode) VALUES (new.seq, new.name, new.barcode);
END;
)sql";

// PostgreSQL: trigram indexes from pg_trgm, which ILIKE uses. pg_trgm is a
// trusted extension (a database owner may create it); where it cannot be
// created the search still works, by reading the shop's products.
const char *const kPostgresSearchIndex = R"sql(
DO $$
BEGIN
    CREATE EXTENSION IF NOT EXISTS pg_trgm;
EXCEPTION WHEN OTHERS THEN
    RAISE NOTICE 'pg_trgm is not available: keyword search reads every product of a shop';
END $$;
DO $$
BEGIN
    IF EXISTS (SELECT 1 FROM pg_extension WHERE extname = 'pg_trgm') THEN
        EXECUTE 'CREATE INDEX products_name_trgm ON products USING gin (name gin_trgm_ops)';
        EXECUTE 'CREATE INDEX products_barcode_trgm ON products USING gin (barcode gin_trgm_ops)';
    END IF;
END $$;
)sql";

// Element i takes a database from version i to i + 1, and the number of elements is the target
// version. New steps therefore go at the end: an existing database has recorded the earlier ones
// as done and will not run an edited one again.
std::vector<std::string> migrations(Dialect d)
{
    std::string schema1 = kSchema1;
    // The 5 is the length of "{SEQ}". Only the first occurrence is replaced, and replace() throws
    // if the marker is gone from the schema text. The resulting seq column is what the SQLite
    // full-text table uses as its content_rowid.
    schema1.replace(schema1.find("{SEQ}"), 5,
                    d == Dialect::Sqlite ? "seq INTEGER PRIMARY KEY" : "seq BIGSERIAL PRIMARY KEY");
    return {
        schema1 + (d == Dialect::Sqlite ? kSqliteSearchIndex : kPostgresSearchIndex),
        // 2: a counter of product insertions and deletions per shop, which
        // tells whether a remembered page position is still exact.
        "ALTER TABLE shops ADD COLUMN inventory_version BIGINT NOT NULL DEFAULT 0",
    };
}

// productFromRow() reads these 29 columns by index, 0 for id up to 28 for version, so a new column
// shifts each index after it. The separator has to stay exactly comma and space, since
// searchProducts() splits the list on it.
constexpr const char *kProductColumns =
    "id, shop_id, name, barcode, selling_price, purchase_price, quantity, mrp, hsn, "
    "gst_rate, sale_cgst, sale_igst, sale_sgst, base_selling_price, purchase_cgst, purchase_igst, "
    "purchase_sgst, "
    "base_purchase_price, seller_name, batch_number, expiry_date, available, gst_included, unit, "
    "sub_products, "
    "image_url, created_at, updated_at, version";

// Serves both the SELECTs read by shopFromRow() and the INSERT in createShop(). version has to
// stay last, because that INSERT writes it as a literal 0 after thirteen placeholders.
constexpr const char *kShopColumns = "id, email, password_hash, business_name, business_type, "
                                     "address, phone_number, gstin, dl_num, tax_file, "
                                     "pin_hash, created_at, updated_at, version";

// An absent optional becomes a default Value, which is stored as NULL. setPinHash() depends on
// this: its "pin_hash IS NULL" test recognises a PIN cleared through here.
Value opt(const std::optional<std::string> &s)
{
    return s ? Value(*s) : Value();
}

Value opt(const std::optional<double> &d)
{
    return d ? Value(*d) : Value();
}

// Reads the product columns of kProductColumns, starting at column base.
Product productFromRow(const Row &row, std::size_t base = 0)
{
    // Copying the tail of the row lets the indexes below count from 0 whatever comes first.
    // productsPage() passes base 1, because its column 0 holds the inventory version; base may not
    // exceed the number of cells.
    Row r;
    r.cells.assign(row.cells.begin() + static_cast<long>(base), row.cells.end());
    Product p;
    p.id = r.text(0);
    p.shopId = r.text(1);
    ProductFields &f = p.fields;
    f.name = r.text(2);
    f.barCode = r.optText(3);
    f.sellingPrice = r.real(4);
    f.purchasePrice = r.real(5);
    f.quantity = r.real(6);
    f.mrp = r.optReal(7);
    f.hsn = r.optText(8);
    // Fills columns 9 to 17, gst_rate to base_purchase_price. This works only while kGstKeys has
    // nine entries in the same order as those columns, since seller_name is read from the fixed
    // index 18.
    for (std::size_t i = 0; i < kGstKeys.size(); ++i)
        f.gst[i] = r.optText(9 + i);
    f.sellerName = r.optText(18);
    f.batchNumber = r.optText(19);
    f.expiryDate = r.optText(20);
    f.available = r.boolean(21);
    // Three states are kept apart: NULL leaves gstIncluded unset, which differs from a stored 0
    // meaning false.
    if (!r.isNull(22))
        f.gstIncluded = r.boolean(22);
    f.unit = r.optText(23);
    f.subProducts = r.text(24);
    p.imageUrl = r.optText(25);
    p.createdAt = r.integer(26);
    p.updatedAt = r.integer(27);
    p.version = r.integer(28);
    return p;
}

// Keeps the order of the rows, so the ORDER BY of the query is also the order of the result.
std::vector<Product> products(std::vector<Row> rows, std::size_t base = 0)
{
    std::vector<Product> out;
    out.reserve(rows.size());
    for (const Row &r : rows)
        out.push_back(productFromRow(r, base));
    return out;
}

// The editable columns in the order of fieldValues().
constexpr const char *kFieldColumns[] = {
    "name",          "barcode",       "selling_price", "purchase_price",
    "quantity",      "mrp",           "hsn",           "gst_rate",
    "sale_cgst",     "sale_igst",     "sale_sgst",     "base_selling_price",
    "purchase_cgst", "purchase_igst", "purchase_sgst", "base_purchase_price",
    "seller_name",   "batch_number",  "expiry_date",   "available",
    "gst_included",  "unit",          "sub_products",
};

// Yields 23 values, seven here, nine from the gst array and seven after it, matching kFieldColumns
// one to one. Both the INSERT and the UPDATE bind by position, so a swap of two columns of like
// type would store wrong data without any error.
std::vector<Value> fieldValues(const ProductFields &f)
{
    std::vector<Value> v{f.name,     opt(f.barCode), f.sellingPrice, f.purchasePrice,
                         f.quantity, opt(f.mrp),     opt(f.hsn)};
    for (const auto &g : f.gst)
        v.push_back(opt(g));
    v.push_back(opt(f.sellerName));
    v.push_back(opt(f.batchNumber));
    v.push_back(opt(f.expiryDate));
    // The flag columns are INTEGER in both dialects, so booleans are written as a 64-bit 1 or 0.
    v.push_back(static_cast<std::int64_t>(f.available ? 1 : 0));
    v.push_back(f.gstIncluded ? Value(static_cast<std::int64_t>(*f.gstIncluded ? 1 : 0)) : Value());
    v.push_back(opt(f.unit));
    v.push_back(f.subProducts);
    return v;
}

// The statement takes 27 parameters: id, shop_id, the 23 editable fields, created_at and
// updated_at. version starts at a literal 0, and image_url is left out, so a new product has no
// picture until setProductImage() sets one.
std::string insertProductSql()
{
    std::string cols = "id, shop_id";
    std::string marks = "?, ?";
    for (const char *c : kFieldColumns) {
        cols += ", ";
        cols += c;
        marks += ", ?";
    }
    return "INSERT INTO products (" + cols + ", created_at, updated_at, version) VALUES (" + marks +
           ", ?, ?, 0)";
}

// The indexes follow kShopColumns, from 0 for id to 13 for version.
Shop shopFromRow(const Row &r)
{
    Shop s;
    s.id = r.text(0);
    s.email = r.text(1);
    s.passwordHash = r.text(2);
    s.businessName = r.optText(3);
    s.businessType = r.optText(4);
    s.address = r.optText(5);
    if (!r.isNull(6))
        s.phoneNumber = r.integer(6);
    s.gstin = r.optText(7);
    s.dlNum = r.optText(8);
    s.taxFile = r.optText(9);
    s.pinHash = r.optText(10);
    s.createdAt = r.integer(11);
    s.updatedAt = r.integer(12);
    s.version = r.integer(13);
    return s;
}

// Escapes LIKE wild cards so that a keyword matches literally.
std::string likePattern(const std::string &keyword)
{
    // The keyword 5%_a becomes %5\%\_a%. The backslash is escaped too, otherwise one typed by the
    // user would change the meaning of the character after it. The pattern is correct only in a
    // query that declares ESCAPE '\'.
    std::string out = "%";
    for (char c : keyword) {
        if (c == '%' || c == '_' || c == '\\')
            out += '\\';
        out += c;
    }
    out += '%';
    return out;
}

} // namespace

// Takes over the database but runs no SQL; the schema is untouched until migrate() is called.
Store::Store(std::unique_ptr<Database> db) : m_db(std::move(db)) {}

// Has to run in the transaction that inserts or deletes the products. If the two were committed
// apart, a page could be read with the new products but the old counter, and a stale cursor would
// pass as exact. Edits need no bump, because they change neither created_at nor id and so move no
// product.
void Store::bumpInventoryVersion(Connection &c, const std::string &shopId)
{
    c.exec("UPDATE shops SET inventory_version = inventory_version + 1 WHERE id = ?", {shopId});
}

// Reads the recorded version and applies the missing steps in one transaction. With two steps, an
// empty database runs both and records 1 and 2, one at version 1 runs only the ALTER TABLE, and
// one at version 2 or above runs nothing.
void Store::migrate()
{
    auto lease = m_db->acquire();
    lease->script("CREATE TABLE IF NOT EXISTS schema_version (version INTEGER NOT NULL)");
    const auto steps = migrations(m_db->dialect());
    const int target = static_cast<int>(steps.size());
    lease->begin();
    try {
        // Several instances may start together on one PostgreSQL database:
        // the first one migrates, the others wait and then find nothing to do.
        if (m_db->dialect() == Dialect::Postgres)
            lease->query("SELECT pg_advisory_xact_lock(7245001)");
        // Read only after the lock is held, so that an instance that had to wait sees the versions
        // the first one committed. The lock belongs to the transaction and ends with its commit or
        // rollback.
        auto rows = lease->query("SELECT COALESCE(MAX(version), 0) FROM schema_version");
        int current = rows.empty() ? 0 : static_cast<int>(rows[0].integer(0));
        for (int v = current; v < target; ++v) {
            lease->script(steps[static_cast<std::size_t>(v)]);
            // The version row is written in the same transaction as its step, so a schema change
            // and its record appear together or not at all.
            lease->exec("INSERT INTO schema_version (version) VALUES (?)",
                        {static_cast<std::int64_t>(v + 1)});
        }
        lease->commit();
    } catch (...) {
        // Both databases can roll back table definitions, so a failing step also undoes the
        // earlier steps of this run, and the next start begins again from the old version.
        lease->rollback();
        throw;
    }
}

// Each applied step leaves its own row, hence MAX. An empty table gives 0, but the table itself
// has to exist, which migrate() ensures.
int Store::schemaVersion()
{
    auto lease = m_db->acquire();
    auto rows = lease->query("SELECT COALESCE(MAX(version), 0) FROM schema_version");
    return rows.empty() ? 0 : static_cast<int>(rows[0].integer(0));
}

Shop Store::createShop(Shop shop)
{
    // The id is made from createdAt, so the caller has to set that first. An id already in the
    // struct is overwritten.
    shop.id = newObjectId(shop.createdAt);
    try {
        auto lease = m_db->acquire();
        lease->exec(std::string("INSERT INTO shops (") + kShopColumns +
                        ") VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, 0)",
                    {shop.id, shop.email, shop.passwordHash, opt(shop.businessName),
                     opt(shop.businessType), opt(shop.address),
                     shop.phoneNumber ? Value(*shop.phoneNumber) : Value(), opt(shop.gstin),
                     opt(shop.dlNum), opt(shop.taxFile), opt(shop.pinHash), shop.createdAt,
                     shop.updatedAt});
    } catch (const ConstraintError &) {
        // The UNIQUE constraint on email decides instead of an earlier lookup, so of two sign-ups
        // arriving together with one address only one can succeed.
        throw DuplicateShop("A shop with this e-mail address exists already");
    }
    return shop;
}

// The address is compared as given, with no trimming or change of case here, so callers need to
// pass it in the same form as at sign-up.
std::optional<Shop> Store::shopByEmail(const std::string &email)
{
    auto lease = m_db->acquire();
    auto rows = lease->query(std::string("SELECT ") + kShopColumns + " FROM shops WHERE email = ?",
                             {email});
    if (rows.empty())
        return std::nullopt;
    return shopFromRow(rows[0]);
}

std::optional<Shop> Store::shopById(const std::string &id)
{
    auto lease = m_db->acquire();
    auto rows =
        lease->query(std::string("SELECT ") + kShopColumns + " FROM shops WHERE id = ?", {id});
    if (rows.empty())
        return std::nullopt;
    return shopFromRow(rows[0]);
}

// An unknown shop changes no row and is not reported. Tokens issued earlier keep working;
// removeTokensExcept() is the call that ends them.
void Store::setPasswordHash(const std::string &shopId, const std::string &hash, std::int64_t now)
{
    auto lease = m_db->acquire();
    lease->exec(
        "UPDATE shops SET password_hash = ?, updated_at = ?, version = version + 1 WHERE id = ?",
        {hash, now, shopId});
}

// The test for an existing PIN is part of the UPDATE itself, so nothing can slip in between check
// and write. An unknown shop also gives false, with or without expectNoPin.
bool Store::setPinHash(const std::string &shopId, const std::optional<std::string> &hash,
                       std::int64_t now, bool expectNoPin)
{
    auto lease = m_db->acquire();
    std::string sql =
        "UPDATE shops SET pin_hash = ?, updated_at = ?, version = version + 1 WHERE id = ?";
    if (expectNoPin)
        sql += " AND pin_hash IS NULL"; // two terminals setting a first PIN at once: one wins
    return lease->exec(sql, {opt(hash), now, shopId}) > 0;
}

// digest is the primary key, so adding the same one twice fails. shopForToken() looks up by
// equality, so both calls need digests made in the same way.
void Store::addToken(const std::string &digest, const std::string &shopId, std::int64_t expiresAt)
{
    auto lease = m_db->acquire();
    lease->exec("INSERT INTO tokens (digest, shop_id, expires_at) VALUES (?, ?, ?)",
                {digest, shopId, expiresAt});
}

// The end time is exclusive: a token with expires_at 1000 is accepted at 999 and refused at 1000.
std::optional<std::string> Store::shopForToken(const std::string &digest, std::int64_t now)
{
    auto lease = m_db->acquire();
    auto rows = lease->query("SELECT shop_id FROM tokens WHERE digest = ? AND expires_at > ?",
                             {digest, now});
    if (rows.empty())
        return std::nullopt;
    return rows[0].text(0);
}

// Exact complement of the test in shopForToken(), so for the same now a token that would still be
// accepted is not deleted. Expired tokens are refused even before this runs; it only frees the
// space.
void Store::removeExpiredTokens(std::int64_t now)
{
    auto lease = m_db->acquire();
    lease->exec("DELETE FROM tokens WHERE expires_at <= ?", {now});
}

// Pages are numbered by position (page and limit), which costs a walk over
// every earlier product. So the store remembers, per shop and position, the
// key of the product just before it, together with the shop's inventory
// version. While that version is unchanged (no product added or removed),
// the page is read from that key on: the next page while scrolling, or the
// same page again, costs as little as the first. A changed version falls back
// to counting. The version is read in the same statement as the products, so
// both come from one snapshot.
void Store::shortenToken(const std::string &digest, std::int64_t expiresAt)
{
    auto lease = m_db->acquire();
    // The new time is also the condition. A token ending at 1000 moves to 600 when asked for 600,
    // while asking for 1500 matches no row and leaves it at 1000.
    lease->exec("UPDATE tokens SET expires_at = ? WHERE digest = ? AND expires_at > ?",
                {expiresAt, digest, expiresAt});
}

// If keepDigest matches none of the shop's tokens, all of them are removed.
void Store::removeTokensExcept(const std::string &shopId, const std::string &keepDigest)
{
    auto lease = m_db->acquire();
    lease->exec("DELETE FROM tokens WHERE shop_id = ? AND digest <> ?", {shopId, keepDigest});
}

// Tries the remembered key for this position first and counts from the start when there is none,
// when the inventory version has moved on, or when the quick query finds nothing. Both ways leave
// a key for the following page, so scrolling forward normally counts at most once.
std::vector<Product> Store::productsPage(const std::string &shopId, std::int64_t offset,
                                         std::int64_t limit)
{
    // This subquery has its own placeholder ahead of the one in the WHERE clause, which is why
    // shopId is bound twice below.
    const std::string version = "(SELECT inventory_version FROM shops WHERE id = ?)";
    // id breaks ties between products created at the same time. Without it their order could
    // differ between queries, and a page edge could repeat or skip one.
    const std::string order = " ORDER BY created_at DESC, id DESC";
    auto lease = m_db->acquire();
    // The key is a position and the value is the product at position - 1. After a full first page
    // of 20, the last product on it is stored under position 20. The caller must not hold
    // m_cursorMutex, since it is locked here.
    auto remember = [&](std::int64_t position, std::int64_t v, const Product &before) {
        std::lock_guard lock(m_cursorMutex);
        if (m_cursors.size() >= kMaxCursors)
            m_cursors.clear(); // simple bound; the entries are cheap to find again
        m_cursors[{shopId, position}] = PageCursor{v, before.createdAt, before.id};
    };
    if (offset > 0) {
        std::optional<PageCursor> cursor;
        {
            // The entry is copied out under the lock, so the query runs without blocking other
            // threads, and a clear() by one of them cannot pull the entry away.
            std::lock_guard lock(m_cursorMutex);
            if (auto it = m_cursors.find({shopId, offset}); it != m_cursors.end())
                cursor = it->second;
        }
        if (cursor) {
            // Continues strictly after the remembered product. With the key (100, "m"), a product
            // (100, "k") or any from time 99 qualifies, while (100, "p") belongs to an earlier
            // page. The plain created_at bound is implied by the rest, but gives the index a range
            // to start from.
            auto rows = lease->query(
                "SELECT " + version + ", " + kProductColumns +
                    " FROM products WHERE shop_id = ? AND created_at <= ? AND "
                    "(created_at < ? OR id < ?)" +
                    order + " LIMIT ?", // a range of the index
                {shopId, shopId, cursor->createdAt, cursor->createdAt, cursor->id, limit});
            // The version travels in the rows, so an empty result cannot prove the cursor is
            // current and goes on to counting.
            if (!rows.empty() && rows[0].integer(0) == cursor->version) {
                auto page = products(std::move(rows), 1);
                // Only a full page can have a product after it, so a short one leaves no key for a
                // next position.
                if (static_cast<std::int64_t>(page.size()) == limit)
                    remember(offset + limit, cursor->version, page.back());
                return page;
            }
        }
    }
    // Count: the inner query walks the index alone to skip the earlier
    // products, one more than asked so that the product before the page is known.
    std::int64_t skip = offset > 0 ? offset - 1 : 0;
    // For offset 40 and limit 20 this skips 39 and takes 21: product 39 serves as the key for
    // position 40, and products 40 to 59 are the page.
    std::int64_t take = offset > 0 ? limit + 1 : limit;
    // The ordering appears inside to choose the right ids and again outside, because IN does not
    // pass on the order of the inner query.
    auto rows = offset == 0
                    ? lease->query("SELECT " + version + ", " + kProductColumns +
                                       " FROM products WHERE shop_id = ?" + order + " LIMIT ?",
                                   {shopId, shopId, take})
                    : lease->query("SELECT " + version + ", " + kProductColumns +
                                       " FROM products WHERE id IN (SELECT id FROM products WHERE "
                                       "shop_id = ?" +
                                       order + " LIMIT ? OFFSET ?)" + order,
                                   {shopId, shopId, take, skip});
    // Either the shop has no products or it has fewer than offset, so not even the product before
    // the page exists.
    if (rows.empty())
        return {};
    std::int64_t v = rows[0].integer(0);
    auto page = products(std::move(rows), 1);
    // The first row is the extra one. It has to be remembered before it is erased, and erased
    // before the size is compared with limit. If it was the only row, the page is past the end and
    // comes back empty.
    if (offset > 0) {
        remember(offset, v, page.front());
        page.erase(page.begin());
    }
    if (static_cast<std::int64_t>(page.size()) == limit)
        remember(offset + limit, v, page.back());
    return page;
}

// Matches name or barcode within one shop. Keywords of three or more bytes on SQLite go through
// the full-text index, everything else through a LIKE pattern.
std::vector<Product> Store::searchProducts(const std::string &shopId, const std::string &keyword,
                                           std::int64_t limit)
{
    auto lease = m_db->acquire();
    const std::string order = " ORDER BY created_at DESC, id DESC LIMIT ?";
    if (m_db->dialect() == Dialect::Sqlite && keyword.size() >= 3) {
        // A trigram phrase matches the keyword as a substring, ignoring case;
        // % and _ are plain characters here. Quotes are doubled inside the phrase.
        std::string phrase = "\"";
        // The keyword 5" pipe becomes "5"" pipe". Inside the quotes, words such as OR and signs
        // such as * lose their meaning in the FTS5 query language and are matched as text.
        for (char c : keyword) {
            if (c == '"')
                phrase += '"';
            phrase += c;
        }
        phrase += '"';
        // The match index is the outer loop, read newest first (rowid is the
        // insertion number), so that a rare keyword reads only its few
        // products and a common one stops after the first few matches.
        std::string cols;
        // Puts p. before each column, because name and barcode exist in both joined tables and
        // would be ambiguous: "id, shop_id" becomes "p.id, p.shop_id". At the last name find()
        // returns npos, substr() then takes the rest, and the loop ends without a trailing comma.
        for (std::string_view rest = kProductColumns; !rest.empty();) {
            auto comma = rest.find(", ");
            cols += "p." + std::string(rest.substr(0, comma));
            if (comma == std::string_view::npos)
                break;
            cols += ", ";
            rest.remove_prefix(comma + 2);
        }
        // SQLite does not reorder the tables of a CROSS JOIN, which is what keeps the match index
        // outside. The index covers all shops, so the shop filter is applied to each joined
        // product.
        return products(lease->query(
            "SELECT " + cols +
                " FROM products_fts AS f CROSS JOIN products AS p ON p.seq = f.rowid "
                "WHERE products_fts MATCH ? AND p.shop_id = ? ORDER BY f.rowid DESC LIMIT ?",
            {phrase, shopId, limit}));
    }
    // Shorter keywords (and PostgreSQL, where ILIKE uses the trigram indexes).
    const char *like =
        m_db->dialect() == Dialect::Postgres ? "ILIKE" : "LIKE"; // SQLite's LIKE ignores case
    std::string pattern = likePattern(keyword);
    // The parentheses around the OR are essential: without them a barcode match would ignore the
    // shop_id condition. A NULL barcode matches nothing, so the name alone decides for such
    // products.
    return products(lease->query(
        std::string("SELECT ") + kProductColumns + " FROM products WHERE shop_id = ? AND (name " +
            like + " ? ESCAPE '\\' OR barcode " + like + " ? ESCAPE '\\')" + order,
        {shopId, pattern, pattern, limit}));
}

// A product of another shop gives nullopt, just like an unknown id.
std::optional<Product> Store::product(const std::string &shopId, const std::string &id)
{
    auto lease = m_db->acquire();
    auto rows = lease->query(std::string("SELECT ") + kProductColumns +
                                 " FROM products WHERE shop_id = ? AND id = ?",
                             {shopId, id});
    if (rows.empty())
        return std::nullopt;
    return productFromRow(rows[0]);
}

// Barcodes are not unique within a shop; when several products share one, the newest is returned.
std::optional<Product> Store::productByBarcode(const std::string &shopId, const std::string &code)
{
    auto lease = m_db->acquire();
    auto rows = lease->query(std::string("SELECT ") + kProductColumns +
                                 " FROM products WHERE shop_id = ? AND barcode = ? "
                                 "ORDER BY created_at DESC, id DESC LIMIT 1",
                             {shopId, code});
    if (rows.empty())
        return std::nullopt;
    return productFromRow(rows[0]);
}

// Dates are compared as text, so they need a form that sorts by time, such as year-month-day, in
// both the column and untilDate. The bound is inclusive and there is no lower one, so products
// that have already expired are listed too, the oldest date first.
std::vector<Product> Store::expiringProducts(const std::string &shopId,
                                             const std::string &untilDate, std::int64_t limit)
{
    auto lease = m_db->acquire();
    return products(lease->query(std::string("SELECT ") + kProductColumns +
                                     " FROM products WHERE shop_id = ? AND expiry_date IS NOT NULL "
                                     "AND expiry_date <= ? ORDER BY expiry_date, id LIMIT ?",
                                 {shopId, untilDate, limit}));
}

// The result is built from the arguments and not read back from the database.
Product Store::insertProduct(const std::string &shopId, const ProductFields &fields,
                             std::int64_t now)
{
    Product p;
    p.id = newObjectId(now);
    p.shopId = shopId;
    p.fields = fields;
    p.createdAt = p.updatedAt = now;
    // The order has to follow insertProductSql(): id, shop, the editable fields, then the creation
    // and update times.
    std::vector<Value> params{p.id, shopId};
    auto v = fieldValues(fields);
    params.insert(params.end(), v.begin(), v.end());
    params.push_back(now);
    params.push_back(now);
    m_db->transaction([&](Connection &c) {
        c.exec(insertProductSql(), params);
        bumpInventoryVersion(c, shopId);
    });
    return p;
}

void Store::insertProducts(const std::string &shopId, const std::vector<ProductFields> &all,
                           std::int64_t now)
{
    const std::string sql = insertProductSql();
    m_db->transaction([&](Connection &c) {
        // Three products at now = 1000 get the times 1000, 1001 and 1002, which also feed their
        // ids. Listings run newest first, so the last element of the vector appears at the top.
        std::int64_t t = now;
        for (const ProductFields &f : all) {
            std::vector<Value> params{newObjectId(t), shopId};
            auto v = fieldValues(f);
            params.insert(params.end(), v.begin(), v.end());
            params.push_back(t);
            params.push_back(t);
            c.exec(sql, params);
            ++t; // distinct creation times keep the listing order stable
        }
        // One increment covers the whole batch, because paging only checks whether the counter is
        // equal to the remembered one.
        bumpInventoryVersion(c, shopId);
    });
}

// Replaces every editable column, so an optional left empty in fields clears the stored value. The
// picture and the creation time stay as they are.
std::optional<Product> Store::updateProduct(const std::string &shopId, const std::string &id,
                                            const ProductFields &fields, std::int64_t now)
{
    std::string sql = "UPDATE products SET ";
    for (const char *c : kFieldColumns) {
        sql += c;
        sql += " = ?, ";
    }
    sql += "updated_at = ?, version = version + 1 WHERE shop_id = ? AND id = ?";
    auto params = fieldValues(fields);
    params.push_back(now);
    params.push_back(shopId);
    params.push_back(id);
    {
        // The inner block gives the connection back before product() acquires one, so this call
        // does not hold one while waiting for a second.
        auto lease = m_db->acquire();
        if (lease->exec(sql, params) == 0)
            return std::nullopt;
    }
    // Read back because the new version, the image URL and the creation time are not in fields.
    return product(shopId, id);
}

bool Store::deleteProduct(const std::string &shopId, const std::string &id)
{
    return m_db->transaction([&](Connection &c) {
        // product_id has no foreign key, so deleting the product would leave its picture behind;
        // it has to be removed explicitly.
        c.exec("DELETE FROM images WHERE shop_id = ? AND product_id = ?", {shopId, id});
        // With no such product nothing leaves the list, so the counter stays and remembered pages
        // remain usable.
        if (c.exec("DELETE FROM products WHERE shop_id = ? AND id = ?", {shopId, id}) == 0)
            return false;
        bumpInventoryVersion(c, shopId);
        return true;
    });
}

bool Store::setProductImage(const std::string &shopId, const std::string &productId,
                            const std::string &imageId, const std::string &url,
                            const StoredImage &image, std::int64_t now)
{
    return m_db->transaction([&](Connection &c) {
        // Comes first because it doubles as the check that the product belongs to this shop; on a
        // miss no picture is touched. The URL is stored as given, so the caller has to make it
        // lead to imageId.
        if (c.exec("UPDATE products SET image_url = ?, updated_at = ?, version = version + 1 "
                   "WHERE shop_id = ? AND id = ?",
                   {url, now, shopId, productId}) == 0)
            return false;
        // One picture per product: the new one replaces the old.
        c.exec("DELETE FROM images WHERE shop_id = ? AND product_id = ?", {shopId, productId});
        // Inserting after the delete also allows the product's current imageId to be used again
        // without breaking the primary key.
        c.exec("INSERT INTO images (id, shop_id, product_id, content_type, data, created_at) "
               "VALUES (?, ?, ?, ?, ?, ?)",
               {imageId, shopId, productId, image.contentType, Blob{image.bytes}, now});
        return true;
    });
}

std::optional<StoredImage> Store::image(const std::string &imageId)
{
    auto lease = m_db->acquire();
    auto rows = lease->query("SELECT content_type, data FROM images WHERE id = ?", {imageId});
    if (rows.empty())
        return std::nullopt;
    // The selected columns follow the member order of StoredImage, content type and then bytes.
    return StoredImage{rows[0].text(0), rows[0].blob(1)};
}

} // namespace tavlo
