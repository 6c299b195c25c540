// Kitchen order tickets: create, append (after the lines stored), read.
#include "domain/kot.h"
#include "http/error.h"
#include "http/router.h"
#include "routes/saves.h"
#include "services/kotservice.h"

#include <memory>

namespace tavlo {

using ojson = nlohmann::ordered_json;

// Registers the ticket routes, whose handlers share one KotService through the pointer each
// captures. Both writes check the ticket id first and the lines second, then pass the service's
// result to sendAnswer together with saveRequest(c). The read skips those checks and turns an
// empty find() into a 404.
void kotRoutes(Router &router)
{
    ServerContext &ctx = router.context();
    auto kots = std::make_shared<KotService>(ctx.db, ctx.settings);

    router.post("/kot/new", [kots](Call &c) {
        const nlohmann::json body = c.body();
        // The check takes a pointer, so a missing "kotId" goes in as null. Indexing a const JSON
        // object with an absent key is undefined, hence contains() first.
        const std::string kotId =
            checkKotId(body.contains("kotId") ? &body["kotId"] : nullptr, "kotId");
        const auto lines = parseKotLines(body);
        sendAnswer(c, kots->create(c.shop().id, kotId, lines, saveRequest(c)));
    });
    router.put("/kot/([^/]+)", [kots](Call &c) {
        // Wrapped as a JSON value, and named so it has an address, to pass the same check as the
        // body's "kotId".
        const nlohmann::json id = c.pathPart(1);
        const std::string kotId = checkKotId(&id, "kotId");
        const auto lines = parseKotLines(c.body());
        sendAnswer(c, kots->append(c.shop().id, kotId, lines, saveRequest(c)));
    });
    router.get("/kot/([^/]+)", [kots](Call &c) {
        auto kot = kots->find(c.shop().id, c.pathPart(1));
        if (!kot)
            throw HttpError{404, "KOT not found"};
        c.send(200, ojson{{"success", true}, {"kot", kotJson(*kot)}});
    });
}

} // namespace tavlo
