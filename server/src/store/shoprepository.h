#pragma once

#include "domain/shop.h"
#include "store/columns.h"
#include "store/database.h"

#include <optional>
#include <string>

namespace tavlo {

/** The shop accounts (table shops). Works on the connection it is given, inside its transaction. */
class ShopRepository
{
public:
    explicit ShopRepository(Connection &c) : m_c(c) {}

    /** The columns of table shops (for joins from other repositories). */
    [[nodiscard]] static const ColumnTable<Shop> &columns();

    /** Inserts the shop as given (its id set). Throws ConstraintError for a taken e-mail. */
    void insert(const Shop &shop);
    [[nodiscard]] std::optional<Shop> byEmail(const std::string &email);
    [[nodiscard]] std::optional<Shop> byId(const std::string &id);
    /**
     * Sets a new password hash and raises the login generation, which ends
     * every token issued before. With expectedHash, only if the stored hash is
     * still that one (the password that was just checked); false otherwise.
     */
    bool setPasswordHash(const std::string &shopId, const std::string &hash, std::int64_t now,
                         const std::string &expectedHash = {});
    /**
     * Sets (or, with nullopt, clears) the PIN. With expectNoPin it changes
     * nothing and returns false when a PIN exists (two terminals setting a
     * first PIN at once: one wins).
     */
    bool setPinHash(const std::string &shopId, const std::optional<std::string> &hash,
                    std::int64_t now, bool expectNoPin = false);
    /** Counts a product insertion or deletion (see ProductRepository::page). */
    void bumpInventoryVersion(const std::string &shopId);

private:
    Connection &m_c;
};

} // namespace tavlo
