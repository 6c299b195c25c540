// SQLite connections: one file, WAL mode, one connection per worker thread.
#include "store/answercache.h"
#include "store/database.h"
#include "store/statementcache.h"

#include <sqlite3.h>

#include <memory>
#include <string>

namespace tavlo {
namespace {

sqlite3_stmt *prepare(sqlite3 *db, std::string_view sql)
{
    sqlite3_stmt *st = nullptr;
    if (sqlite3_prepare_v3(db, sql.data(), static_cast<int>(sql.size()), SQLITE_PREPARE_PERSISTENT,
                           &st, nullptr) != SQLITE_OK) {
        sqlite3_finalize(st);
        throw DatabaseError(std::string("sqlite prepare: ") + sqlite3_errmsg(db));
    }
    return st;
}

void finalize(sqlite3_stmt *st)
{
    sqlite3_finalize(st);
}

// A cell of the row a statement is on, copied.
Value cellValue(sqlite3_stmt *st, int i)
{
    switch (sqlite3_column_type(st, i)) {
    case SQLITE_INTEGER:
        return static_cast<std::int64_t>(sqlite3_column_int64(st, i));
    case SQLITE_FLOAT:
        return sqlite3_column_double(st, i);
    case SQLITE_TEXT:
        return std::string(reinterpret_cast<const char *>(sqlite3_column_text(st, i)),
                           static_cast<std::size_t>(sqlite3_column_bytes(st, i)));
    case SQLITE_BLOB: {
        const void *p = sqlite3_column_blob(st, i);
        int len = sqlite3_column_bytes(st, i);
        return Blob{std::string(static_cast<const char *>(p), static_cast<std::size_t>(len))};
    }
    default:
        return std::monostate{};
    }
}

// The cells of the row a statement is on; text stays valid until its next step.
class StatementCells final : public Cells
{
public:
    explicit StatementCells(sqlite3_stmt *st) : m_st(st) {}
    bool isNull(std::size_t i) const override
    {
        return sqlite3_column_type(m_st, column(i)) == SQLITE_NULL;
    }
    std::string_view text(std::size_t i) const override
    {
        const auto *p = reinterpret_cast<const char *>(sqlite3_column_text(m_st, column(i)));
        if (!p)
            return {};
        return {p, static_cast<std::size_t>(sqlite3_column_bytes(m_st, column(i)))};
    }
    std::int64_t integer(std::size_t i) const override
    {
        return sqlite3_column_int64(m_st, column(i));
    }
    double real(std::size_t i) const override { return sqlite3_column_double(m_st, column(i)); }
    Value value(std::size_t i) const override { return cellValue(m_st, column(i)); }

private:
    static int column(std::size_t i) { return static_cast<int>(i); }
    sqlite3_stmt *m_st;
};

class SqliteConnection final : public Connection
{
public:
    SqliteConnection(const std::string &path, std::size_t answerEntries)
    {
        if (answerEntries > 0)
            m_answers = std::make_unique<AnswerCache>(AnswerCache::Limits{answerEntries});
        int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX;
        if (sqlite3_open_v2(path.c_str(), &m_db, flags, nullptr) != SQLITE_OK) {
            std::string msg = m_db ? sqlite3_errmsg(m_db) : "out of memory";
            sqlite3_close(m_db);
            throw DatabaseError("sqlite open: " + msg);
        }
        sqlite3_busy_timeout(m_db, 10000);
        script("PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL; PRAGMA foreign_keys=ON;");
    }
    ~SqliteConnection() override
    {
        m_statements.clear(finalize);
        sqlite3_close(m_db);
    }
    [[nodiscard]] Dialect dialect() const override { return Dialect::Sqlite; }

    std::vector<Row> query(std::string_view sql, const std::vector<Value> &params) override
    {
        // Each row read in place, not copied from a row read for each().
        std::vector<Row> rows;
        stepRows(sql, params, [&rows](sqlite3_stmt *st) {
            readRow(st, rows.emplace_back());
            return true;
        });
        return rows;
    }

    // SQLite hands out one row per step, so streaming costs nothing extra.
    void each(std::string_view sql, const std::vector<Value> &params,
              const std::function<bool(const Row &)> &fn) override
    {
        Row row;
        stepRows(sql, params, [&](sqlite3_stmt *st) {
            readRow(st, row);
            return fn(row);
        });
    }

    void eachInPlace(std::string_view sql, const std::vector<Value> &params,
                     const std::function<bool(const Cells &)> &fn) override
    {
        stepRows(sql, params, [&](sqlite3_stmt *st) { return fn(StatementCells(st)); });
    }

    // Every statement is kept: a look-up is a query.
    void lookupInPlace(std::string_view sql, const std::vector<Value> &params,
                       const std::function<bool(const Cells &)> &fn) override
    {
        eachInPlace(sql, params, fn);
    }

    std::int64_t exec(std::string_view sql, const std::vector<Value> &params) override
    {
        Statement st(*this, sql);
        bind(st.get(), params);
        int rc;
        while ((rc = sqlite3_step(st.get())) == SQLITE_ROW) {
        }
        if (rc != SQLITE_DONE)
            fail("sqlite exec", rc);
        return sqlite3_changes64(m_db);
    }

    void script(std::string_view sql) override
    {
        std::string text(sql);
        char *err = nullptr;
        if (sqlite3_exec(m_db, text.c_str(), nullptr, nullptr, &err) != SQLITE_OK) {
            std::string msg = err ? err : "unknown";
            sqlite3_free(err);
            throw DatabaseError("sqlite script: " + msg);
        }
    }

    // IMMEDIATE takes the write lock up front, so two writers never deadlock
    // while upgrading a read lock.
    void begin() override { script("BEGIN IMMEDIATE"); }
    void commit() override { script("COMMIT"); }
    void rollback() noexcept override { sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr); }

    // The pager's count: it moves with every commit of this connection, and
    // when a read transaction starts on a file that others have changed
    // (PRAGMA data_version misses this connection's own commits).
    std::optional<std::uint32_t> dataVersion() override
    {
        unsigned int version = 0;
        if (sqlite3_file_control(m_db, "main", SQLITE_FCNTL_DATA_VERSION, &version) != SQLITE_OK)
            return std::nullopt;
        return version;
    }

    AnswerCache *answerCache() override { return m_answers.get(); }

private:
    /**
     * A statement of the connection's cache for the length of one call,
     * prepared on its first use. Whatever way the call ends, the statement
     * is reset (its read snapshot ends) and its values are let go.
     */
    class Statement
    {
    public:
        Statement(SqliteConnection &c, std::string_view sql) : m_c(c), m_sql(sql)
        {
            auto cached = m_c.m_statements.take(m_sql);
            m_stmt = cached ? *cached : prepare(m_c.m_db, sql);
        }
        ~Statement()
        {
            sqlite3_reset(m_stmt);
            sqlite3_clear_bindings(m_stmt);
            m_c.m_statements.put(m_sql, m_stmt, finalize);
        }
        Statement(const Statement &) = delete;
        Statement &operator=(const Statement &) = delete;
        sqlite3_stmt *get() const { return m_stmt; }

    private:
        SqliteConnection &m_c;
        std::string m_sql;
        sqlite3_stmt *m_stmt = nullptr;
    };

    // Runs the statement, handing it to fn on each row until fn returns false.
    template <typename F>
    void stepRows(std::string_view sql, const std::vector<Value> &params, F &&fn)
    {
        Statement st(*this, sql);
        bind(st.get(), params);
        for (;;) {
            int rc = sqlite3_step(st.get());
            if (rc == SQLITE_DONE)
                break;
            if (rc != SQLITE_ROW)
                fail("sqlite step", rc);
            if (!fn(st.get()))
                break;
        }
    }

    [[noreturn]] void fail(const char *what, int rc)
    {
        std::string msg = std::string(what) + ": " + sqlite3_errmsg(m_db);
        if ((rc & 0xff) == SQLITE_CONSTRAINT)
            throw ConstraintError(msg);
        throw DatabaseError(msg);
    }

    // Texts and blobs are bound where they are (no copy): every caller's
    // values outlive its Statement, which clears the bindings when it ends.
    void bind(sqlite3_stmt *st, const std::vector<Value> &params)
    {
        for (std::size_t k = 0; k < params.size(); ++k) {
            int i = static_cast<int>(k) + 1;
            const Value &v = params[k];
            int rc = SQLITE_OK;
            if (std::holds_alternative<std::monostate>(v))
                rc = sqlite3_bind_null(st, i);
            else if (auto n = std::get_if<std::int64_t>(&v))
                rc = sqlite3_bind_int64(st, i, *n);
            else if (auto d = std::get_if<double>(&v))
                rc = sqlite3_bind_double(st, i, *d);
            else if (auto s = std::get_if<std::string>(&v))
                rc = sqlite3_bind_text64(st, i, s->data(), s->size(), SQLITE_STATIC, SQLITE_UTF8);
            else if (auto b = std::get_if<Blob>(&v))
                rc = sqlite3_bind_blob64(st, i, b->bytes.data(), b->bytes.size(), SQLITE_STATIC);
            else if (auto f = std::get_if<bool>(&v))
                rc = sqlite3_bind_int(st, i, *f ? 1 : 0);
            if (rc != SQLITE_OK)
                fail("sqlite bind", rc);
        }
    }

    static void readRow(sqlite3_stmt *st, Row &row)
    {
        int n = sqlite3_column_count(st);
        row.cells.clear();
        row.cells.reserve(static_cast<std::size_t>(n));
        for (int i = 0; i < n; ++i)
            row.cells.push_back(cellValue(st, i));
    }

    sqlite3 *m_db = nullptr;
    StatementCache<sqlite3_stmt *> m_statements;
    std::unique_ptr<AnswerCache> m_answers;
};

} // namespace

std::unique_ptr<Database> openSqlite(const std::string &path, std::size_t maxConnections,
                                     std::size_t answerEntries)
{
    // Before the library's first use: without it every allocation of every
    // connection takes one process-wide lock to count memory, which workers
    // reading at once queue on. (Refused harmlessly when the library is
    // already initialized.)
    static const int unusedMemoryCount = sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
    (void)unusedMemoryCount;
    auto db = std::make_unique<Database>(
        Dialect::Sqlite,
        [path, answerEntries] { return std::make_unique<SqliteConnection>(path, answerEntries); },
        maxConnections);
    db->acquire(); // opens the file now, so a bad path fails at start
    return db;
}

} // namespace tavlo
