// The parties: customer and supplier lists with their balances, one party
// with its balance, the type-ahead search, and the party form.
#include "domain/ledger.h"
#include "domain/party.h"
#include "http/body.h"
#include "http/error.h"
#include "http/router.h"
#include "services/partyservice.h"

#include <memory>

namespace tavlo {

using ojson = nlohmann::ordered_json;

namespace {

// Serves the shop's customers and suppliers: lists and single parties with a balance, a keyword
// search, and the form's create, update and delete. The credit routes are registered once per
// LedgerSide by one helper, while the search picks its parties by a type from the query. All
// handlers share one PartyService and pass it the signed-in shop's id. Balances travel in paise
// from the service to partyJson().
constexpr std::int64_t kDefaultSearchLimit = 10;
constexpr std::int64_t kMaxSearchLimit = 50;
constexpr std::size_t kMaxKeywordLength = 200;

ojson partyList(const std::vector<PartyWithBalance> &parties)
{
    // Starts as an array, not a default JSON value: with no parties the answer holds [] where it
    // would otherwise hold null.
    ojson list = ojson::array();
    for (const PartyWithBalance &p : parties)
        list.push_back(partyJson(p.party, p.balancePaise));
    return list;
}

// Registers the list at "base" and the single party below it, both reading balances for the given
// side. The party's id is looked up with that side, so the same id can be asked for under either
// path.
void listRoutes(Router &router, const std::shared_ptr<PartyService> &parties, LedgerSide side,
                const std::string &base)
{
    router.get(base, [parties, side](Call &c) {
        c.send(200,
               ojson{{"success", true}, {"data", partyList(parties->list(c.shop().id, side))}});
    });
    router.get(base + "/([^/]+)", [parties, side](Call &c) {
        auto found = parties->find(c.shop().id, c.pathPart(1), side);
        if (!found)
            throw HttpError{404, "Party not found"};
        c.send(200,
               ojson{{"success", true}, {"data", partyJson(found->party, found->balancePaise)}});
    });
}

} // namespace

void partyRoutes(Router &router)
{
    ServerContext &ctx = router.context();
    auto parties = std::make_shared<PartyService>(ctx.db, ctx.settings);

    listRoutes(router, parties, LedgerSide::Sales, "/party/sale/credit");
    listRoutes(router, parties, LedgerSide::Purchases, "/party/purchase/credit");

    router.get("/party/search", [parties](Call &c) {
        const std::string keyword =
            c.req.has_param("searchQuery") ? trimmed(c.req.get_param_value("searchQuery")) : "";
        // Checked after trimming, and in bytes: of letters that take three bytes in UTF-8, 66 fit
        // (198 bytes) and 67 are refused (201).
        if (keyword.size() > kMaxKeywordLength)
            throw HttpError{400, "The search text is too long"};
        const auto type = partyTypeFrom(c.req.get_param_value("type"));
        if (!type)
            throw HttpError{400, "\"type\" must be customer or supplier"};
        const std::int64_t limit =
            queryNumber(c.req, "limit", kDefaultSearchLimit, 1, kMaxSearchLimit);
        std::vector<PartyWithBalance> found;
        // A blank keyword gives an empty list without asking the service, but only after the type
        // and limit have been checked, so a bad type is a 400 even then.
        if (!keyword.empty())
            found = parties->search(c.shop().id, *type, keyword, limit);
        c.send(200, ojson{{"success", true}, {"allParty", partyList(found)}});
    });

    router.post("/party/new", [parties](Call &c) {
        Party p = parties->create(c.shop().id, parsePartyForm(c.body()));
        // A party just created is reported with a balance of 0; nothing is read back for it.
        c.send(201,
               ojson{{"success", true}, {"message", "Party created"}, {"party", partyJson(p, 0)}});
    });

    router.put("/update/party/([^/]+)", [parties](Call &c) {
        auto p = parties->update(c.shop().id, c.pathPart(1), parsePartyForm(c.body()));
        if (!p)
            throw HttpError{404, "Party not found"};
        // update() returns the party without its balance, so none is passed, rather than a 0 that
        // would read as a settled account.
        c.send(200, ojson{{"success", true},
                          {"message", "Party updated"},
                          {"party", partyJson(*p, std::nullopt)}});
    });

    router.del("/del/party/([^/]+)", [parties](Call &c) {
        // A false result means nothing was deleted, and becomes a 404.
        if (!parties->remove(c.shop().id, c.pathPart(1)))
            throw HttpError{404, "Party not found"};
        c.send(200, ojson{{"success", true}, {"message", "Party deleted"}});
    });
}

} // namespace tavlo
