// The inventory: pages, keyword search, look-ups by id and barcode, expiring
// products, the product form, pictures.
#include "core/jsonwriter.h"
#include "core/textnum.h"
#include "domain/image.h"
#include "domain/product.h"
#include "http/body.h"
#include "http/error.h"
#include "http/router.h"
#include "services/inventoryservice.h"
#include "store/answercache.h"

#include <functional>
#include <memory>

namespace tavlo {

using ojson = nlohmann::ordered_json;

namespace {

constexpr std::int64_t kDefaultPageSize = 20;
constexpr std::int64_t kMaxPageSize = 100;
constexpr std::int64_t kDefaultSearchLimit = 50;
constexpr std::int64_t kMaxExpiringItems = 1000;
constexpr std::int64_t kMaxExpiryDays = 36500;
constexpr std::size_t kMaxKeywordLength = 200;
constexpr std::size_t kMaxBarcodeLength = 200;

// A list of products and the answer's other members, written straight as
// text: a page of products is most of what the server sends.
class ProductListAnswer
{
public:
    ProductListAnswer(const char *listKey, const std::vector<Product> &items, const Call &c)
        : ProductListAnswer(listKey, items.size(), c)
    {
        for (const Product &p : items)
            writeProductJson(m_w, p, m_origin);
        m_w.endArray();
    }
    /** The list's products are handed to sink(); then endList(). */
    ProductListAnswer(const char *listKey, std::size_t expected, const Call &c)
        : ProductListAnswer(listKey, expected, c.origin())
    {}
    ProductListAnswer(const char *listKey, std::size_t expected, std::string origin)
        : m_w(m_text), m_origin(std::move(origin))
    {
        m_text.reserve(256 + expected * 1024);
        m_w.beginObject().key(listKey).beginArray();
    }
    ProductSink sink()
    {
        return [this](const ProductView &p) {
            writeProductJson(m_w, p, m_origin);
        };
    }
    /** Products already written as JSON text for this answer's origin. */
    ProductTextSink textSink()
    {
        return {m_origin, [this](std::string_view json) {
                    m_w.raw(json);
                }};
    }
    JsonWriter &endList() { return m_w.endArray(); }
    JsonWriter &writer() { return m_w; }
    void send(const Call &c) { sendJsonText(c.res, 200, std::move(*this).text()); }
    /** The whole answer's text. */
    std::string text() &&
    {
        m_w.endObject();
        return std::move(m_text);
    }

private:
    std::string m_text;
    JsonWriter m_w;
    std::string m_origin;
};

void sendProduct(const Call &c, int status, const char *message, const Product &p)
{
    std::string text;
    text.reserve(1024);
    JsonWriter w(text);
    w.beginObject();
    if (message)
        w.key("message").text(message);
    w.key("inventory");
    writeProductJson(w, p, c.origin());
    w.endObject();
    sendJsonText(c.res, status, std::move(text));
}

// A product look-up made in the login check's statement (one snapshot, and
// on PostgreSQL one round trip instead of two).
std::optional<Product> lookUp(Call &c, const ShopRead &read)
{
    std::size_t first = 0;
    const auto rows = c.readSignedIn(read, first);
    return InventoryService::productOf(rows, first);
}

/** Writes a kept list's products and its other members (see sendKeptList()). */
using ListWriter = std::function<void(Connection &, const Shop &, ProductListAnswer &)>;

/**
 * A list of the signed-in shop, read on the connection of the login check
 * while the check's statement is open (one snapshot). On SQLite the
 * connection keeps the list's text while the file is unchanged (keptAnswer),
 * under a key of what the text depends on besides the database: the kind,
 * the shop, the limit, the origin of picture addresses and the keyword (last,
 * and never holding a NUL: refused with the address). The login itself is
 * checked in the database on every request.
 */
void sendKeptList(Call &c, char kind, std::int64_t limit, const std::string &keyword,
                  const ListWriter &write)
{
    const std::string origin = c.origin();
    std::string text;
    c.readSignedIn([&](Connection &conn, const Shop &shop) {
        std::string key;
        key.reserve(64 + origin.size() + keyword.size());
        key.append(1, kind).append(shop.id).append(1, '\0').append(std::to_string(limit));
        key.append(1, '\0').append(origin).append(1, '\0').append(keyword);
        text = keptAnswer(conn, key, [&] {
            ProductListAnswer answer("inventories", static_cast<std::size_t>(limit), origin);
            write(conn, shop, answer);
            return std::move(answer).text();
        });
    });
    sendJsonText(c.res, 200, std::move(text));
}

} // namespace

void inventoryRoutes(Router &router)
{
    ServerContext &ctx = router.context();
    auto inventory = std::make_shared<InventoryService>(ctx.db, ctx.settings);
    const std::string imagePath = std::string(Router::kApi) + "/images/";

    // More specific inventory paths first: the first matching pattern wins.
    router.get(
        "/inventory/me",
        [inventory](Call &c) {
            std::string keyword =
                c.req.has_param("keyword") ? trimmed(c.req.get_param_value("keyword")) : "";
            if (keyword.size() > kMaxKeywordLength)
                throw HttpError{400, "The keyword is too long"};
            if (!keyword.empty()) {
                std::int64_t limit =
                    queryNumber(c.req, "limit", kDefaultSearchLimit, 1, kMaxPageSize);
                if (auto search = inventory->followingSearch(keyword)) {
                    // PostgreSQL: the keyword index answers at the login check's snapshot or later.
                    c.readSignedIn(search->read, [&](const Cells &cells, std::size_t first) {
                        search->followed.take(cells, first);
                        return true;
                    });
                    ProductListAnswer answer("inventories", static_cast<std::size_t>(limit), c);
                    if (!inventory->searchFollowing(c.shop().id, *search, limit, answer.textSink()))
                        inventory->search(c.shop().id, keyword, limit, answer.sink());
                    answer.endList().key("keyword").text(keyword);
                    answer.send(c);
                    return;
                }
                sendKeptList(
                    c, 'k', limit, keyword, [&](Connection &db, const Shop &shop, auto &list) {
                        const ProductTextSink texts = list.textSink();
                        inventory->search(db, shop.id, keyword, limit, list.sink(), &texts);
                        list.endList().key("keyword").text(keyword);
                    });
                return;
            }
            std::int64_t page = queryNumber(c.req, "page", 1, 1, 1000000);
            std::int64_t limit = queryNumber(c.req, "limit", kDefaultPageSize, 1, kMaxPageSize);
            if (page == 1 && inventory->keepsAnswers()) {
                sendKeptList(c, 'p', limit, {}, [&](Connection &db, const Shop &shop, auto &list) {
                    const ProductTextSink texts = list.textSink();
                    inventory->firstPage(db, shop.id, limit, list.sink(), &texts);
                    list.endList().key("page").integer(page).key("limit").integer(limit);
                });
                return;
            }
            if (page == 1) {
                // PostgreSQL: the page in the login check's statement, written straight from its rows.
                ProductListAnswer answer("inventories", static_cast<std::size_t>(limit), c);
                const ProductSink sink = answer.sink();
                ProductRepository::PageRead read;
                auto row = [&](const Cells &cells, std::size_t first) {
                    if (auto p = InventoryService::firstPageRowOf(cells, first, read))
                        sink(*p);
                    return true;
                };
                c.readSignedIn(InventoryService::firstPageRead(limit), row);
                inventory->rememberFirstPage(c.shop().id, limit, read);
                answer.endList().key("page").integer(page).key("limit").integer(limit);
                answer.send(c);
                return;
            }
            std::vector<Product> items = inventory->page(c.shop().id, (page - 1) * limit, limit);
            ProductListAnswer answer("inventories", items, c);
            answer.writer().key("page").integer(page).key("limit").integer(limit);
            answer.send(c);
        },
        Router::Access::SignedInWithRead);

    router.get(R"(/inventory/barcode/(.+))",
               [](Call &c) {
                   std::string code = c.pathPart(1);
                   if (code.size() > kMaxBarcodeLength)
                       throw HttpError{400, "The barcode is too long"};
                   auto p = lookUp(c, InventoryService::barcodeRead(code));
                   if (!p)
                       throw HttpError{404, "No product with this barcode"};
                   sendProduct(c, 200, nullptr, *p);
               },
               Router::Access::SignedInWithRead);

    router.get(R"(/inventory/([^/]+)/expiring/([^/]+))", [inventory](Call &c) {
        if (c.pathPart(1) != c.shop().id)
            throw HttpError{404, "Not found"};
        auto days = parseWholeNumber(c.pathPart(2));
        if (!days || *days > kMaxExpiryDays)
            throw HttpError{400, "The number of days must be a whole number from 0 to " +
                                     std::to_string(kMaxExpiryDays)};
        std::string until = utcDatePlusDays(c.now(), *days);
        auto items = inventory->expiring(c.shop().id, until, kMaxExpiringItems);
        ProductListAnswer answer("expiringItems", items, c);
        answer.writer().key("until").text(until);
        answer.send(c);
    });

    router.get(R"(/inventory/([^/]+))",
               [](Call &c) {
                   const std::string id = c.pathPart(1);
                   auto p = lookUp(c, InventoryService::findRead(id));
                   if (!p)
                       throw HttpError{404, "Product not found"};
                   sendProduct(c, 200, nullptr, *p);
               },
               Router::Access::SignedInWithRead);

    router.post("/inventory/new", [inventory](Call &c) {
        Product p = inventory->create(c.shop().id, parseProductForm(c.body()));
        sendProduct(c, 201, "Product created", p);
    });

    router.put(R"(/update/inventory/([^/]+))", [inventory](Call &c) {
        ProductFields fields = parseProductForm(c.body());
        auto p = inventory->update(c.shop().id, c.pathPart(1), fields);
        if (!p)
            throw HttpError{404, "Product not found"};
        sendProduct(c, 200, "Product updated", *p);
    });

    router.del(R"(/del/inventory/([^/]+))", [inventory](Call &c) {
        if (!inventory->remove(c.shop().id, c.pathPart(1)))
            throw HttpError{404, "Product not found"};
        c.send(200, ojson{{"message", "Product deleted"}});
    });

    router.post("/inventory/image", [inventory, imagePath](Call &c) {
        if (!c.req.is_multipart_form_data())
            throw HttpError{400, "Send the picture as a multipart form"};
        if (!c.req.has_file("inventoryId"))
            throw HttpError{400, "\"inventoryId\" is required"};
        std::string productId = c.req.get_file_value("inventoryId").content;
        auto product = inventory->find(c.shop().id, productId);
        if (!product)
            throw HttpError{404, "Product not found"};
        const httplib::MultipartFormData *file = nullptr;
        for (const auto &[name, part] : c.req.files) {
            if (part.filename.empty() || name == "inventoryId")
                continue;
            if (!file || name == "image")
                file = &part;
        }
        if (!file || file->content.empty()) {
            sendProduct(c, 200, "No picture received", *product);
            return;
        }
        const std::size_t maxBytes = c.settings().maxImageBytes;
        if (file->content.size() > maxBytes)
            throw HttpError{413, "The picture is too large (at most " +
                                     std::to_string(maxBytes / 1024) + " KiB)"};
        auto type = imageType(file->content);
        if (!type)
            throw HttpError{400, "The picture must be a JPEG, PNG, GIF or WebP image"};
        auto updated = inventory->setImage(c.shop().id, productId,
                                           StoredImage{*type, file->content}, imagePath);
        if (!updated)
            throw HttpError{404, "Product not found"};
        sendProduct(c, 200, "Picture saved", *updated);
    });

    // Pictures need no login: the address is unguessable, and each upload
    // gets a new one, so a picture never changes.
    router.get(R"(/images/([0-9a-f]{24}))",
               [inventory](Call &c) {
                   auto img = inventory->image(c.pathPart(1));
                   if (!img)
                       throw HttpError{404, "Picture not found"};
                   c.res.set_header("Cache-Control", "public, max-age=31536000, immutable");
                   c.res.set_header("X-Content-Type-Options", "nosniff");
                   c.res.status = 200;
                   c.res.set_content(img->bytes, img->contentType.c_str());
               },
               Router::Access::Public);
}

} // namespace tavlo
