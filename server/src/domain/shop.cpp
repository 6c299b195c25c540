/*
 * Prepares and checks the data of a shop account and builds its JSON for the client. The functions
 * are independent: validateNewShop neither trims nor lowers the e-mail address, so a caller that
 * wants the normalized form calls normalizedEmail itself.
 */
#include "domain/shop.h"

#include "core/textnum.h"
#include "core/utf8.h"
#include "domain/errors.h"

#include <algorithm>
#include <cctype>

namespace tavlo {

// An address of nothing but blanks gives an empty string, which validateNewShop would refuse for
// lack of an @.
std::string normalizedEmail(const std::string &email)
{
    auto b = email.find_first_not_of(" \t\r\n");
    if (b == std::string::npos)
        return {};
    auto e = email.find_last_not_of(" \t\r\n");
    std::string out = email.substr(b, e - b + 1);
    // The lambda takes unsigned char because std::tolower is undefined for negative values, which
    // bytes above 127 can be as plain char.
    std::transform(out.begin(), out.end(), out.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return out;
}

void validateNewShop(const Shop &shop)
{
    if (shop.email.find('@') == std::string::npos || shop.email.size() > 320)
        throw BadRequest("an e-mail address is required");
    if (!isCleanText(shop.email))
        throw BadRequest("the e-mail address is not valid UTF-8 text");
    // Absent values pass; the 500 counts bytes.
    auto limit = [](const std::optional<std::string> &v, const char *what) {
        if (v && v->size() > 500)
            throw BadRequest(std::string(what) + " is too long");
        if (v && !isCleanText(*v))
            throw BadRequest(std::string(what) + " is not valid UTF-8 text");
    };
    limit(shop.businessName, "the business name");
    limit(shop.businessType, "the business type");
    limit(shop.address, "the address");
    limit(shop.gstin, "the GSTIN");
    limit(shop.dlNum, "the DL number");
    limit(shop.taxFile, "the tax file");
}

// Optional values that are unset are left out, not sent as null.
nlohmann::ordered_json userJson(const Shop &s)
{
    nlohmann::ordered_json u;
    u["_id"] = s.id;
    u["email"] = s.email;
    if (s.address)
        u["address"] = *s.address;
    u["role"] = "owner";
    if (s.businessName)
        u["businessName"] = *s.businessName;
    if (s.businessType)
        u["businessType"] = *s.businessType;
    if (s.phoneNumber)
        u["phoneNumber"] = *s.phoneNumber;
    u["createdAt"] = isoTimeUtc(s.createdAt);
    u["updatedAt"] = isoTimeUtc(s.updatedAt);
    u["__v"] = s.version;
    if (s.taxFile)
        u["taxFile"] = *s.taxFile;
    if (s.gstin)
        u["GstIN"] = *s.gstin;
    if (s.dlNum)
        u["dlNum"] = *s.dlNum;
    return u;
}

} // namespace tavlo
