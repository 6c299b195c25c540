// The parties' credit ledgers: a customer's history on the sales side, a
// supplier's on the purchase side; posting entries, and changing or deleting
// pure credit entries (never a sale or purchase with lines).
#include "domain/ledger.h"
#include "http/error.h"
#include "http/router.h"
#include "services/ledgerservice.h"

#include <memory>

namespace tavlo {

using ojson = nlohmann::ordered_json;

namespace {

// Registers one side's four ledger routes from three path prefixes; ledgerRoutes() calls it once
// for sales and once for purchases with the same service. Each handler captures the side by value
// and passes it on with the signed-in shop's id, so the two sides differ only in that value and
// their paths. In the get and post paths the last part names a party, in the put and delete paths
// an entry.
void sideRoutes(Router &router, const std::shared_ptr<LedgerService> &ledger, LedgerSide side,
                const std::string &history, const std::string &update, const std::string &remove)
{
    router.get(history + "/([^/]+)", [ledger, side](Call &c) {
        auto entries = ledger->history(c.shop().id, c.pathPart(1), side);
        // Only an absent result is a 404; a list without entries would still go out with 200.
        if (!entries)
            throw HttpError{404, "Party not found"};
        c.send(200, ojson{{"success", true}, {"data", std::move(*entries)}});
    });

    router.post(history + "/([^/]+)", [ledger, side](Call &c) {
        // Parsed before the service is called: a body the parser throws on posts nothing.
        const NewEntry entry = parseNewEntry(c.body());
        auto stored = ledger->post(c.shop().id, c.pathPart(1), side, entry);
        if (!stored)
            throw HttpError{404, "Party not found"};
        c.send(201,
               ojson{{"success", true}, {"message", "Entry saved"}, {"data", entryJson(*stored)}});
    });

    router.put(update + "/([^/]+)", [ledger, side](Call &c) {
        const std::int64_t paise = entryAmountPaise(c.body(), "total");
        // Returns a plain entry, not an optional as post() does, so a refusal can reach the client
        // only as an exception.
        LedgerEntry changed = ledger->changeAmount(c.shop().id, side, c.pathPart(1), paise);
        c.send(
            200,
            ojson{{"success", true}, {"message", "Entry updated"}, {"data", entryJson(changed)}});
    });

    router.del(remove + "/([^/]+)", [ledger, side](Call &c) {
        ledger->remove(c.shop().id, side, c.pathPart(1));
        c.send(200, ojson{{"success", true}, {"message", "Entry deleted"}});
    });
}

} // namespace

void ledgerRoutes(Router &router)
{
    ServerContext &ctx = router.context();
    auto ledger = std::make_shared<LedgerService>(ctx.db, ctx.settings);
    // This gives GET and POST "/sales/credit-history/{id}", PUT "/upd/salesOrder/{id}" and DELETE
    // "/salesOrder/{id}". The order routes use "/salesOrder/" too, but with other HTTP methods.
    sideRoutes(router, ledger, LedgerSide::Sales, "/sales/credit-history", "/upd/salesOrder",
               "/salesOrder");
    sideRoutes(router, ledger, LedgerSide::Purchases, "/purchase/credit-history",
               "/upd/purchaseOrder", "/purchaseOrder");
}

} // namespace tavlo
