// Online orders: the shop's inbox (list, accept, reject) and the intake
// through which a storefront hands in consumers' orders with the shop's key.
#include "core/localtime.h"
#include "domain/onlineorder.h"
#include "http/error.h"
#include "http/router.h"
#include "services/onlineorderservice.h"
#include "store/database.h"
#include "store/shoprepository.h"

#include <memory>

namespace tavlo {

using ojson = nlohmann::ordered_json;

namespace {

ojson listJson(const std::vector<OnlineOrder> &orders, const Shop &shop, const LocalTime &clock)
{
    ojson list = ojson::array();
    for (const OnlineOrder &o : orders)
        list.push_back(onlineOrderJson(o, shop.businessName.value_or(""), clock));
    return list;
}

/**
 * Accept and reject change an order with a GET. A browser sends the login
 * cookie with a link followed from another site; such a request says so in
 * its fetch metadata and is refused. The app sends none.
 */
void refuseCrossSiteNavigation(const Call &c)
{
    const std::string site = c.req.get_header_value("Sec-Fetch-Site");
    if (!site.empty() && site != "same-origin" && site != "none")
        throw HttpError{403, "Orders are accepted or rejected from the app"};
}

} // namespace

void onlineOrderRoutes(Router &router)
{
    ServerContext &ctx = router.context();
    auto orders = std::make_shared<OnlineOrderService>(ctx.db, ctx.settings);
    auto clock = std::make_shared<LocalTime>(ctx.settings.timeZone);
    Database &db = ctx.db;

    router.get("/myorders", [orders, clock](Call &c) {
        c.send(200, listJson(orders->list(c.shop().id), c.shop(), *clock));
    });

    for (const bool accept : {true, false}) {
        const std::string pattern =
            accept ? R"(/myorders/acceptall/([^/]+))" : R"(/myorders/rejectall/([^/]+))";
        router.get(pattern, [orders, clock, accept](Call &c) {
            refuseCrossSiteNavigation(c);
            c.send(200,
                   listJson(orders->decide(c.shop().id, c.pathPart(1), accept), c.shop(), *clock));
        });
    }

    router.post(
        "/consumer/orders",
        [orders, clock, &db](Call &c) {
            const std::string shopId =
                orders->shopOfIntakeKey(c.req.get_header_value("X-Intake-Key"));
            const IntakeOrder intake = parseIntakeOrder(c.body());
            const OnlineOrder order = orders->receive(shopId, intake);
            const auto shop =
                db.read([&](Connection &conn) { return ShopRepository(conn).byId(shopId); });
            c.send(201, ojson{{"message", "Order received"},
                              {"order",
                               onlineOrderJson(order, shop ? shop->businessName.value_or("") : "",
                                               *clock)}});
        },
        Router::Access::Public);
}

} // namespace tavlo
