#pragma once

#include "domain/party.h"
#include "store/database.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace tavlo {

/** The parties (table parties). Every query is scoped to one shop. */
class PartyRepository
{
public:
    explicit PartyRepository(Connection &c) : m_c(c) {}

    void insert(const Party &party);
    [[nodiscard]] std::optional<Party> find(const std::string &shopId, const std::string &id);
    /** The shop's parties of one type, by name (ignoring case), then id. */
    [[nodiscard]] std::vector<Party> list(const std::string &shopId, PartyType type);
    /**
     * Parties of one type whose name or phone number contains `keyword`
     * (ignoring case; wild cards match literally), by name, at most `limit`.
     */
    [[nodiscard]] std::vector<Party> search(const std::string &shopId, PartyType type,
                                            const std::string &keyword, std::int64_t limit);
    /** Replaces the form's fields and counts a new version; false when there is no such party. */
    bool update(const std::string &shopId, const std::string &id, const PartyFields &fields,
                std::int64_t now);
    bool remove(const std::string &shopId, const std::string &id);

private:
    Connection &m_c;
};

} // namespace tavlo
