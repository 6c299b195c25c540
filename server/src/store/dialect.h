#pragma once

#include "store/database.h"

#include <string>
#include <string_view>

namespace tavlo {

/**
 * What differs between the two SQL engines. Statements are written once; the
 * few words that differ come from here, and schema scripts name them with
 * placeholders that expand() fills in.
 */
class SqlDialect
{
public:
    explicit SqlDialect(Dialect d) : m_dialect(d) {}

    [[nodiscard]] Dialect engine() const { return m_dialect; }
    [[nodiscard]] bool isPostgres() const { return m_dialect == Dialect::Postgres; }

    /** An auto-numbered integer key column named seq (stable, unlike SQLite's implicit rowid). */
    [[nodiscard]] const char *autoKey() const
    {
        return isPostgres() ? "seq BIGSERIAL PRIMARY KEY" : "seq INTEGER PRIMARY KEY";
    }
    /** LIKE that ignores case (SQLite's LIKE already does for ASCII). */
    [[nodiscard]] const char *likeIgnoringCase() const { return isPostgres() ? "ILIKE" : "LIKE"; }

    /** Replaces {SEQ} in a schema script with autoKey(). */
    [[nodiscard]] std::string expand(std::string_view script) const;

private:
    Dialect m_dialect;
};

} // namespace tavlo
