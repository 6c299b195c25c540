#include "store/creditorders.h"

namespace tavlo {

// No sales or purchases are stored yet: every party's orders on credit are none.

std::vector<CreditOrder> CreditOrders::ofParty(const std::string &, const std::string &, LedgerSide)
{
    return {};
}

std::int64_t CreditOrders::creditOf(const std::string &, const std::string &, LedgerSide)
{
    return 0;
}

std::map<std::string, std::int64_t> CreditOrders::creditByParty(const std::string &, LedgerSide)
{
    return {};
}

bool CreditOrders::hasOrders(const std::string &, const std::string &)
{
    return false;
}

bool CreditOrders::isOrder(const std::string &, LedgerSide, const std::string &)
{
    return false;
}

} // namespace tavlo
