/*
 * Turns the body of a party form into checked fields and a stored party back into the JSON the app
 * reads. parsePartyForm throws BadRequest at the first fault, so a caller gets either complete
 * fields or none. Amounts are held in whole paise and become rupees only on the way out, through
 * rupees, which the order records use as well.
 */
#include "domain/party.h"

#include "core/textnum.h"

#include <algorithm>
#include <cctype>

namespace tavlo {
namespace {

using nlohmann::json;

std::string withoutBlanksAround(const std::string &s)
{
    auto b = s.find_first_not_of(" \t\r\n");
    // A text of blanks alone gives "", which the callers treat as missing.
    if (b == std::string::npos)
        return {};
    auto e = s.find_last_not_of(" \t\r\n");
    return s.substr(b, e - b + 1);
}

// UTF-8 characters, not bytes: a name in Devanagari counts as many as it shows.
std::size_t characters(const std::string &s)
{
    // Bytes of the form 10xxxxxx continue a character and are not counted, so "é", stored as C3
    // A9, counts as 1.
    return static_cast<std::size_t>(std::count_if(
        s.begin(), s.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

std::string phoneFrom(const json &body)
{
    auto it = body.find("phoneNumber");
    std::string phone;
    if (it != body.end() && it->is_string())
        phone = withoutBlanksAround(it->get<std::string>());
    else if (it != body.end() && it->is_number_unsigned())
        phone = std::to_string(it->get<std::uint64_t>());
    // This is also true for an empty text, so the length check below is what refuses one. A "+" or
    // a blank between digits is refused.
    const bool digits = std::all_of(phone.begin(), phone.end(),
                                    [](unsigned char c) { return std::isdigit(c) != 0; });
    if (phone.size() < 6 || phone.size() > 15 || !digits)
        throw BadRequest("Phone number must be 6 to 15 digits");
    return phone;
}

} // namespace

const char *partyTypeText(PartyType type)
{
    return type == PartyType::Supplier ? "supplier" : "customer";
}

std::optional<PartyType> partyTypeFrom(const std::string &text)
{
    if (text == "customer")
        return PartyType::Customer;
    if (text == "supplier")
        return PartyType::Supplier;
    return std::nullopt;
}

PartyFields parsePartyForm(const json &body)
{
    if (!body.is_object())
        throw BadRequest("The body must be a JSON object");
    PartyFields f;
    auto name = body.find("name");
    if (name == body.end() || !name->is_string())
        throw BadRequest("Party name is required");
    f.name = withoutBlanksAround(name->get<std::string>());
    if (f.name.empty())
        throw BadRequest("Party name is required");
    if (characters(f.name) > 200)
        throw BadRequest("Party name is too long");
    f.phoneNumber = phoneFrom(body);

    auto type = body.find("type");
    std::optional<PartyType> parsed;
    if (type != body.end() && type->is_string())
        parsed = partyTypeFrom(type->get<std::string>());
    // A missing type, one that is not a text and an unknown word all end here. The match is exact,
    // so "Customer" is refused.
    if (!parsed)
        throw BadRequest("Type must be \"customer\" or \"supplier\"");
    f.type = *parsed;

    auto address = body.find("address");
    if (address != body.end() && !address->is_null()) {
        if (!address->is_string())
            throw BadRequest("\"address\" must be a text");
        std::string text = withoutBlanksAround(address->get<std::string>());
        if (characters(text) > 500)
            throw BadRequest("Address is too long");
        // A blank address is stored as none, and partyJson then leaves the key out.
        if (!text.empty())
            f.address = std::move(text);
    }
    return f;
}

// 50000 paise give the whole number 500 and 35090 give 350.9. Negative amounts work too: -250
// leaves a remainder of -50 and gives -2.5.
nlohmann::ordered_json rupees(std::int64_t paise)
{
    if (paise % 100 == 0)
        return paise / 100;
    return static_cast<double>(paise) / 100.0;
}

nlohmann::ordered_json partyJson(const Party &p, std::optional<std::int64_t> balancePaise)
{
    nlohmann::ordered_json j;
    j["_id"] = p.id;
    j["name"] = p.fields.name;
    j["phoneNumber"] = p.fields.phoneNumber;
    j["type"] = partyTypeText(p.fields.type);
    if (p.fields.address)
        j["address"] = *p.fields.address;
    j["user"] = p.shopId;
    // Without a balance the key is left out; a balance of 0 is still sent.
    if (balancePaise)
        j["balance"] = rupees(*balancePaise);
    j["createdAt"] = isoTimeUtc(p.createdAt);
    j["updatedAt"] = isoTimeUtc(p.updatedAt);
    j["__v"] = p.version;
    return j;
}

} // namespace tavlo
