// Pending bills by kotId. The paths differ in case as the app sends them:
// "/billingOrder/" to list and delete, "/billingorder/" to create and replace.
#include "domain/kot.h"
#include "http/error.h"
#include "http/router.h"
#include "routes/saves.h"
#include "services/kotservice.h"

#include <memory>

namespace tavlo {

using ojson = nlohmann::ordered_json;

void billingRoutes(Router &router)
{
    ServerContext &ctx = router.context();
    auto bills = std::make_shared<PendingBillService>(ctx.db, ctx.settings);

    router.get("/billingOrder/all", [bills](Call &c) {
        ojson list = ojson::array();
        for (const PendingBill &b : bills->list(c.shop().id))
            list.push_back(billJson(b));
        c.send(200, ojson{{"success", true}, {"allBillingOrder", std::move(list)}});
    });
    router.post("/billingorder/new", [bills](Call &c) {
        const BillForm form = parseBillForm(c.body());
        sendAnswer(c, bills->create(c.shop().id, form, saveRequest(c)));
    });
    router.put("/billingorder/([^/]+)", [bills](Call &c) {
        const BillForm form = parseBillForm(c.body());
        sendAnswer(c, bills->replace(c.shop().id, c.pathPart(1), form, saveRequest(c)));
    });
    // Closing a bill that is closed already (its sale closed it) is no failure:
    // the checkout deletes the bill it has just turned into a sale.
    router.del("/billingOrder/([^/]+)", [bills](Call &c) {
        const bool removed = bills->remove(c.shop().id, c.pathPart(1));
        c.send(200,
               ojson{{"success", true},
                     {"message", removed ? "Pending bill deleted" : "Pending bill was closed"}});
    });
}

} // namespace tavlo
