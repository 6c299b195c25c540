// Reports: the expenses or the orders of a kind in a period, and the stock,
// each written out as it is read; the shop's current date.
#include "core/localtime.h"
#include "domain/expense.h"
#include "domain/product.h"
#include "domain/shop.h"
#include "http/error.h"
#include "http/router.h"
#include "services/expenseservice.h"
#include "services/inventoryservice.h"
#include "services/orderservice.h"

#include <functional>
#include <iostream>
#include <memory>
#include <optional>
#include <string_view>

namespace tavlo {

using ojson = nlohmann::ordered_json;

namespace {

/** Rows are sent in chunks of about this many bytes. */
constexpr std::size_t kChunkBytes = 64 * 1024;

/** Hands one entry (its JSON text) to the answer; false when the client is gone (stop reading). */
using Emit = std::function<bool(std::string_view)>;

/**
 * Answers {"<key>": [entries]} while `read` produces the entries: each chunk
 * goes out as soon as it is full, so a report of a busy year is never held
 * whole in memory. A failure after the first chunk cuts the connection: the
 * client then sees an unfinished answer, never a shorter list as if it were
 * complete.
 */
void streamList(Call &c, std::string key, std::function<void(const Emit &)> read)
{
    c.res.status = 200;
    // With the charset named, the HTTP library sends the rows as they are:
    // for a bare "application/json" it compresses whatever the client
    // accepts, with brotli at its slowest setting (a year's report took 19 s
    // instead of a third of a second, for a client on the shop's network).
    c.res.set_chunked_content_provider(
        "application/json; charset=utf-8",
        [key = std::move(key), read = std::move(read), what = c.req.path](std::size_t,
                                                                          httplib::DataSink &sink) {
            std::string buffer;
            buffer.reserve(kChunkBytes + 4096);
            buffer += '{';
            buffer += ojson(key).dump();
            buffer += ":[";
            bool first = true;
            bool clientThere = true;
            const auto flush = [&] {
                clientThere = sink.write(buffer.data(), buffer.size());
                buffer.clear();
                return clientThere;
            };
            try {
                read([&](std::string_view entry) {
                    if (!first)
                        buffer += ',';
                    first = false;
                    buffer += entry;
                    return buffer.size() < kChunkBytes || flush();
                });
            } catch (const std::exception &e) {
                std::cerr << "error: GET " << what << " (while streaming): " << e.what() << '\n';
                return false;
            }
            if (!clientThere)
                return false;
            buffer += "]}";
            if (!flush())
                return false;
            sink.done();
            return true;
        });
}

/**
 * The period of a report: "start_date" (usually UTC with "Z") up to the end
 * of the second "end_date" names (a time without a zone is the shop's).
 */
std::pair<std::int64_t, std::int64_t> period(const Call &c, const LocalTime &clock)
{
    const auto read = [&](const char *key) {
        if (!c.req.has_param(key))
            throw HttpError{400, std::string(key) + " is required"};
        const auto us = clock.parse(c.req.get_param_value(key));
        if (!us)
            throw HttpError{400, std::string(key) + " must be an ISO-8601 date-time"};
        return *us;
    };
    const std::int64_t from = read("start_date");
    const std::int64_t end = read("end_date");
    constexpr std::int64_t second = 1000000;
    const std::int64_t until = (end - ((end % second) + second) % second) + second;
    if (until <= from)
        throw HttpError{400, "The period ends before it starts"};
    return {from, until};
}

/** The order kind a report type lists, and the key the app reads the list under. */
struct OrderReport
{
    OrderKind kind;
    const char *key;
};

std::optional<OrderReport> orderReport(const std::string &type)
{
    // Returns travel under "sales" too: the app reads them from there.
    if (type == "sale")
        return OrderReport{OrderKind::Sale, "sales"};
    if (type == "saleReturn")
        return OrderReport{OrderKind::SalesReturn, "sales"};
    if (type == "purchase")
        return OrderReport{OrderKind::Purchase, "purchase"};
    if (type == "estimate")
        return OrderReport{OrderKind::Estimate, "estimates"};
    return std::nullopt;
}

/** The first whole millisecond at or after a time in microseconds. */
std::int64_t ceilMs(std::int64_t us)
{
    const std::int64_t floor = us / 1000 - ((us % 1000) < 0 ? 1 : 0);
    return floor + ((us - floor * 1000) > 0 ? 1 : 0);
}

} // namespace

void reportRoutes(Router &router)
{
    ServerContext &ctx = router.context();
    auto expenses = std::make_shared<ExpenseService>(ctx.db, ctx.settings);
    auto inventory = std::make_shared<InventoryService>(ctx.db, ctx.settings);
    auto orders = std::make_shared<OrderService>(ctx.db, ctx.settings);
    auto clock = std::make_shared<LocalTime>(ctx.settings.timeZone);

    router.get("/report", [expenses, inventory, orders, clock](Call &c) {
        const std::string type = c.req.get_param_value("type");
        const std::string shopId = c.shop().id;
        if (type == "report") {
            streamList(c, "inventories",
                       [inventory, shopId, origin = c.origin()](const Emit &emit) {
                           inventory->forEach(shopId, [&](const Product &p) {
                               return emit(productJson(p, origin).dump());
                           });
                       });
            return;
        }
        if (type == "expense") {
            const auto [from, until] = period(c, *clock);
            streamList(c, "expense", [expenses, clock, shopId, from, until](const Emit &emit) {
                expenses->forEachInPeriod(shopId, from, until, [&](const Expense &e) {
                    return emit(expenseJson(e, *clock).dump());
                });
            });
            return;
        }
        if (const auto kind = orderReport(type)) {
            const auto [fromUs, untilUs] = period(c, *clock);
            // Orders keep milliseconds: [from, until) in µs holds the
            // milliseconds from ceil(from / 1000) up to ceil(until / 1000).
            const std::int64_t fromMs = ceilMs(fromUs);
            const std::int64_t untilMs = ceilMs(untilUs);
            streamList(c, kind->key,
                       [orders, shopId, k = kind->kind, fromMs, untilMs,
                        user = userJson(c.shop())](const Emit &emit) {
                           orders->forEachInPeriod(shopId, k, fromMs, untilMs, user, emit);
                       });
            return;
        }
        throw HttpError{400, "Unknown report type"};
    });

    // The shop's current day and time, in its own time zone.
    router.get("/current-date", [clock](Call &c) {
        c.send(200, ojson{{"date", clock->format(c.now() * 1000)}});
    });
}

} // namespace tavlo
