#include "routes/areas.h"

#include <initializer_list>

namespace tavlo {

// Each area's routes live in routes/<area>.cpp; a new area adds its line to
// both lists below.
void accountRoutes(Router &router);
void pinRoutes(Router &router);
void inventoryRoutes(Router &router);
void expenseRoutes(Router &router);
void partyRoutes(Router &router);
void ledgerRoutes(Router &router);
void reportRoutes(Router &router);
void orderRoutes(Router &router);
void kotRoutes(Router &router);
void billingRoutes(Router &router);
void onlineOrderRoutes(Router &router);

void addRoutes(Router &router)
{
    for (auto area : {
             accountRoutes,
             pinRoutes,
             inventoryRoutes,
             expenseRoutes,
             partyRoutes,
             ledgerRoutes,
             reportRoutes,
             orderRoutes,
             kotRoutes,
             billingRoutes,
             onlineOrderRoutes,
         })
        area(router);
}

} // namespace tavlo
