// PostgreSQL connections through libpq. Statements are written with "?"
// placeholders and rewritten to $1, $2, ... here; values always travel as
// bound parameters.
#include "store/database.h"
#include "store/statementcache.h"

#include <libpq-fe.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <forward_list>
#include <memory>
#include <string>

namespace tavlo {
namespace {

// Type OIDs from pg_type.h.
constexpr Oid kBoolOid = 16;
constexpr Oid kByteaOid = 17;
constexpr Oid kInt8Oid = 20;
constexpr Oid kInt2Oid = 21;
constexpr Oid kInt4Oid = 23;
constexpr Oid kFloat4Oid = 700;
constexpr Oid kFloat8Oid = 701;
constexpr Oid kNumericOid = 1700;
constexpr Oid kTextOid = 25;
constexpr Oid kBpcharOid = 1042;
constexpr Oid kVarcharOid = 1043;

// Result columns whose binary form reads into the same cell as their text
// form: a kept statement whose columns are all of these asks for binary
// results (no number printed by the server and parsed again here, no hex
// for bytea). REAL and NUMERIC stay text: their binary forms would give
// other doubles than the texts do.
bool readsAsBinary(Oid type)
{
    switch (type) {
    case kBoolOid:
    case kByteaOid:
    case kInt8Oid:
    case kInt2Oid:
    case kInt4Oid:
    case kFloat8Oid:
    case kTextOid:
    case kBpcharOid:
    case kVarcharOid:
        return true;
    default:
        return false;
    }
}

// Big-endian integers of the binary format.
std::uint64_t bigEndian(const char *s, int bytes)
{
    std::uint64_t v = 0;
    for (int i = 0; i < bytes; ++i)
        v = (v << 8) | static_cast<unsigned char>(s[i]);
    return v;
}

// A kept statement: its name on the server and the result format it asks for.
struct Kept
{
    std::string name;
    int resultFormat = 0; // 1: binary
};

std::string toDollarPlaceholders(std::string_view sql)
{
    std::string out;
    out.reserve(sql.size() + 16);
    int n = 0;
    char quote = 0;
    for (char c : sql) {
        if (quote) {
            if (c == quote)
                quote = 0;
            out += c;
        } else if (c == '\'' || c == '"') {
            quote = c;
            out += c;
        } else if (c == '?') {
            out += '$';
            out += std::to_string(++n);
        } else {
            out += c;
        }
    }
    return out;
}

std::string unhexBytea(const char *s, int len)
{
    std::string out;
    if (len >= 2 && s[0] == '\\' && s[1] == 'x') {
        auto nib = [](char c) -> int {
            if (c >= '0' && c <= '9')
                return c - '0';
            if (c >= 'a' && c <= 'f')
                return c - 'a' + 10;
            if (c >= 'A' && c <= 'F')
                return c - 'A' + 10;
            return 0;
        };
        out.reserve(static_cast<std::size_t>(len - 2) / 2);
        for (int i = 2; i + 1 < len; i += 2)
            out += static_cast<char>((nib(s[i]) << 4) | nib(s[i + 1]));
    } else {
        out.assign(s, static_cast<std::size_t>(len));
    }
    return out;
}

using ResultPtr = std::unique_ptr<PGresult, decltype(&PQclear)>;

// Bound values in libpq's form: texts, except bytea (binary) with explicit types.
struct Params
{
    explicit Params(const std::vector<Value> &params)
        : storage(params.size()), values(params.size(), nullptr), lengths(params.size(), 0),
          formats(params.size(), 0), types(params.size(), 0)
    {
        for (std::size_t i = 0; i < params.size(); ++i) {
            const Value &v = params[i];
            if (std::holds_alternative<std::monostate>(v))
                continue;
            if (auto n = std::get_if<std::int64_t>(&v)) {
                storage[i] = std::to_string(*n);
                types[i] = kInt8Oid;
            } else if (auto d = std::get_if<double>(&v)) {
                char buf[64];
                std::snprintf(buf, sizeof buf, "%.17g", *d);
                storage[i] = buf;
                types[i] = kFloat8Oid;
            } else if (auto s = std::get_if<std::string>(&v)) {
                storage[i] = *s;
            } else if (auto b = std::get_if<Blob>(&v)) {
                storage[i] = b->bytes;
                formats[i] = 1;
                types[i] = kByteaOid;
            } else if (auto f = std::get_if<bool>(&v)) {
                storage[i] = *f ? "true" : "false";
                types[i] = kBoolOid;
            }
            values[i] = storage[i].data();
            lengths[i] = static_cast<int>(storage[i].size());
        }
    }
    [[nodiscard]] int count() const { return static_cast<int>(values.size()); }

    std::vector<std::string> storage;
    std::vector<const char *> values;
    std::vector<int> lengths;
    std::vector<int> formats;
    std::vector<Oid> types;
};

// A cell in the binary format, of a type readsAsBinary() accepts.
Value binaryCell(Oid type, const char *v, int len)
{
    switch (type) {
    case kBoolOid:
        return len > 0 && v[0] != 0;
    case kInt2Oid:
        return std::int64_t{static_cast<std::int16_t>(bigEndian(v, 2))};
    case kInt4Oid:
        return std::int64_t{static_cast<std::int32_t>(bigEndian(v, 4))};
    case kInt8Oid:
        return static_cast<std::int64_t>(bigEndian(v, 8));
    case kFloat8Oid: {
        const std::uint64_t bits = bigEndian(v, 8);
        double d;
        std::memcpy(&d, &bits, sizeof d);
        return d;
    }
    case kByteaOid:
        return Blob{std::string(v, static_cast<std::size_t>(len))};
    default: // texts: the same bytes in both formats
        return std::string(v, static_cast<std::size_t>(len));
    }
}

// Whether a column's cells are texts in a Row (their bytes are the text in
// both result formats); every other type cellValue() reads as its own kind.
bool readsAsText(Oid type)
{
    switch (type) {
    case kBoolOid:
    case kByteaOid:
    case kInt2Oid:
    case kInt4Oid:
    case kInt8Oid:
    case kFloat4Oid:
    case kFloat8Oid:
    case kNumericOid:
        return false;
    default:
        return true;
    }
}

// One cell of a result as a row's cell holds it.
Value cellValue(const PGresult *res, int r, int c)
{
    if (PQgetisnull(res, r, c))
        return std::monostate{};
    const char *v = PQgetvalue(res, r, c);
    const int len = PQgetlength(res, r, c);
    if (PQfformat(res, c) == 1)
        return binaryCell(PQftype(res, c), v, len);
    switch (PQftype(res, c)) {
    case kBoolOid:
        return v[0] == 't';
    case kInt2Oid:
    case kInt4Oid:
    case kInt8Oid:
        return static_cast<std::int64_t>(std::strtoll(v, nullptr, 10));
    case kFloat4Oid:
    case kFloat8Oid:
    case kNumericOid:
        return std::strtod(v, nullptr);
    case kByteaOid:
        return Blob{unhexBytea(v, len)};
    default:
        return std::string(v, static_cast<std::size_t>(len));
    }
}

/**
 * A row of a result as Cells, read where libpq holds it: a text is handed
 * over as libpq holds it, any other cell read as a Row would read it.
 */
class PgCells final : public Cells
{
public:
    PgCells(const PGresult *res, int row) : m_res(res), m_row(row), m_columns(PQnfields(res)) {}

    bool isNull(std::size_t i) const override
    {
        return !has(i) || PQgetisnull(m_res, m_row, static_cast<int>(i));
    }
    std::string_view text(std::size_t i) const override
    {
        if (isNull(i))
            return {};
        const int c = static_cast<int>(i);
        if (readsAsText(PQftype(m_res, c)))
            return {PQgetvalue(m_res, m_row, c),
                    static_cast<std::size_t>(PQgetlength(m_res, m_row, c))};
        return m_kept.emplace_front(textOf(value(i)).value_or(std::string()));
    }
    std::int64_t integer(std::size_t i) const override { return integerOf(value(i)); }
    double real(std::size_t i) const override { return realOf(value(i)).value_or(0.0); }
    Value value(std::size_t i) const override
    {
        return has(i) ? cellValue(m_res, m_row, static_cast<int>(i)) : Value();
    }

private:
    [[nodiscard]] bool has(std::size_t i) const { return i < static_cast<std::size_t>(m_columns); }

    const PGresult *m_res;
    int m_row;
    int m_columns;
    mutable std::forward_list<std::string> m_kept; // allocates nothing while empty
};

class PgConnection final : public Connection
{
public:
    explicit PgConnection(const std::string &url)
    {
        m_conn = PQconnectdb(url.c_str());
        if (!m_conn || PQstatus(m_conn) != CONNECTION_OK) {
            // libpq's message may name host and user, never the password.
            std::string msg = m_conn ? PQerrorMessage(m_conn) : "out of memory";
            PQfinish(m_conn);
            throw DatabaseError("postgres connect: " + msg);
        }
        setUp();
    }
    ~PgConnection() override { PQfinish(m_conn); }
    [[nodiscard]] Dialect dialect() const override { return Dialect::Postgres; }

    std::vector<Row> query(std::string_view sql, const std::vector<Value> &params) override
    {
        return rowsOf(run(sql, params));
    }

    std::vector<Row> lookup(std::string_view sql, const std::vector<Value> &params) override
    {
        return rowsOf(runPrepared(sql, params));
    }

    void eachInPlace(std::string_view sql, const std::vector<Value> &params,
                     const std::function<bool(const Cells &)> &fn) override
    {
        eachRowOf(run(sql, params), fn);
    }

    void lookupInPlace(std::string_view sql, const std::vector<Value> &params,
                       const std::function<bool(const Cells &)> &fn) override
    {
        eachRowOf(runPrepared(sql, params), fn);
    }

    // The rows of a result handed over where libpq holds them.
    static void eachRowOf(const ResultPtr &res, const std::function<bool(const Cells &)> &fn)
    {
        const int rows = PQntuples(res.get());
        for (int r = 0; r < rows; ++r)
            if (!fn(PgCells(res.get(), r)))
                return;
    }

    static std::vector<Row> rowsOf(const ResultPtr &res)
    {
        std::vector<Row> rows;
        int nrows = PQntuples(res.get());
        rows.resize(static_cast<std::size_t>(nrows));
        for (int r = 0; r < nrows; ++r)
            readRow(res.get(), r, rows[static_cast<std::size_t>(r)]);
        return rows;
    }

    // Single-row mode: libpq hands over each row as it arrives instead of
    // collecting the whole result first.
    void each(std::string_view sql, const std::vector<Value> &params,
              const std::function<bool(const Row &)> &fn) override
    {
        reconnectIfBroken();
        Params p(params);
        std::string text = toDollarPlaceholders(sql);
        if (!PQsendQueryParams(m_conn, text.c_str(), p.count(), p.types.data(), p.values.data(),
                               p.lengths.data(), p.formats.data(), 0))
            throw DatabaseError(std::string("postgres send: ") + PQerrorMessage(m_conn));
        PQsetSingleRowMode(m_conn);
        bool wanted = true;
        std::exception_ptr failure;
        Row row;
        // Every result must be read, even after fn stopped or failed, before
        // the connection can run the next statement.
        while (PGresult *raw = PQgetResult(m_conn)) {
            ResultPtr res(raw, &PQclear);
            ExecStatusType st = PQresultStatus(raw);
            if (st == PGRES_SINGLE_TUPLE) {
                if (!wanted || failure)
                    continue;
                readRow(raw, 0, row);
                try {
                    wanted = fn(row);
                } catch (...) {
                    failure = std::current_exception();
                }
            } else if (st != PGRES_TUPLES_OK && !failure) {
                try {
                    check(raw, "postgres query");
                } catch (...) {
                    failure = std::current_exception();
                }
            }
        }
        if (failure)
            std::rethrow_exception(failure);
    }

    std::int64_t exec(std::string_view sql, const std::vector<Value> &params) override
    {
        ResultPtr res = run(sql, params);
        const char *n = PQcmdTuples(res.get());
        return n && *n ? std::strtoll(n, nullptr, 10) : 0;
    }

    void script(std::string_view sql) override
    {
        std::string text(sql);
        ResultPtr res(PQexec(m_conn, text.c_str()), &PQclear);
        check(res.get(), "postgres script");
    }

    void begin() override { script("BEGIN"); }
    void commit() override { script("COMMIT"); }
    void rollback() noexcept override
    {
        PGresult *r = PQexec(m_conn, "ROLLBACK");
        PQclear(r);
    }

private:
    void setUp()
    {
        // No statement may hold a worker for ever.
        script("SET client_min_messages TO WARNING; SET statement_timeout = '30s'");
    }

    void reconnectIfBroken()
    {
        if (PQstatus(m_conn) != CONNECTION_BAD)
            return;
        // The server restarted: reconnect once. Its prepared statements and
        // settings went with the old session.
        PQreset(m_conn);
        m_statements.clear([](const Kept &) {});
        if (PQstatus(m_conn) == CONNECTION_OK)
            setUp();
    }

    /**
     * The server-side prepared statement for a text and its parameter types
     * for the length of one call, prepared on its first use on this
     * connection.
     */
    class Prepared
    {
    public:
        Prepared(PgConnection &c, std::string_view sql, const Params &p) : m_c(c)
        {
            m_key.assign(sql);
            m_key += '\0';
            for (Oid type : p.types)
                m_key.append(std::to_string(type)).append(",");
            if (auto cached = m_c.m_statements.take(m_key)) {
                m_kept = std::move(*cached);
                return;
            }
            std::string name = "tavlo_" + std::to_string(++m_c.m_prepared);
            std::string text = toDollarPlaceholders(sql);
            ResultPtr res(
                PQprepare(m_c.m_conn, name.c_str(), text.c_str(), p.count(), p.types.data()),
                &PQclear);
            m_c.check(res.get(), "postgres prepare");
            m_kept.name = std::move(name); // kept only once it exists on the server
            // Once per statement and connection: the result's column types.
            ResultPtr described(PQdescribePrepared(m_c.m_conn, m_kept.name.c_str()), &PQclear);
            m_c.check(described.get(), "postgres describe");
            bool binary = true;
            for (int col = 0; col < PQnfields(described.get()); ++col)
                binary = binary && readsAsBinary(PQftype(described.get(), col));
            m_kept.resultFormat = binary ? 1 : 0;
        }
        ~Prepared()
        {
            if (!m_kept.name.empty() && PQstatus(m_c.m_conn) == CONNECTION_OK)
                m_c.m_statements.put(m_key, std::move(m_kept),
                                     [this](const Kept &kept) { m_c.deallocate(kept.name); });
        }
        Prepared(const Prepared &) = delete;
        Prepared &operator=(const Prepared &) = delete;
        [[nodiscard]] const std::string &name() const { return m_kept.name; }
        [[nodiscard]] int resultFormat() const { return m_kept.resultFormat; }

    private:
        PgConnection &m_c;
        std::string m_key;
        Kept m_kept;
    };

    void deallocate(const std::string &name)
    {
        // Only between statements: nothing else is in flight on the connection.
        PQclear(PQexec(m_conn, ("DEALLOCATE " + name).c_str()));
    }

    void check(PGresult *res, const char *what)
    {
        ExecStatusType st = res ? PQresultStatus(res) : PGRES_FATAL_ERROR;
        if (st == PGRES_COMMAND_OK || st == PGRES_TUPLES_OK)
            return;
        std::string msg =
            std::string(what) + ": " + (res ? PQresultErrorMessage(res) : PQerrorMessage(m_conn));
        const char *state = res ? PQresultErrorField(res, PG_DIAG_SQLSTATE) : nullptr;
        if (state && std::strncmp(state, "23", 2) == 0)
            throw ConstraintError(msg);
        throw DatabaseError(msg);
    }

    ResultPtr run(std::string_view sql, const std::vector<Value> &params)
    {
        reconnectIfBroken();
        Params p(params);
        std::string text = toDollarPlaceholders(sql);
        ResultPtr res(PQexecParams(m_conn, text.c_str(), p.count(), p.types.data(), p.values.data(),
                                   p.lengths.data(), p.formats.data(), 0),
                      &PQclear);
        check(res.get(), "postgres query");
        return res;
    }

    // A kept, named statement: after a few calls PostgreSQL reuses one plan
    // for it when that plan costs no more than those made for the values.
    ResultPtr runPrepared(std::string_view sql, const std::vector<Value> &params)
    {
        reconnectIfBroken();
        Params p(params);
        Prepared st(*this, sql, p);
        ResultPtr res(PQexecPrepared(m_conn, st.name().c_str(), p.count(), p.values.data(),
                                     p.lengths.data(), p.formats.data(), st.resultFormat()),
                      &PQclear);
        check(res.get(), "postgres query");
        return res;
    }

    static void readRow(const PGresult *res, int r, Row &row)
    {
        const int ncols = PQnfields(res);
        row.cells.clear();
        row.cells.reserve(static_cast<std::size_t>(ncols));
        for (int c = 0; c < ncols; ++c)
            row.cells.push_back(cellValue(res, r, c));
    }

    PGconn *m_conn = nullptr;
    StatementCache<Kept> m_statements;
    std::uint64_t m_prepared = 0; // statements prepared so far: their names
};

} // namespace

std::unique_ptr<Database> openPostgres(const std::string &url, std::size_t maxConnections)
{
    auto db = std::make_unique<Database>(
        Dialect::Postgres, [url] { return std::make_unique<PgConnection>(url); }, maxConnections);
    db->acquire(); // connects now, so a bad URL fails at start
    return db;
}

} // namespace tavlo
