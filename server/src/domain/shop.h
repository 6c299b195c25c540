#pragma once

#include <nlohmann/json.hpp>

#include <cstdint>
#include <optional>
#include <string>

namespace tavlo {

/** A shop account (one login). */
struct Shop
{
    std::string id;
    std::string email;
    std::string passwordHash;
    std::optional<std::string> businessName;
    std::optional<std::string> businessType;
    std::optional<std::string> address;
    std::optional<std::int64_t> phoneNumber;
    std::optional<std::string> gstin;
    std::optional<std::string> dlNum;
    std::optional<std::string> taxFile;
    std::optional<std::string> pinHash;
    std::int64_t createdAt = 0;
    std::int64_t updatedAt = 0;
    std::int64_t version = 0;
    /** Raised by every password change; tokens of an older generation are dead. */
    std::int64_t tokenGeneration = 0;
};

/** An e-mail address as stored and looked up: blanks around it dropped, lower case. */
[[nodiscard]] std::string normalizedEmail(const std::string &email);

/**
 * Checks a new shop's fields (e-mail form, lengths); throws BadRequest naming
 * the first bad one.
 */
void validateNewShop(const Shop &shop);

/** The user as the app decodes it; never the password or PIN hash. */
[[nodiscard]] nlohmann::ordered_json userJson(const Shop &shop);

} // namespace tavlo
