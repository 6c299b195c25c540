#pragma once

#include "domain/errors.h"

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>

namespace tavlo {

/** A customer is kept on the sales side of the ledger, a supplier on the purchase side. */
enum class PartyType { Customer, Supplier };

[[nodiscard]] const char *partyTypeText(PartyType type);
/** "customer" or "supplier"; nothing for anything else. */
[[nodiscard]] std::optional<PartyType> partyTypeFrom(const std::string &text);

/** What the party form sets. */
struct PartyFields
{
    std::string name;
    std::string phoneNumber;
    std::optional<std::string> address;
    PartyType type = PartyType::Customer;
};

/** A stored party. */
struct Party
{
    std::string id;
    std::string shopId;
    PartyFields fields;
    std::int64_t createdAt = 0; // ms since the epoch
    std::int64_t updatedAt = 0;
    std::int64_t version = 0;
};

/**
 * Reads the party form (create and update bodies: "name", "id", "type",
 * "phoneNumber", "address"; "id" is not read, the path names the party).
 * A name of 1 to 200 characters (blanks around it dropped), a phone number of
 * 6 to 15 digits (a text, or a JSON whole number), "customer" or "supplier",
 * and an optional address of up to 500 characters; anything else is a
 * BadRequest naming the field.
 */
[[nodiscard]] PartyFields parsePartyForm(const nlohmann::json &body);

/**
 * The party as the app decodes it, with its balance in the owner's direction
 * (above 0: money is due; below 0: an advance).
 */
[[nodiscard]] nlohmann::ordered_json partyJson(const Party &p,
                                               std::optional<std::int64_t> balancePaise);

/** An amount in paise as a JSON number: a whole number of rupees stays whole (500, 350.9). */
[[nodiscard]] nlohmann::ordered_json rupees(std::int64_t paise);

} // namespace tavlo
