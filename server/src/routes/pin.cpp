// The PIN that guards sensitive actions: status, check, set, change, delete.
#include "http/body.h"
#include "http/error.h"
#include "http/router.h"
#include "services/pinservice.h"

#include <memory>

namespace tavlo {

using nlohmann::json;
using ojson = nlohmann::ordered_json;

namespace {

// A PIN travels as a JSON whole number of at most six digits (012345 as 12345).
int requiredPin(const json &body, const char *key)
{
    // On a body that is not a JSON object find() returns end(), so an array or a bare number gets
    // the 400 below too.
    auto it = body.find(key);
    // Refuses text such as "1234" and also 1234.0, which JSON parsing stores as a floating-point
    // number.
    if (it == body.end() || !it->is_number_integer())
        throw HttpError{400, std::string("\"") + key + "\" must be a whole number"};
    // Read as 64 bits so that the range is checked before narrowing: 4294967297 cast straight to
    // int would come out as 1.
    auto pin = it->get<std::int64_t>();
    if (pin < 0 || pin > 999999)
        throw HttpError{400, "A PIN has at most six digits"};
    return static_cast<int>(pin);
}

} // namespace

void pinRoutes(Router &router)
{
    ServerContext &ctx = router.context();
    auto pins = std::make_shared<PinService>(ctx.db, ctx.hasher, ctx.settings);

    router.get("/pinstatus", [](Call &c) {
        // Answered from the shop already loaded for the call, without the service; the hash itself
        // is not sent.
        c.send(200, ojson{{"status", c.shop().pinHash.has_value()}});
    });

    router.post("/verifypin", [pins](Call &c) {
        int pin = requiredPin(c.body(), "pin");
        // A wrong PIN is a normal answer with status 200, so the client must look at "success",
        // not at the status.
        if (pins->verify(c.session(), pin))
            c.send(200, ojson{{"success", true}});
        else
            c.send(200, ojson{{"success", false}, {"message", "Incorrect pin"}});
    });

    router.post("/getpin", [pins](Call &c) {
        pins->set(c.session(), requiredPin(c.body(), "pin"));
        c.send(200, ojson{{"success", true}, {"message", "Pin lock has activated."}});
    });

    router.post("/editpin", [pins](Call &c) {
        json body = c.body();
        // Checked first: when both PINs are malformed, the error names "newPin".
        int newPin = requiredPin(body, "newPin");
        int oldPin = requiredPin(body, "oldPin");
        // The old PIN goes first. Both are ints, so swapping them would still compile.
        pins->change(c.session(), oldPin, newPin);
        c.send(200, ojson{{"success", true}, {"message", "Pin lock has changed."}});
    });

    router.post("/deletepin", [pins](Call &c) {
        pins->remove(c.session(), requiredPin(c.body(), "pin"));
        c.send(200, ojson{{"success", true}, {"message", "Pin lock has deleted."}});
    });
}

} // namespace tavlo
