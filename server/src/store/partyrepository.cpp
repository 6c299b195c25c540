/*
 * Reads and writes the parties table over one borrowed Connection. A single ColumnTable ties
 * column names to Party members and supplies the SELECT list, the INSERT and the SET clause, so
 * the SQL text and the order of its cells or values come from one place. Reads run a query with
 * that list and turn the rows back into Party objects through the same table; update and remove
 * report whether a row was touched.
 */
#include "store/partyrepository.h"

#include "store/columns.h"
#include "store/dialect.h"

namespace tavlo {
namespace {

// Built on the first call and then shared; C++ makes this initialisation thread-safe. read()
// expects cells in this table's order, so a query must take its columns from selectList().
const ColumnTable<Party> &columns()
{
    // Marks the columns filled from PartyFields. update() fills nothing else in its Party and
    // writes updated_at and version itself, so the remaining columns stay unmarked.
    constexpr auto E = Editable::Yes;
    // clang-format off
    static const ColumnTable<Party> table("parties", {
        column<Party>("id",           [](Party &p) -> auto & { return p.id; }),
        column<Party>("shop_id",      [](Party &p) -> auto & { return p.shopId; }),
        column<Party>("name",         [](Party &p) -> auto & { return p.fields.name; }, E),
        column<Party>("phone_number", [](Party &p) -> auto & { return p.fields.phoneNumber; }, E),
        column<Party>("address",      [](Party &p) -> auto & { return p.fields.address; }, E),
        // The type is stored as its text, "customer" or "supplier".
        Column<Party>{"type",
            [](Party &p, const Row &row, std::size_t cell) {
                // A stored text that partyTypeFrom() does not know reads as Customer, so one odd
                // row does not fail a whole list.
                p.fields.type = partyTypeFrom(row.text(cell)).value_or(PartyType::Customer);
            },
            [](const Party &p) { return Value(std::string(partyTypeText(p.fields.type))); }, true},
        column<Party>("created_at",   [](Party &p) -> auto & { return p.createdAt; }),
        column<Party>("updated_at",   [](Party &p) -> auto & { return p.updatedAt; }),
        column<Party>("version",      [](Party &p) -> auto & { return p.version; }),
    });
    // clang-format on
    return table;
}

std::vector<Party> parties(const std::vector<Row> &rows)
{
    std::vector<Party> out;
    out.reserve(rows.size());
    for (const Row &r : rows)
        out.push_back(columns().read(r));
    return out;
}

// The id settles equal names, so "Asha" and "asha" keep a fixed order between calls. The leading
// space lets the text follow a WHERE clause directly.
constexpr const char *kByName = " ORDER BY LOWER(name), id";

// Escapes LIKE wild cards so that a keyword matches literally.
std::string likePattern(const std::string &keyword)
{
    std::string out = "%";
    for (char c : keyword) {
        // The backslash is escaped too, being the character named in the ESCAPE clause: 5%_a
        // becomes %5\%\_a%.
        if (c == '%' || c == '_' || c == '\\')
            out += '\\';
        out += c;
    }
    out += '%';
    return out;
}

} // namespace

void PartyRepository::insert(const Party &party)
{
    m_c.exec(columns().insertSql(), columns().insertValues(party));
}

// Gives nullopt both for an unknown id and for a party of another shop.
std::optional<Party> PartyRepository::find(const std::string &shopId, const std::string &id)
{
    auto rows =
        m_c.query("SELECT " + columns().selectList() + " FROM parties WHERE shop_id = ? AND id = ?",
                  {shopId, id});
    if (rows.empty())
        return std::nullopt;
    return columns().read(rows[0]);
}

std::vector<Party> PartyRepository::list(const std::string &shopId, PartyType type)
{
    return parties(m_c.query("SELECT " + columns().selectList() +
                                 " FROM parties WHERE shop_id = ? AND type = ?" + kByName,
                             {shopId, std::string(partyTypeText(type))}));
}

std::vector<Party> PartyRepository::search(const std::string &shopId, PartyType type,
                                           const std::string &keyword, std::int64_t limit)
{
    const SqlDialect dialect(m_c.dialect());
    const std::string like = dialect.likeIgnoringCase();
    // Bound twice below, since each "?" takes its own value. SQLite has no default escape
    // character, so without the ESCAPE clauses the backslashes would be matched as text.
    const std::string pattern = likePattern(keyword);
    return parties(m_c.query("SELECT " + columns().selectList() +
                                 " FROM parties WHERE shop_id = ? AND type = ? AND (name " + like +
                                 " ? ESCAPE '\\' OR phone_number LIKE ? ESCAPE '\\')" + kByName +
                                 " LIMIT ?",
                             {shopId, std::string(partyTypeText(type)), pattern, pattern, limit}));
}

bool PartyRepository::update(const std::string &shopId, const std::string &id,
                             const PartyFields &fields, std::int64_t now)
{
    Party changed;
    changed.fields = fields;
    auto params = columns().updateValues(changed);
    // These three follow the SET values because their placeholders come last in the statement:
    // updated_at, then shop_id and id.
    params.insert(params.end(), {now, shopId, id});
    return m_c.exec("UPDATE parties SET " + columns().updateAssignments() +
                        ", updated_at = ?, version = version + 1 WHERE shop_id = ? AND id = ?",
                    params) > 0;
}

bool PartyRepository::remove(const std::string &shopId, const std::string &id)
{
    return m_c.exec("DELETE FROM parties WHERE shop_id = ? AND id = ?", {shopId, id}) > 0;
}

} // namespace tavlo
