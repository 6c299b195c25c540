// Expenses: the list, one entry, and the expense form (create, update, delete).
#include "core/localtime.h"
#include "domain/expense.h"
#include "http/error.h"
#include "http/router.h"
#include "services/expenseservice.h"

#include <memory>

namespace tavlo {

using ojson = nlohmann::ordered_json;

// Adds the five expense routes. The service and the clock are shared pointers copied into the
// handlers, because these run long after this function has returned. Each handler passes the
// signed-in shop's id along with the expense id from the path.
void expenseRoutes(Router &router)
{
    ServerContext &ctx = router.context();
    auto expenses = std::make_shared<ExpenseService>(ctx.db, ctx.settings);
    auto clock = std::make_shared<LocalTime>(ctx.settings.timeZone);

    // "/expense/all" before "/expense/{id}": the first matching pattern wins.
    router.get("/expense/all", [expenses, clock](Call &c) {
        // Starts as an array, so a shop without expenses gets [] and not null.
        ojson list = ojson::array();
        expenses->forEachNewestFirst(
            c.shop().id, [&](const Expense &e) { list.push_back(expenseJson(e, *clock)); });
        c.send(200, ojson{{"allExpense", std::move(list)}});
    });

    // The group takes one path segment: "/expense/42" gives pathPart(1) = "42".
    router.get(R"(/expense/([^/]+))", [expenses, clock](Call &c) {
        auto e = expenses->find(c.shop().id, c.pathPart(1));
        if (!e)
            throw HttpError{404, "Expense not found"};
        c.send(200, ojson{{"expense", expenseJson(*e, *clock)}});
    });

    router.post("/add/expense", [expenses, clock](Call &c) {
        // The form is parsed before create() is entered, so a form that throws stores nothing.
        Expense e = expenses->create(c.shop().id, parseExpenseForm(c.body(), *clock));
        c.send(201, ojson{{"message", "Expense added"}, {"expense", expenseJson(e, *clock)}});
    });

    router.put(R"(/update/expense/([^/]+))", [expenses, clock](Call &c) {
        // A bad form is refused before the expense is looked up, so it takes precedence over the
        // 404 for an unknown id.
        auto e = expenses->update(c.shop().id, c.pathPart(1), parseExpenseForm(c.body(), *clock));
        if (!e)
            throw HttpError{404, "Expense not found"};
        c.send(200, ojson{{"message", "Expense updated"}, {"expense", expenseJson(*e, *clock)}});
    });

    router.del(R"(/del/expense/([^/]+))", [expenses](Call &c) {
        // Unlike the deletion of a pending bill, a false result here is answered as a failure.
        if (!expenses->remove(c.shop().id, c.pathPart(1)))
            throw HttpError{404, "Expense not found"};
        c.send(200, ojson{{"message", "Expense deleted"}});
    });
}

} // namespace tavlo
