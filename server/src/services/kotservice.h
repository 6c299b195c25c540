#pragma once

#include "core/settings.h"
#include "domain/kot.h"
#include "services/saveonce.h"

#include <optional>
#include <string>
#include <vector>

namespace tavlo {

class Database;

/**
 * Kitchen order tickets: an append-only log per pending bill, kept after the
 * bill closes (a sale's ticket history). Creating and appending are saves
 * made once per Idempotency-Key.
 */
class KotService
{
public:
    KotService(Database &db, const Settings &settings)
        : m_db(db), m_settings(settings), m_saves(db, settings)
    {}

    /** A new ticket (201); a Conflict when the shop has one with this kotId. */
    Answer create(const std::string &shopId, const std::string &kotId,
                  const std::vector<KotLine> &lines, const SaveRequest &request);
    /** Appends lines after those stored (200); NotFound for an unknown kotId. */
    Answer append(const std::string &shopId, const std::string &kotId,
                  const std::vector<KotLine> &lines, const SaveRequest &request);
    [[nodiscard]] std::optional<Kot> find(const std::string &shopId, const std::string &kotId);

private:
    Database &m_db;
    const Settings &m_settings;
    SaveOnce m_saves;
};

/** Pending bills by kotId: list, create, replace, delete. */
class PendingBillService
{
public:
    PendingBillService(Database &db, const Settings &settings)
        : m_db(db), m_settings(settings), m_saves(db, settings)
    {}

    [[nodiscard]] std::vector<PendingBill> list(const std::string &shopId);
    /** A new bill (201); a Conflict when a bill with its kotId is open. */
    Answer create(const std::string &shopId, const BillForm &form, const SaveRequest &request);
    /** Replaces the bill of `kotId` (200); NotFound when none is open. */
    Answer replace(const std::string &shopId, const std::string &kotId, const BillForm &form,
                   const SaveRequest &request);
    /** Closes the bill of `kotId`; false when none was open. */
    bool remove(const std::string &shopId, const std::string &kotId);

private:
    Database &m_db;
    const Settings &m_settings;
    SaveOnce m_saves;
};

} // namespace tavlo
