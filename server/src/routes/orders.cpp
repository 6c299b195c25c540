// Sales, purchases, estimates and sales returns: the saves, the counts the
// app makes the next number from, and an order by its number.
#include "core/localtime.h"
#include "core/textnum.h"
#include "domain/order.h"
#include "http/error.h"
#include "http/router.h"
#include "routes/saves.h"
#include "services/orderservice.h"

#include <memory>

namespace tavlo {

using ojson = nlohmann::ordered_json;

namespace {

// Serves sales, purchases, estimates and returns through one OrderService. Each save parses its
// own kind of form, then gives the form, the shop's id and saveRequest(c) to the service, whose
// result goes to sendAnswer. Two helpers register the reads, which differ between kinds only in
// path, OrderKind and a text or key. The parser runs before the service in each save, so a form it
// throws on never gets there.
void countRoute(Router &router, const std::shared_ptr<OrderService> &orders, const char *path,
                OrderKind kind, const char *key)
{
    // The handler keeps the bare pointer "key" and runs long after this function has returned, so
    // callers must pass text that lives as long as the router, such as a literal.
    router.get(path, [orders, kind, key](Call &c) {
        c.send(200, ojson{{"success", true}, {key, orders->highestNumber(c.shop().id, kind)}});
    });
}

// Looks an order up by the number in the path, within the signed-in shop and one kind. "notFound"
// is kept as a pointer, so it must outlive the router as the literals passed below do.
void byNumberRoute(Router &router, const std::shared_ptr<OrderService> &orders,
                   const std::string &pattern, OrderKind kind, const char *notFound)
{
    router.get(pattern, [orders, kind, notFound](Call &c) {
        auto number = parseWholeNumber(c.pathPart(1));
        // A path part that is no whole number skips the look-up and ends in the same 404 as a
        // number without an order.
        auto order = number ? orders->findByNumber(c.shop().id, kind, *number) : std::nullopt;
        if (!order)
            throw HttpError{404, notFound};
        // The member's name comes from the kind, so the key differs between a sale and an
        // estimate.
        c.send(200, ojson{{"success", true}, {recordKey(kind), orderRecord(*order)}});
    });
}

} // namespace

void orderRoutes(Router &router)
{
    ServerContext &ctx = router.context();
    auto orders = std::make_shared<OrderService>(ctx.db, ctx.settings);
    // Needed only by the sales return, whose parser takes the clock and the shop's id besides the
    // body.
    auto clock = std::make_shared<LocalTime>(ctx.settings.timeZone);

    router.post("/salesOrder/new", [orders](Call &c) {
        OrderForm form = parseSaleForm(c.body());
        sendAnswer(c, orders->create(c.shop().id, std::move(form), saveRequest(c)));
    });
    router.post("/salesOrder/return", [orders, clock](Call &c) {
        OrderForm form = parseSalesReturnForm(c.body(), *clock, c.shop().id);
        sendAnswer(c, orders->create(c.shop().id, std::move(form), saveRequest(c)));
    });
    router.post("/purchaseOrder/new", [orders](Call &c) {
        OrderForm form = parsePurchaseForm(c.body());
        sendAnswer(c, orders->create(c.shop().id, std::move(form), saveRequest(c)));
    });
    // "/estimate/new" before "/estimate/{_id}": the first matching pattern wins.
    router.post("/estimate/new", [orders](Call &c) {
        OrderForm form = parseEstimateForm(c.body());
        sendAnswer(c, orders->create(c.shop().id, std::move(form), saveRequest(c)));
    });
    router.put("/estimate/([^/]+)", [orders](Call &c) {
        OrderForm form = parseEstimateForm(c.body());
        sendAnswer(c, orders->replaceEstimate(c.shop().id, c.pathPart(1), std::move(form),
                                              saveRequest(c)));
    });
    // The same path as the put above with another effect: PUT replaces the estimate, POST converts
    // it using the form in the body.
    router.post("/estimate/([^/]+)", [orders](Call &c) {
        const OrderForm form = parseConversionForm(c.body());
        sendAnswer(c, orders->convertEstimate(c.shop().id, c.pathPart(1), form, saveRequest(c)));
    });

    countRoute(router, orders, "/salesNum", OrderKind::Sale, "numSales");
    countRoute(router, orders, "/purchasesNum", OrderKind::Purchase, "numPurchases");
    countRoute(router, orders, "/estimatesNum", OrderKind::Estimate, "numEstimates");
    // Here the last path part is parsed as a number, while the put and post for estimates hand
    // theirs to the service as text. A GET of "/salesOrder/return" also lands here and is a 404,
    // because "return" is no number.
    byNumberRoute(router, orders, "/salesOrder/([^/]+)", OrderKind::Sale, "Sale not found");
    byNumberRoute(router, orders, "/estimate/([^/]+)", OrderKind::Estimate, "Estimate not found");
}

} // namespace tavlo
