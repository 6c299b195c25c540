#include "store/migrations.h"

#include "store/dialect.h"
#include "store/orderrepository.h"
#include "store/productrepository.h"

namespace tavlo {
namespace {

// Accounts, login tokens, products and their pictures.
std::string accountsAndInventory(const SqlDialect &d)
{
    return d.expand(R"sql(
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
)sql") + (d.isPostgres() ?
                         // Trigram indexes from pg_trgm, which ILIKE uses. pg_trgm is a
              // trusted extension (a database owner may create it); where it
              // cannot be created the search still works, by reading the
              // shop's products.
              R"sql(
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
)sql"
                         :
                         // An FTS5 trigram index kept in step by triggers:
              // substring search without reading every product.
              R"sql(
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
)sql");
}

// A counter of product insertions and deletions per shop, which tells
// whether a remembered page position is still exact.
std::string inventoryVersion(const SqlDialect &)
{
    return "ALTER TABLE shops ADD COLUMN inventory_version BIGINT NOT NULL DEFAULT 0";
}

// Expenses, dated by an instant (microseconds since the epoch) that is
// indexed with the shop: a period's expenses are one range of the index.
std::string expenses(const SqlDialect &d)
{
    return d.expand(R"sql(
CREATE TABLE expenses (
    {SEQ},
    id TEXT NOT NULL UNIQUE,
    shop_id TEXT NOT NULL REFERENCES shops(id) ON DELETE CASCADE,
    header TEXT,
    amount DOUBLE PRECISION NOT NULL,
    description TEXT,
    mode_of_payment TEXT,
    spent_at_us BIGINT NOT NULL,
    created_at BIGINT NOT NULL,
    updated_at BIGINT NOT NULL
);
CREATE INDEX expenses_period ON expenses(shop_id, spent_at_us, id);
)sql");
}

// A per-account login generation: a token is valid only while it carries its
// shop's current generation, which a password change raises. A token renewed
// or issued at the moment of the change carries the old one and is dead on
// arrival, whatever order the two transactions end in. login_id names the
// login a token belongs to across renewals (sign-out, PIN attempts).
std::string loginGenerations(const SqlDialect &)
{
    return R"sql(
ALTER TABLE shops ADD COLUMN token_generation BIGINT NOT NULL DEFAULT 0;
ALTER TABLE tokens ADD COLUMN generation BIGINT NOT NULL DEFAULT 0;
ALTER TABLE tokens ADD COLUMN login_id TEXT;
UPDATE tokens SET login_id = digest;
CREATE INDEX tokens_login ON tokens(login_id);
CREATE INDEX tokens_shop ON tokens(shop_id);
)sql";
}

// Keywords of one or two characters cannot use the trigram indexes: the
// distinct one- and two-character pieces of each product's name and barcode,
// case folded, each a key of the index newest first.
std::string shortKeywordIndex(const SqlDialect &d)
{
    return std::string(R"sql(
CREATE TABLE product_grams (
    shop_id TEXT NOT NULL,
    gram TEXT NOT NULL,
    created_at BIGINT NOT NULL,
    product_id TEXT NOT NULL,
    PRIMARY KEY (shop_id, gram, created_at, product_id)
))sql") + (d.isPostgres() ? "" : " WITHOUT ROWID") +
           R"sql(;
CREATE INDEX product_grams_product ON product_grams(product_id);
)sql";
}

// What the update trigger of the keyword index's change log does: the
// product's row under its old and its new shop and seq, renumbered.
constexpr const char *kProductChangedBody =
    R"sql(    DELETE FROM product_changes WHERE shop_id = old.shop_id AND product_seq = old.seq;
    INSERT INTO product_changes (shop_id, product_seq) VALUES (old.shop_id, old.seq);
    DELETE FROM product_changes WHERE shop_id = new.shop_id AND product_seq = new.seq;
    INSERT INTO product_changes (shop_id, product_seq) VALUES (new.shop_id, new.seq);
END;
)sql";

// The in-memory keyword index's change log (SQLite; PostgreSQL searches with
// its own trigram indexes): one row per product, renumbered by every
// insertion, deletion, rename or barcode change, whoever writes. The numbers
// grow in commit order, so a shop's last number tells an index holding it
// that nothing changed, and the rows above the number it holds are the
// products to read again.
std::string keywordChanges(const SqlDialect &d)
{
    if (d.isPostgres())
        return {};
    return std::string(R"sql(
CREATE TABLE product_changes (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    shop_id TEXT NOT NULL,
    product_seq INTEGER NOT NULL
);
CREATE UNIQUE INDEX product_changes_product ON product_changes(shop_id, product_seq);
CREATE INDEX product_changes_shop ON product_changes(shop_id, id);
CREATE TRIGGER product_changes_insert AFTER INSERT ON products BEGIN
    DELETE FROM product_changes WHERE shop_id = new.shop_id AND product_seq = new.seq;
    INSERT INTO product_changes (shop_id, product_seq) VALUES (new.shop_id, new.seq);
END;
CREATE TRIGGER product_changes_delete AFTER DELETE ON products BEGIN
    DELETE FROM product_changes WHERE shop_id = old.shop_id AND product_seq = old.seq;
    INSERT INTO product_changes (shop_id, product_seq) VALUES (old.shop_id, old.seq);
END;
CREATE TRIGGER product_changes_update AFTER UPDATE OF name, barcode, shop_id, seq ON products BEGIN
)sql") + kProductChangedBody;
}

// The change log above also for every other column: the keyword index keeps
// the JSON text of products it answered, and a change of price or quantity
// must end that text as a rename does.
std::string everyProductChange(const SqlDialect &d)
{
    if (d.isPostgres())
        return {};
    return std::string(R"sql(
DROP TRIGGER product_changes_update;
CREATE TRIGGER product_changes_update AFTER UPDATE ON products BEGIN
)sql") + kProductChangedBody;
}

// The keyword index's change log on PostgreSQL: one row per product, marked
// with the transaction that last inserted, changed or deleted it (any
// column), whoever writes. Transaction ids do not grow in commit order, so
// a reader tells the changes its index does not hold by the snapshot the
// index was read at (pg_visible_in_snapshot), not by a number; rows are
// upserted, so no lock beyond the product's own row is taken.
std::string postgresProductChanges(const SqlDialect &d)
{
    if (!d.isPostgres())
        return {};
    return R"sql(
CREATE TABLE product_changes (
    shop_id TEXT NOT NULL,
    product_seq BIGINT NOT NULL,
    changed_by xid8 NOT NULL,
    PRIMARY KEY (shop_id, product_seq)
);
CREATE INDEX product_changes_shop ON product_changes(shop_id, changed_by);
CREATE FUNCTION product_changed() RETURNS trigger LANGUAGE plpgsql AS $$
BEGIN
    IF TG_OP <> 'INSERT' THEN
        INSERT INTO product_changes VALUES (OLD.shop_id, OLD.seq, pg_current_xact_id())
            ON CONFLICT (shop_id, product_seq) DO UPDATE SET changed_by = EXCLUDED.changed_by;
    END IF;
    IF TG_OP <> 'DELETE' THEN
        INSERT INTO product_changes VALUES (NEW.shop_id, NEW.seq, pg_current_xact_id())
            ON CONFLICT (shop_id, product_seq) DO UPDATE SET changed_by = EXCLUDED.changed_by;
    END IF;
    RETURN NULL;
END $$;
CREATE TRIGGER product_changes_row AFTER INSERT OR UPDATE OR DELETE ON products
    FOR EACH ROW EXECUTE FUNCTION product_changed();
)sql";
}

void fillShortKeywordIndex(Connection &c)
{
    ProductRepository(c).indexAllShortKeywords();
}

// The parties and the pure credit entries of their ledgers. An entry keeps
// its party: a party with entries cannot be deleted.
std::string partiesAndLedger(const SqlDialect &)
{
    return R"sql(
CREATE TABLE parties (
    id TEXT PRIMARY KEY,
    shop_id TEXT NOT NULL REFERENCES shops(id) ON DELETE CASCADE,
    name TEXT NOT NULL,
    phone_number TEXT NOT NULL,
    address TEXT,
    type TEXT NOT NULL,
    created_at BIGINT NOT NULL,
    updated_at BIGINT NOT NULL,
    version BIGINT NOT NULL
);
CREATE INDEX parties_by_type ON parties(shop_id, type);
CREATE TABLE ledger_entries (
    id TEXT PRIMARY KEY,
    shop_id TEXT NOT NULL REFERENCES shops(id) ON DELETE CASCADE,
    party_id TEXT NOT NULL REFERENCES parties(id),
    side TEXT NOT NULL,
    mode TEXT NOT NULL,
    amount_paise BIGINT NOT NULL,
    created_at BIGINT NOT NULL,
    updated_at BIGINT NOT NULL,
    version BIGINT NOT NULL
);
CREATE INDEX ledger_entries_party ON ledger_entries(shop_id, party_id, side, created_at);
CREATE INDEX ledger_entries_side ON ledger_entries(shop_id, side, party_id);
)sql";
}

// Sales, purchases, estimates and sales returns, one row each with the
// record the app reads; numbers unique per shop and kind (a return has none);
// the highest number each kind has used; copies of deleted products that
// orders still name; kitchen order tickets with their logs; pending bills;
// and the answers of saves made with an Idempotency-Key.
std::string ordersAndTables(const SqlDialect &d)
{
    return d.expand(R"sql(
CREATE TABLE orders (
    {SEQ},
    id TEXT NOT NULL UNIQUE,
    shop_id TEXT NOT NULL REFERENCES shops(id) ON DELETE CASCADE,
    kind TEXT NOT NULL,
    number BIGINT,
    number_text TEXT NOT NULL,
    party_id TEXT REFERENCES parties(id),
    kot_id TEXT,
    total_paise BIGINT NOT NULL,
    credit_paise BIGINT NOT NULL,
    converted_to TEXT,
    record_json TEXT NOT NULL,
    created_at BIGINT NOT NULL,
    updated_at BIGINT NOT NULL,
    version BIGINT NOT NULL
);
CREATE UNIQUE INDEX orders_number ON orders(shop_id, kind, number);
CREATE INDEX orders_party ON orders(shop_id, party_id, kind, created_at);
CREATE TABLE order_counters (
    shop_id TEXT NOT NULL REFERENCES shops(id) ON DELETE CASCADE,
    kind TEXT NOT NULL,
    highest BIGINT NOT NULL,
    PRIMARY KEY (shop_id, kind)
);
CREATE TABLE deleted_products (
    shop_id TEXT NOT NULL REFERENCES shops(id) ON DELETE CASCADE,
    id TEXT NOT NULL,
    product_json TEXT NOT NULL,
    deleted_at BIGINT NOT NULL,
    PRIMARY KEY (shop_id, id)
);
CREATE TABLE kots (
    id TEXT PRIMARY KEY,
    shop_id TEXT NOT NULL REFERENCES shops(id) ON DELETE CASCADE,
    kot_id TEXT NOT NULL,
    created_at BIGINT NOT NULL,
    UNIQUE (shop_id, kot_id)
);
CREATE TABLE kot_lines (
    {SEQ},
    shop_id TEXT NOT NULL REFERENCES shops(id) ON DELETE CASCADE,
    kot_id TEXT NOT NULL,
    name TEXT NOT NULL,
    quantity DOUBLE PRECISION NOT NULL,
    created_text TEXT NOT NULL
);
CREATE INDEX kot_lines_log ON kot_lines(shop_id, kot_id, seq);
CREATE TABLE pending_bills (
    id TEXT PRIMARY KEY,
    shop_id TEXT NOT NULL REFERENCES shops(id) ON DELETE CASCADE,
    kot_id TEXT NOT NULL,
    fields_json TEXT NOT NULL,
    created_at BIGINT NOT NULL,
    updated_at BIGINT NOT NULL,
    version BIGINT NOT NULL,
    UNIQUE (shop_id, kot_id)
);
CREATE INDEX pending_bills_list ON pending_bills(shop_id, created_at);
CREATE TABLE saved_answers (
    shop_id TEXT NOT NULL REFERENCES shops(id) ON DELETE CASCADE,
    save_key TEXT NOT NULL,
    operation TEXT NOT NULL,
    status INTEGER NOT NULL,
    body TEXT NOT NULL,
    created_at BIGINT NOT NULL,
    PRIMARY KEY (shop_id, save_key)
);
CREATE INDEX saved_answers_age ON saved_answers(created_at);
)sql");
}

// Orders consumers place online, their items (each with its own status),
// and the per-shop keys with which a storefront hands orders in, stored as
// digests only.
std::string onlineOrders(const SqlDialect &d)
{
    return d.expand(R"sql(
CREATE TABLE online_orders (
    {SEQ},
    id TEXT NOT NULL UNIQUE,
    shop_id TEXT NOT NULL REFERENCES shops(id) ON DELETE CASCADE,
    consumer TEXT,
    address TEXT NOT NULL,
    created_at BIGINT NOT NULL,
    version BIGINT NOT NULL
);
CREATE INDEX online_orders_shop ON online_orders(shop_id, seq);
CREATE TABLE online_order_items (
    id TEXT PRIMARY KEY,
    order_id TEXT NOT NULL REFERENCES online_orders(id) ON DELETE CASCADE,
    shop_id TEXT NOT NULL,
    position BIGINT NOT NULL,
    product_id TEXT NOT NULL,
    product_name TEXT NOT NULL,
    product_price DOUBLE PRECISION NOT NULL,
    product_image TEXT,
    quantity BIGINT NOT NULL,
    status TEXT NOT NULL
);
CREATE INDEX online_order_items_order ON online_order_items(shop_id, order_id, position);
CREATE TABLE intake_keys (
    digest TEXT PRIMARY KEY,
    shop_id TEXT NOT NULL UNIQUE REFERENCES shops(id) ON DELETE CASCADE,
    created_at BIGINT NOT NULL
);
)sql");
}

// The orders of a kind in a period (the reports), read in creation order;
// and an id for each payment stored before payments carried their own.
std::string ordersByPeriod(const SqlDialect &)
{
    return "CREATE INDEX orders_period ON orders(shop_id, kind, created_at, seq);";
}

void addPaymentIds(Connection &c)
{
    OrderRepository(c).addMissingPaymentIds();
}

} // namespace

const std::vector<Migration> &migrations()
{
    // Append new steps at the end; never edit or reorder shipped ones.
    static const std::vector<Migration> all = {
        {"accounts, tokens, products, pictures", accountsAndInventory},
        {"inventory version per shop", inventoryVersion},
        {"expenses", expenses},
        {"login generations", loginGenerations},
        {"short keyword index", shortKeywordIndex, fillShortKeywordIndex},
        {"parties and their ledger entries", partiesAndLedger},
        {"orders, kitchen order tickets, pending bills, saved answers", ordersAndTables},
        {"online orders and intake keys", onlineOrders},
        {"orders by kind and creation time, payment ids", ordersByPeriod, addPaymentIds},
        {"keyword index change log", keywordChanges},
        {"every change of a product in the change log", everyProductChange},
        {"keyword index change log, PostgreSQL", postgresProductChanges},
    };
    return all;
}

void migrate(Database &db)
{
    const SqlDialect dialect(db.dialect());
    auto lease = db.acquire();
    lease->script("CREATE TABLE IF NOT EXISTS schema_version (version INTEGER NOT NULL)");
    const auto &steps = migrations();
    lease->begin();
    try {
        // Several instances may start together on one PostgreSQL database:
        // the first one migrates, the others wait and then find nothing to do.
        if (dialect.isPostgres())
            lease->query("SELECT pg_advisory_xact_lock(7245001)");
        auto rows = lease->query("SELECT COALESCE(MAX(version), 0) FROM schema_version");
        auto current = static_cast<std::size_t>(rows.empty() ? 0 : rows[0].integer(0));
        for (std::size_t v = current; v < steps.size(); ++v) {
            if (const std::string sql = steps[v].script(dialect); !sql.empty())
                lease->script(sql);
            if (steps[v].fill)
                steps[v].fill(*lease);
            lease->exec("INSERT INTO schema_version (version) VALUES (?)",
                        {static_cast<std::int64_t>(v + 1)});
        }
        lease->commit();
    } catch (...) {
        lease->rollback();
        throw;
    }
}

int schemaVersion(Database &db)
{
    auto lease = db.acquire();
    auto rows = lease->query("SELECT COALESCE(MAX(version), 0) FROM schema_version");
    return rows.empty() ? 0 : static_cast<int>(rows[0].integer(0));
}

} // namespace tavlo
