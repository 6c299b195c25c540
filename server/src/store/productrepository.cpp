/*
 * Stores products and answers the shop's reads of them: single lookups, pages newest first, and
 * keyword search. Rows become either owning Product objects or ProductViews that point into the
 * result, both laid out by one ColumnTable. Searches pick a path by keyword length and database:
 * the product_grams table for one or two characters, trigram search for longer ones, and a
 * KeywordIndex that can hand back JSON texts kept earlier. Where kept texts are used, the seqs are
 * found first, the missing texts are written from the products, and the new ones are given back to
 * the index.
 */
#include "store/productrepository.h"

#include "core/jsonwriter.h"
#include "core/utf8.h"
#include "domain/product.h"
#include "store/columns.h"
#include "store/dialect.h"
#include "store/keywordindex.h"

#include <algorithm>
#include <array>
#include <stdexcept>

namespace tavlo {
namespace {

// Order matters only within this table: selectList() and read() follow it together, while
// viewPlaces() looks columns up by name. The columns marked E come from ProductFields; image_url
// is left out of them, so update() does not clear the picture that setImageUrl() stores.
const ColumnTable<Product> &columns()
{
    // The gst entries below are written out by hand as gst[0] to gst[8], and viewPlaces() lists
    // the same nine names. A change in the number of keys has to stop the build until both lists
    // follow.
    static_assert(kGstKeys.size() == 9);
    constexpr auto E = Editable::Yes;
    // clang-format off
    static const ColumnTable<Product> table("products", {
        column<Product>("id",                  [](Product &p) -> auto & { return p.id; }),
        column<Product>("shop_id",             [](Product &p) -> auto & { return p.shopId; }),
        column<Product>("name",                [](Product &p) -> auto & { return p.fields.name; }, E),
        column<Product>("barcode",             [](Product &p) -> auto & { return p.fields.barCode; }, E),
        column<Product>("selling_price",       [](Product &p) -> auto & { return p.fields.sellingPrice; }, E),
        column<Product>("purchase_price",      [](Product &p) -> auto & { return p.fields.purchasePrice; }, E),
        column<Product>("quantity",            [](Product &p) -> auto & { return p.fields.quantity; }, E),
        column<Product>("mrp",                 [](Product &p) -> auto & { return p.fields.mrp; }, E),
        column<Product>("hsn",                 [](Product &p) -> auto & { return p.fields.hsn; }, E),
        column<Product>("gst_rate",            [](Product &p) -> auto & { return p.fields.gst[0]; }, E),
        column<Product>("sale_cgst",           [](Product &p) -> auto & { return p.fields.gst[1]; }, E),
        column<Product>("sale_igst",           [](Product &p) -> auto & { return p.fields.gst[2]; }, E),
        column<Product>("sale_sgst",           [](Product &p) -> auto & { return p.fields.gst[3]; }, E),
        column<Product>("base_selling_price",  [](Product &p) -> auto & { return p.fields.gst[4]; }, E),
        column<Product>("purchase_cgst",       [](Product &p) -> auto & { return p.fields.gst[5]; }, E),
        column<Product>("purchase_igst",       [](Product &p) -> auto & { return p.fields.gst[6]; }, E),
        column<Product>("purchase_sgst",       [](Product &p) -> auto & { return p.fields.gst[7]; }, E),
        column<Product>("base_purchase_price", [](Product &p) -> auto & { return p.fields.gst[8]; }, E),
        column<Product>("seller_name",         [](Product &p) -> auto & { return p.fields.sellerName; }, E),
        column<Product>("batch_number",        [](Product &p) -> auto & { return p.fields.batchNumber; }, E),
        column<Product>("expiry_date",         [](Product &p) -> auto & { return p.fields.expiryDate; }, E),
        column<Product>("available",           [](Product &p) -> auto & { return p.fields.available; }, E),
        column<Product>("gst_included",        [](Product &p) -> auto & { return p.fields.gstIncluded; }, E),
        column<Product>("unit",                [](Product &p) -> auto & { return p.fields.unit; }, E),
        column<Product>("sub_products",        [](Product &p) -> auto & { return p.fields.subProducts; }, E),
        column<Product>("image_url",           [](Product &p) -> auto & { return p.imageUrl; }),
        column<Product>("created_at",          [](Product &p) -> auto & { return p.createdAt; }),
        column<Product>("updated_at",          [](Product &p) -> auto & { return p.updatedAt; }),
        column<Product>("version",             [](Product &p) -> auto & { return p.version; }),
    });
    // clang-format on
    return table;
}

std::vector<Product> products(const std::vector<Row> &rows)
{
    std::vector<Product> out;
    out.reserve(rows.size());
    for (const Row &r : rows)
        out.push_back(columns().read(r));
    return out;
}

// The cells a ProductView reads, and where each is in columns()' SELECT list
// (found once by name).
// clang-format off
enum ViewCell : std::size_t {
    // cellGst stands for the first of nine consecutive cells, 9 to 17, so cellSeller is 18. The
    // last entry, cellViewCells, is not a cell but their number, 29, and sizes the arrays in
    // viewPlaces().
    cellId, cellShop, cellName, cellBarcode, cellSelling, cellPurchase, cellQuantity, cellMrp, cellHsn, cellGst,
    cellSeller = cellGst + kGstKeys.size(), cellBatch, cellExpiry, cellAvailable, cellGstIncluded, cellUnit,
    cellSubProducts, cellImage, cellCreated, cellUpdated, cellVersion, cellViewCells
};
// clang-format on

const std::array<std::size_t, cellViewCells> &viewPlaces()
{
    // The names must stand in the order of ViewCell, since the index of a name is its enum value.
    // A swap of two names would compile and silently fill the wrong members of a ProductView.
    static const auto places = [] {
        // clang-format off
        static constexpr const char *kNames[cellViewCells] = {
            "id", "shop_id", "name", "barcode", "selling_price", "purchase_price", "quantity",
            "mrp", "hsn", "gst_rate", "sale_cgst", "sale_igst", "sale_sgst", "base_selling_price",
            "purchase_cgst", "purchase_igst", "purchase_sgst", "base_purchase_price",
            "seller_name", "batch_number", "expiry_date", "available", "gst_included", "unit",
            "sub_products", "image_url", "created_at", "updated_at", "version"};
        // clang-format on
        std::array<std::size_t, cellViewCells> out{};
        for (std::size_t i = 0; i < cellViewCells; ++i) {
            // position() answers size() for a name the table lacks. Throwing here makes a renamed
            // column fail at the first view read, rather than letting viewOf() read a cell past
            // the product's own.
            out[i] = columns().position(kNames[i]);
            if (out[i] == columns().size())
                throw std::logic_error(std::string("no product column ") + kNames[i]);
        }
        return out;
    }();
    return places;
}

// The id breaks ties between products created at the same time, which makes the order total.
// after() depends on this: its condition compares the same two columns.
constexpr const char *kNewestFirst = " ORDER BY created_at DESC, id DESC";
// Carries a placeholder of its own. Statements that begin with it therefore bind the shop's id
// first, and then again for their own WHERE clause.
constexpr const char *kVersion = "(SELECT inventory_version FROM shops WHERE id = ?)";

// The seqs as a list between open and close ("[1,2]" for json_each, "{1,2}" for an array).
std::string seqList(const std::vector<std::int64_t> &seqs, char open, char close)
{
    // An empty vector gives just the two brackets. The size check in the loop asks whether a
    // number has been added yet: 3 and 7 with square brackets become [3,7].
    std::string list(1, open);
    for (std::int64_t seq : seqs) {
        if (list.size() > 1)
            list += ',';
        list += std::to_string(seq);
    }
    list += close;
    return list;
}

// Escapes LIKE wild cards so that a keyword matches literally.
std::string likePattern(const std::string &keyword)
{
    std::string out = "%";
    for (char c : keyword) {
        // The backslash is escaped along with the wild cards because searchSql() names it in its
        // ESCAPE clauses: 10% becomes %10\%%, where only the outer signs are wild.
        if (c == '%' || c == '_' || c == '\\')
            out += '\\';
        out += c;
    }
    out += '%';
    return out;
}

// The distinct one- and two-character pieces of the case-folded texts: a
// keyword of one or two characters is in a text exactly when it is one of them.
std::vector<std::string> shortGrams(const std::string &name,
                                    const std::optional<std::string> &barcode)
{
    // Each character is added alone and together with the one before it. A text folded to "tea"
    // gives t, e, te, a, ea, which after sorting are a, e, ea, t, te.
    std::vector<std::string> grams;
    auto add = [&grams](const std::string &text) {
        const std::string folded = foldedCase(text);
        std::size_t prev = std::string::npos; // start of the previous character
        for (std::size_t i = 0; i < folded.size();) {
            std::size_t next = i + 1;
            // Bytes of the form 10xxxxxx continue a UTF-8 character, so next stops at the start of
            // the following one. Cutting by bytes would put broken characters into the index, and
            // no keyword would match them.
            while (next < folded.size() &&
                   (static_cast<unsigned char>(folded[next]) & 0xC0) == 0x80)
                ++next;
            grams.push_back(folded.substr(i, next - i));
            if (prev != std::string::npos)
                grams.push_back(folded.substr(prev, next - prev));
            prev = i;
            i = next;
        }
    };
    // Name and barcode are cut separately, so no piece spans the end of one and the start of the
    // other.
    add(name);
    if (barcode)
        add(*barcode);
    // unique() removes only neighbours, hence the sort. A piece stored twice for one product, such
    // as "a" from "banana", would make the join in a short search return that product twice.
    std::sort(grams.begin(), grams.end());
    grams.erase(std::unique(grams.begin(), grams.end()), grams.end());
    return grams;
}

} // namespace

// Writes the product and then its short-keyword rows. No transaction is opened here, so the two
// steps stand or fall together only inside one of the caller's. A new product has no earlier
// pieces, hence false for replace.
void ProductRepository::insert(const Product &product)
{
    m_c.exec(columns().insertSql(), columns().insertValues(product));
    indexShortKeywords(product.shopId, product.id, product.createdAt, product.fields.name,
                       product.fields.barCode, false);
}

// createdAt is copied into each row so that a short search can sort by the product_grams table
// alone. It has to equal the product's created_at, or short searches would order products
// differently from the pages. Pass replace when the product may already have rows; without it the
// new pieces are simply added to the old.
void ProductRepository::indexShortKeywords(const std::string &shopId, const std::string &id,
                                           std::int64_t createdAt, const std::string &name,
                                           const std::optional<std::string> &barcode, bool replace)
{
    if (replace)
        m_c.exec("DELETE FROM product_grams WHERE product_id = ? AND shop_id = ?", {id, shopId});
    const auto grams = shortGrams(name, barcode);
    // Several rows a statement: one round trip for a typical product.
    constexpr std::size_t kRowsPerStatement = 200;
    // With 450 pieces the statements cover 0 to 200, 200 to 400 and 400 to 450. A product without
    // pieces runs none, so an INSERT with an empty VALUES list cannot arise.
    for (std::size_t from = 0; from < grams.size(); from += kRowsPerStatement) {
        const std::size_t to = std::min(grams.size(), from + kRowsPerStatement);
        std::string sql =
            "INSERT INTO product_grams (shop_id, gram, created_at, product_id) VALUES ";
        std::vector<Value> params;
        params.reserve(4 * (to - from));
        for (std::size_t i = from; i < to; ++i) {
            sql += i == from ? "(?, ?, ?, ?)" : ", (?, ?, ?, ?)";
            params.insert(params.end(), {shopId, grams[i], createdAt, id});
        }
        m_c.exec(sql, params);
    }
}

// Adds the pieces of every product of every shop without deleting any, so it expects product_grams
// to hold none for them yet.
void ProductRepository::indexAllShortKeywords()
{
    // Read first, then write: a PostgreSQL connection cannot write while it streams.
    const auto rows = m_c.query("SELECT shop_id, id, created_at, name, barcode FROM products");
    for (const Row &r : rows)
        indexShortKeywords(r.text(0), r.text(1), r.integer(2), r.text(3), r.optText(4), false);
}

// The text is built once because lookup() on PostgreSQL keeps a prepared statement under its exact
// text; an unchanged text finds that statement again.
std::optional<Product> ProductRepository::find(const std::string &shopId, const std::string &id)
{
    static const std::string sql =
        "SELECT " + columns().selectList() + " FROM products WHERE shop_id = ? AND id = ?";
    auto rows = m_c.lookup(sql, {shopId, id});
    if (rows.empty())
        return std::nullopt;
    return columns().read(rows[0]);
}

// Several products may carry the same barcode; the newest one is returned.
std::optional<Product> ProductRepository::findByBarcode(const std::string &shopId,
                                                        const std::string &code)
{
    static const std::string sql = "SELECT " + columns().selectList() +
                                   " FROM products WHERE shop_id = ? AND barcode = ?" +
                                   kNewestFirst + " LIMIT 1";
    auto rows = m_c.lookup(sql, {shopId, code});
    if (rows.empty())
        return std::nullopt;
    return columns().read(rows[0]);
}

// Expects the inventory version in cell first and the product's columns from first + 1 on. Each
// row repeats the version, so the first row's is enough. A page without products keeps the default
// version, as there is no product row to take it from.
ProductPage ProductRepository::pageOf(const std::vector<Row> &rows, std::size_t first)
{
    ProductPage page;
    // A joined read that found nothing still gives one row, its cells null.
    if (rows.empty() || rows[0].isNull(first + 1))
        return page;
    page.inventoryVersion = rows[0].integer(first);
    page.items.reserve(rows.size());
    for (const Row &r : rows)
        page.items.push_back(columns().read(r, first + 1));
    return page;
}

namespace {

// The products of a ShopRead without LATERAL: joined as r, on the shop's id.
const std::string &joinedColumns()
{
    static const std::string list = columns().selectList("r");
    return list;
}
// The same order as kNewestFirst, with the alias spelled out because the statement joins more than
// one table.
constexpr const char *kJoinedNewestFirst = " ORDER BY r.created_at DESC, r.id DESC";

} // namespace

// Builds the same read in two forms, a subquery and a LEFT JOIN. Both refer to an s that the
// statement around them must define as the shop. Each form has exactly one placeholder, so the one
// parameter list serves either.
ShopRead ProductRepository::findRead(const std::string &id)
{
    static const std::string sql =
        "SELECT " + columns().selectList() + " FROM products WHERE shop_id = s.id AND id = ?";
    return {
        sql, {id}, joinedColumns(), "LEFT JOIN products AS r ON r.shop_id = s.id AND r.id = ?", {}};
}

ShopRead ProductRepository::barcodeRead(const std::string &code)
{
    static const std::string sql = "SELECT " + columns().selectList() +
                                   " FROM products WHERE shop_id = s.id AND barcode = ?" +
                                   kNewestFirst + " LIMIT 1";
    // The limit is needed in the joined form as well, since a barcode shared by two products would
    // otherwise give two rows.
    static const std::string tail = kJoinedNewestFirst + std::string(" LIMIT 1");
    return {sql,
            {code},
            joinedColumns(),
            "LEFT JOIN products AS r ON r.shop_id = s.id AND r.barcode = ?",
            tail};
}

// The version comes before the product's columns in both forms, which is the layout that pageOf()
// and pageRowOf() read. There are no parameters: the shop comes from s and the limit is part of
// the text.
ShopRead ProductRepository::newestRead(std::int64_t limit)
{
    static const std::string sql = "SELECT s.inventory_version, " + columns().selectList() +
                                   " FROM products WHERE shop_id = s.id" + kNewestFirst + " LIMIT ";
    static const std::string joined = "s.inventory_version, " + joinedColumns();
    static const std::string tail = kJoinedNewestFirst + std::string(" LIMIT ");
    // The limit is written into the text (a number, never outside text):
    // with it as a parameter PostgreSQL costs its kept plan for an unknown
    // limit, finds it dearer than one planned for the value, and so plans
    // the statement anew on every call.
    const std::string count = std::to_string(limit);
    return {sql + count, {}, joined, "LEFT JOIN products AS r ON r.shop_id = s.id", tail + count};
}

// Turns one row into a view and updates read as it goes, so that after the last row read.last is
// the key from which after() continues. A row without a product leaves read untouched.
std::optional<ProductView> ProductRepository::pageRowOf(const Cells &cells, std::size_t first,
                                                        PageRead &read)
{
    // A joined read that found nothing still gives one row, its cells null.
    if (cells.isNull(first + 1))
        return std::nullopt;
    ProductView p = viewOf(cells, first + 1);
    read.inventoryVersion = cells.integer(first);
    ++read.count;
    read.last.createdAt = p.createdAt;
    // The id is copied because the view's texts point into cells, which are gone once the row has
    // been handled. The returned view must not be kept longer than that either.
    read.last.id.assign(p.id);
    return p;
}

// The counterpart of pageOf() for reads without a version: the product begins at cell first
// itself. The null row of a join without a match is skipped, which gives an empty vector.
std::vector<Product> ProductRepository::productsOf(const std::vector<Row> &rows, std::size_t first)
{
    std::vector<Product> out;
    for (const Row &r : rows)
        if (!r.isNull(first))
            out.push_back(columns().read(r, first));
    return out;
}

namespace {

/** The shop's inventory version and its newest products; the limit (never outside text) follows. */
const std::string &newestSql()
{
    static const std::string sql = std::string("SELECT ") + kVersion + ", " +
                                   columns().selectList() + " FROM products WHERE shop_id = ?" +
                                   kNewestFirst + " LIMIT ";
    return sql;
}

} // namespace

// The shop's id is bound twice, for the version and for the products.
ProductPage ProductRepository::newest(const std::string &shopId, std::int64_t limit)
{
    return pageOf(m_c.lookup(newestSql() + std::to_string(limit), {shopId, shopId}));
}

void ProductRepository::newest(const std::string &shopId, std::int64_t limit, PageRead &read,
                               const ProductSink &fn)
{
    m_c.lookupInPlace(newestSql() + std::to_string(limit), {shopId, shopId},
                      [&](const Cells &cells) {
                          // The view is handed over while its row is still held by the database
                          // library, so fn has to copy whatever it wants to keep.
                          if (auto p = pageRowOf(cells, 0, read))
                              fn(*p);
                          return true;
                      });
}

// Gives the newest page as JSON texts. read is filled while the seqs are collected, before the
// index is asked for texts, so it has been changed even when the answer is false; another attempt
// needs a fresh one. A shop without products leaves it as it was.
bool ProductRepository::newestKept(KeywordIndex &index, const std::string &shopId,
                                   std::int64_t limit, PageRead &read, const ProductTextSink &texts)
{
    // The page's seqs from the page index alone, then the texts the keyword
    // index kept of them (the others written and kept), in one snapshot.
    static const std::string sql = std::string("SELECT ") + kVersion +
                                   ", seq, created_at, id FROM products WHERE shop_id = ?" +
                                   kNewestFirst + " LIMIT ";
    return keptTexts(index, shopId, texts, [&](std::vector<std::int64_t> &seqs) {
        m_c.eachInPlace(sql + std::to_string(limit), {shopId, shopId}, [&](const Cells &cells) {
            read.inventoryVersion = cells.integer(0);
            seqs.push_back(cells.integer(1));
            ++read.count;
            read.last.createdAt = cells.integer(2);
            read.last.id.assign(cells.text(3));
            return true;
        });
    });
}

// first is where the product's columns begin in the row: 0 for a bare product, 1 after a version
// or a seq, 2 after the change count and seq of searchFollowing(). The texts are views into cells
// and end with the row.
ProductView ProductRepository::viewOf(const Cells &cells, std::size_t first)
{
    const auto &at = viewPlaces();
    auto text = [&](ViewCell c) {
        return cells.text(first + at[c]);
    };
    // Keeps a null apart from an empty text, which text() alone would not: it gives an empty view
    // for both.
    auto optText = [&](ViewCell c) -> std::optional<std::string_view> {
        if (cells.isNull(first + at[c]))
            return std::nullopt;
        return cells.text(first + at[c]);
    };
    auto real = [&](ViewCell c) {
        return cells.real(first + at[c]);
    };
    auto integer = [&](ViewCell c) {
        return cells.integer(first + at[c]);
    };
    ProductView p;
    p.id = text(cellId);
    p.shopId = text(cellShop);
    p.name = text(cellName);
    p.barCode = optText(cellBarcode);
    p.sellingPrice = real(cellSelling);
    p.purchasePrice = real(cellPurchase);
    p.quantity = real(cellQuantity);
    // real() reads a null as 0.0, so the check keeps a product without an mrp distinct from one
    // whose mrp is 0. gst_included below is guarded for the same reason.
    if (!cells.isNull(first + at[cellMrp]))
        p.mrp = real(cellMrp);
    p.hsn = optText(cellHsn);
    // Relies on the nine gst cells being consecutive in ViewCell and in the order of p.gst.
    for (std::size_t i = 0; i < kGstKeys.size(); ++i)
        p.gst[i] = optText(static_cast<ViewCell>(cellGst + i));
    p.sellerName = optText(cellSeller);
    p.batchNumber = optText(cellBatch);
    p.expiryDate = optText(cellExpiry);
    p.available = integer(cellAvailable) != 0;
    if (!cells.isNull(first + at[cellGstIncluded]))
        p.gstIncluded = integer(cellGstIncluded) != 0;
    p.unit = optText(cellUnit);
    p.subProducts = text(cellSubProducts);
    p.imageUrl = optText(cellImage);
    p.createdAt = integer(cellCreated);
    p.updatedAt = integer(cellUpdated);
    p.version = integer(cellVersion);
    return p;
}

// Continues a page after the product named by key, without counting rows. For a key of time 100
// and id "m", the product (100, "k") follows, (100, "z") does not, and (99, "z") does. The key's
// time is bound twice, once for each comparison.
ProductPage ProductRepository::after(const std::string &shopId, const ProductKey &key,
                                     std::int64_t limit)
{
    // A range of the index from the key on, whatever the key: one plan fits
    // every call (the limit in the text, see newestRead).
    static const std::string sql = std::string("SELECT ") + kVersion + ", " +
                                   columns().selectList() +
                                   " FROM products WHERE shop_id = ? AND created_at <= ? AND "
                                   "(created_at < ? OR id < ?)" +
                                   kNewestFirst + " LIMIT ";
    return pageOf(m_c.lookup(sql + std::to_string(limit),
                             {shopId, shopId, key.createdAt, key.createdAt, key.id}));
}

// Finds a page by position. IN does not keep the order of the inner query, so the outer one sorts
// again. take is bound before skip because LIMIT stands before OFFSET.
ProductPage ProductRepository::at(const std::string &shopId, std::int64_t skip, std::int64_t take)
{
    // The inner query walks the index alone to skip the earlier products.
    return pageOf(m_c.query(std::string("SELECT ") + kVersion + ", " + columns().selectList() +
                                " FROM products WHERE id IN (SELECT id FROM products WHERE "
                                "shop_id = ?" +
                                kNewestFirst + " LIMIT ? OFFSET ?)" + kNewestFirst,
                            {shopId, shopId, take, skip}));
}

std::vector<Product> ProductRepository::search(const std::string &shopId,
                                               const std::string &keyword, std::int64_t limit)
{
    const auto statement = searchSql(shopId, keyword, limit);
    if (!statement)
        return {};
    return products(m_c.query(statement->sql, statement->params));
}

// Tries the kept answers first and otherwise runs the plain statement. A helper that returns true
// has already delivered its products, so the search must end there; running on would deliver them
// twice.
void ProductRepository::search(const std::string &shopId, const std::string &keyword,
                               std::int64_t limit, const ProductSink &fn, KeywordIndex *index,
                               const ProductTextSink *texts)
{
    if (index && m_c.dialect() == Dialect::Sqlite) {
        // Three or more characters can be answered by the keyword index, either as views or as
        // texts. One or two go to the short-keyword path only when texts are wanted. An empty
        // keyword takes neither and falls through to searchSql().
        const std::size_t characters = characterCount(keyword);
        if (characters >= 3 && KeywordIndex::answers(keyword) &&
            searchIndexed(*index, shopId, keyword, limit, fn, texts))
            return;
        if (characters > 0 && characters < 3 && texts &&
            searchShortKept(*index, shopId, keyword, limit, *texts))
            return;
    }
    const auto statement = searchSql(shopId, keyword, limit);
    if (!statement)
        return;
    m_c.eachInPlace(statement->sql, statement->params, [&fn](const Cells &cells) {
        fn(viewOf(cells));
        return true;
    });
}

// Delivers through texts if given and through fn otherwise, never both. False means that the index
// had no answer and nothing was delivered, so the caller can still run its own statement.
bool ProductRepository::searchIndexed(KeywordIndex &index, const std::string &shopId,
                                      const std::string &keyword, std::int64_t limit,
                                      const ProductSink &fn, const ProductTextSink *texts)
{
    // The index's answer and the products are read in one snapshot.
    return inOneRead([&] {
        auto found = index.find(m_c, shopId, foldedCase(keyword), static_cast<std::size_t>(limit),
                                texts ? &texts->origin : nullptr);
        if (found && texts) {
            writeTexts(index, shopId, *found, *texts);
        } else if (found) {
            // readBySeq() sorts by falling seq itself, so the views arrive in that order whatever
            // the order of found->seqs.
            readBySeq(shopId, found->seqs, [&fn](std::int64_t, const ProductView &p) { fn(p); });
        }
        return found.has_value();
    });
}

// Answers from an index that follows the database, on PostgreSQL. False means either that the
// index could not answer or that products changed before the missing ones were read; in both cases
// nothing has been written to texts yet.
bool ProductRepository::searchFollowing(KeywordIndex &index, const std::string &shopId,
                                        const KeywordIndex::Followed &followed, std::int64_t limit,
                                        const ProductTextSink &texts)
{
    auto found =
        index.findFollowing(m_c, shopId, followed, static_cast<std::size_t>(limit), &texts.origin);
    if (!found)
        return false;
    // The products without a kept text are read in a later snapshot than
    // the one answered: with the number of the shop's products changed
    // since, which must be none.
    auto checked = [&](const std::vector<std::int64_t> &missing,
                       const std::function<void(std::int64_t, const ProductView &)> &fn) {
        // The subquery counts the shop's changes that the answered snapshot does not see.
        // Transactions below the snapshot's xmin had all ended when it was taken, so the range
        // condition skips them. As count and products come from one statement, they describe the
        // same moment.
        static const std::string sql =
            "SELECT (SELECT COUNT(*) FROM product_changes WHERE shop_id = ? AND changed_by >= "
            "pg_snapshot_xmin(?::pg_snapshot) AND NOT pg_visible_in_snapshot(changed_by, "
            "?::pg_snapshot)), p.seq, " +
            columns().selectList("p") +
            " FROM products AS p WHERE p.shop_id = ? AND p.seq = ANY(?::bigint[])";
        bool changed = false;
        std::size_t read = 0;
        // Planned for its values each time (a range from a parameter would
        // be costed as a third of the table): it runs only for texts not kept.
        m_c.eachInPlace(
            sql, {shopId, found->snapshot, found->snapshot, shopId, seqList(missing, '{', '}')},
            [&](const Cells &cells) {
                // The count is the same in every row, so the first row decides, before any product
                // has been passed on.
                if (cells.integer(0) != 0) {
                    changed = true;
                    return false;
                }
                ++read;
                fn(cells.integer(1), viewOf(cells, 2));
                return true;
            });
        // The number read has to match as well. If a product is gone there are fewer rows, and if
        // all are gone there is no row at all to carry the count.
        return !changed && read == missing.size();
    };
    return writeTexts(index, shopId, *found, texts, checked);
}

// A keyword of one or two characters is a single value of gram, so equality is enough. The keyword
// is folded just as shortGrams() folds the texts; without that, capitals would find nothing.
bool ProductRepository::searchShortKept(KeywordIndex &index, const std::string &shopId,
                                        const std::string &keyword, std::int64_t limit,
                                        const ProductTextSink &texts)
{
    // The short-keyword index gives the products (each seq from the
    // products' id index alone), the keyword index the texts it kept of
    // them, in one snapshot.
    static const std::string sql =
        "SELECT p.seq FROM product_grams AS g CROSS JOIN products AS p ON p.id = g.product_id "
        "WHERE g.shop_id = ? AND g.gram = ? ORDER BY g.created_at DESC, g.product_id DESC LIMIT ?";
    return keptTexts(index, shopId, texts, [&](std::vector<std::int64_t> &seqs) {
        m_c.eachInPlace(sql, {shopId, foldedCase(keyword), limit}, [&seqs](const Cells &cells) {
            seqs.push_back(cells.integer(0));
            return true;
        });
    });
}

// Shared by newestKept() and searchShortKept(), which differ only in how they collect the seqs.
// The order in which readSeqs adds them is the order asked of the index. Without an answer from
// the index nothing is written.
bool ProductRepository::keptTexts(KeywordIndex &index, const std::string &shopId,
                                  const ProductTextSink &texts,
                                  const std::function<void(std::vector<std::int64_t> &)> &readSeqs)
{
    return inOneRead([&] {
        std::vector<std::int64_t> seqs;
        readSeqs(seqs);
        auto found = index.textsOf(m_c, shopId, std::move(seqs), texts.origin);
        if (found)
            writeTexts(index, shopId, *found, texts);
        return found.has_value();
    });
}

// Runs fn between BEGIN and COMMIT and passes its result on; false also commits, as it only means
// "no answer". It must not be called inside an open transaction, since BEGIN does not nest. On
// SQLite the state seen by the first read holds until the COMMIT.
bool ProductRepository::inOneRead(const std::function<bool()> &fn)
{
    m_c.exec("BEGIN");
    try {
        const bool out = fn();
        m_c.exec("COMMIT");
        return out;
    } catch (...) {
        // Without the rollback the connection would stay inside the transaction and the next BEGIN
        // on it would fail. rollback() is noexcept, so the first exception is the one that reaches
        // the caller.
        m_c.rollback();
        throw;
    }
}

// Reads many products with one statement of fixed text, the seqs travelling as one JSON parameter
// such as [12,7]. Rows come by falling seq, not in the order of the list, and seqs of other shops
// or of deleted products give no row. fn therefore receives the seq with each product.
void ProductRepository::readBySeq(
    const std::string &shopId, const std::vector<std::int64_t> &seqs,
    const std::function<void(std::int64_t seq, const ProductView &)> &fn)
{
    if (seqs.empty())
        return;
    const std::string list = seqList(seqs, '[', ']');
    // The list is the outer loop (with the shop's index SQLite would read
    // every product of the shop), each product found by its seq.
    static const std::string sql =
        "SELECT p.seq, " + columns().selectList("p") +
        " FROM json_each(?) AS j CROSS JOIN products AS p ON p.seq = j.value "
        "WHERE p.shop_id = ? ORDER BY p.seq DESC";
    m_c.eachInPlace(sql, {list, shopId}, [&fn](const Cells &cells) {
        fn(cells.integer(0), viewOf(cells, 1));
        return true;
    });
}

// Writes the found products to texts in the order of found.seqs, whether their text was kept or
// has to be made now. With seqs 9, 7, 4 and a text only for 7, it reads 9 and 4, sorts them as 4,
// 9, and writes 9, 7, 4. Without a reader of its own it uses readBySeq().
bool ProductRepository::writeTexts(KeywordIndex &index, const std::string &shopId,
                                   const KeywordIndex::Found &found, const ProductTextSink &texts,
                                   const SeqReader &read)
{
    std::vector<std::int64_t> missing;
    for (std::size_t i = 0; i < found.seqs.size(); ++i)
        if (!found.texts[i])
            missing.push_back(found.seqs[i]);
    std::vector<std::pair<std::int64_t, std::string>> written;
    auto write = [&](std::int64_t seq, const ProductView &p) {
        std::string text;
        text.reserve(1024);
        JsonWriter w(text);
        writeProductJson(w, p, texts.origin);
        written.emplace_back(seq, std::move(text));
    };
    // All missing products are read before the first text goes out, so a reader that refuses
    // leaves the output untouched.
    if (!missing.empty()) {
        if (!read)
            readBySeq(shopId, missing, write);
        else if (!read(missing, write))
            return false;
    }
    // lower_bound() below needs rising seqs, whereas the reader may deliver them in another order.
    std::sort(written.begin(), written.end(),
              [](const auto &a, const auto &b) { return a.first < b.first; });
    for (std::size_t i = 0; i < found.seqs.size(); ++i) {
        if (found.texts[i]) {
            texts.write(*found.texts[i]);
            continue;
        }
        auto at =
            std::lower_bound(written.begin(), written.end(), found.seqs[i],
                             [](const auto &entry, std::int64_t seq) { return entry.first < seq; });
        // A seq that the reader gave no product for is passed over.
        if (at != written.end() && at->first == found.seqs[i])
            texts.write(at->second);
    }
    // Comes last because it moves the texts away. They are filed under the version of the answer
    // they belong to and under the origin they were written with.
    if (!written.empty())
        index.keep(shopId, found.version, texts.origin, std::move(written));
    return true;
}

// Builds the statement for a keyword without running it. Each branch selects only the product's
// columns, so the rows can be read from cell 0 by products() and viewOf(). An empty keyword lands
// in the first branch and finds nothing, as no stored piece is empty.
std::optional<BoundSql> ProductRepository::searchSql(const std::string &shopId,
                                                     const std::string &keyword, std::int64_t limit)
{
    const SqlDialect dialect(m_c.dialect());
    // Characters, not bytes: "चा" is six bytes and two characters.
    const std::size_t characters = characterCount(keyword);
    if (characters < 3) {
        // One or two characters: one key of the short-keyword index, newest
        // first, so that a rare keyword reads only its products and a common
        // one stops after the first few. (The trigram indexes need three.)
        // SQLite's CROSS JOIN keeps the index as the outer loop.
        const char *join = dialect.isPostgres() ? " JOIN " : " CROSS JOIN ";
        return BoundSql{
            "SELECT " + columns().selectList("p") + " FROM product_grams AS g" + join +
                "products AS p ON p.id = g.product_id "
                "WHERE g.shop_id = ? AND g.gram = ? ORDER BY g.created_at DESC, g.product_id DESC "
                "LIMIT ?",
            {shopId, foldedCase(keyword), limit}};
    }
    if (!dialect.isPostgres()) {
        // A trigram phrase matches the keyword as a substring, ignoring case;
        // % and _ are plain characters here. Quotes are doubled inside the phrase.
        std::string phrase = "\"";
        // A keyword a"bc becomes "a""bc". Within the phrase the match syntax sees only text, so
        // words such as OR or a star in a keyword are searched for literally.
        for (char c : keyword) {
            if (c == '"')
                phrase += '"';
            phrase += c;
        }
        phrase += '"';
        // The match index is the outer loop, read newest first (rowid is the
        // insertion number), so that a rare keyword reads only its few
        // products and a common one stops after the first few matches.
        return BoundSql{
            "SELECT " + columns().selectList("p") +
                " FROM products_fts AS f CROSS JOIN products AS p ON p.seq = f.rowid "
                "WHERE products_fts MATCH ? AND p.shop_id = ? ORDER BY f.rowid DESC LIMIT ?",
            {phrase, shopId, limit}};
    }
    // PostgreSQL, where ILIKE uses the trigram indexes. Newest first by
    // insertion, as on SQLite and in the keyword index.
    const std::string like = dialect.likeIgnoringCase();
    // Bound twice, for name and for barcode. A null barcode does not match, which leaves the
    // decision to the name.
    const std::string pattern = likePattern(keyword);
    return BoundSql{
        "SELECT " + columns().selectList() + " FROM products WHERE shop_id = ? AND (name " + like +
            " ? ESCAPE '\\' OR barcode " + like + " ? ESCAPE '\\') ORDER BY seq DESC LIMIT ?",
        {shopId, pattern, pattern, limit}};
}

// untilDate itself is included, and the earliest dates come first, so the limit drops the latest
// ones. The id gives products with the same date a fixed order.
std::vector<Product> ProductRepository::expiring(const std::string &shopId,
                                                 const std::string &untilDate, std::int64_t limit)
{
    return products(m_c.query("SELECT " + columns().selectList() +
                                  " FROM products WHERE shop_id = ? AND expiry_date IS NOT NULL "
                                  "AND expiry_date <= ? ORDER BY expiry_date, id LIMIT ?",
                              {shopId, untilDate, limit}));
}

// Streams the shop's products, newest first, without holding them all in memory. fn must not use
// this connection: on PostgreSQL it is busy until the last row has been read. Returning false ends
// the calls to fn.
void ProductRepository::forEach(const std::string &shopId,
                                const std::function<bool(const Product &)> &fn)
{
    m_c.each("SELECT " + columns().selectList() + " FROM products WHERE shop_id = ?" + kNewestFirst,
             {shopId}, [&fn](const Row &row) { return fn(columns().read(row)); });
}

// Writes the form's fields, counts a new version and renews the short-keyword rows. Like insert(),
// it runs several statements and opens no transaction itself.
bool ProductRepository::update(const std::string &shopId, const std::string &id,
                               const ProductFields &fields, std::int64_t now)
{
    Product changed;
    changed.fields = fields;
    // A form without a quantity leaves the stock as it is (sales made meanwhile stay).
    std::vector<std::string_view> except;
    // The same exception list goes to updateValues() and updateAssignments(). If only one of them
    // left out the quantity, each later value would land in its neighbour's column.
    if (!fields.quantityGiven)
        except.push_back("quantity");
    auto params = columns().updateValues(changed, except);
    params.insert(params.end(), {now, shopId, id});
    if (m_c.exec("UPDATE products SET " + columns().updateAssignments(except) +
                     ", updated_at = ?, version = version + 1 WHERE shop_id = ? AND id = ?",
                 params) == 0)
        return false;
    // The short-keyword rows need the creation time, which the form does not carry and the UPDATE
    // does not change, so it is read back from the product.
    auto rows =
        m_c.query("SELECT created_at FROM products WHERE shop_id = ? AND id = ?", {shopId, id});
    if (!rows.empty())
        indexShortKeywords(shopId, id, rows[0].integer(0), fields.name, fields.barCode, true);
    return true;
}

// Removes the product's short-keyword rows along with it. The result depends on the second
// statement alone: false means that the shop has no such product.
bool ProductRepository::remove(const std::string &shopId, const std::string &id)
{
    m_c.exec("DELETE FROM product_grams WHERE product_id = ? AND shop_id = ?", {id, shopId});
    return m_c.exec("DELETE FROM products WHERE shop_id = ? AND id = ?", {shopId, id}) > 0;
}

// Sets the picture apart from the form's fields, yet still counts a new version. The short-keyword
// rows need no renewal, since name and barcode stay the same.
bool ProductRepository::setImageUrl(const std::string &shopId, const std::string &id,
                                    const std::string &url, std::int64_t now)
{
    return m_c.exec("UPDATE products SET image_url = ?, updated_at = ?, version = version + 1 "
                    "WHERE shop_id = ? AND id = ?",
                    {url, now, shopId, id}) > 0;
}

} // namespace tavlo
