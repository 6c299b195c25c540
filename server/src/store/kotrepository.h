#pragma once

#include "domain/kot.h"
#include "store/database.h"

#include <optional>
#include <string>
#include <vector>

namespace tavlo {

/**
 * Pending bills (table pending_bills) and their kitchen order tickets
 * (tables kots and kot_lines, the log in the order it was appended), by the
 * bill's kotId, scoped to one shop.
 */
class KotRepository
{
public:
    explicit KotRepository(Connection &c) : m_c(c) {}

    /** A new ticket with its first lines; a ConstraintError when the kotId exists already. */
    void create(const Kot &kot);
    [[nodiscard]] bool exists(const std::string &shopId, const std::string &kotId);
    /** Appends lines after those stored, in the given order. */
    void append(const std::string &shopId, const std::string &kotId,
                const std::vector<KotLine> &lines);
    [[nodiscard]] std::optional<Kot> find(const std::string &shopId, const std::string &kotId);

private:
    Connection &m_c;
};

class PendingBillRepository
{
public:
    explicit PendingBillRepository(Connection &c) : m_c(c) {}

    /** A ConstraintError when the shop has an open bill with this kotId. */
    void insert(const PendingBill &bill);
    /** Replaces a bill's fields and counts a new version; false when there is none. */
    bool replace(const std::string &shopId, const std::string &kotId, const std::string &fields,
                 std::int64_t now);
    bool remove(const std::string &shopId, const std::string &kotId);
    [[nodiscard]] std::optional<PendingBill> find(const std::string &shopId,
                                                  const std::string &kotId);
    /** The shop's open bills, oldest first. */
    [[nodiscard]] std::vector<PendingBill> list(const std::string &shopId);

private:
    Connection &m_c;
};

} // namespace tavlo
