#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <variant>
#include <vector>

namespace tavlo {

class AnswerCache;

/** Binary value (pictures). */
struct Blob
{
    std::string bytes;
};

/** A bound parameter or a result cell. */
using Value = std::variant<std::monostate, std::int64_t, double, std::string, Blob, bool>;

/**
 * A cell read as another kind, the way every engine's rows convert it
 * (Row's readers and in-place Cells use these): null and kinds without a
 * reading give nothing (0 for integerOf).
 */
[[nodiscard]] std::optional<std::string> textOf(const Value &v);
[[nodiscard]] std::int64_t integerOf(const Value &v);
[[nodiscard]] std::optional<double> realOf(const Value &v);

/** One result row; cells are in the order of the SELECT list. */
class Row
{
public:
    std::vector<Value> cells;

    [[nodiscard]] bool isNull(std::size_t i) const;
    [[nodiscard]] std::string text(std::size_t i) const; // "" when null
    [[nodiscard]] std::optional<std::string> optText(std::size_t i) const;
    [[nodiscard]] std::int64_t integer(std::size_t i) const; // 0 when null
    [[nodiscard]] double real(std::size_t i) const;          // 0 when null
    [[nodiscard]] std::optional<double> optReal(std::size_t i) const;
    [[nodiscard]] bool boolean(std::size_t i) const;
    [[nodiscard]] std::string blob(std::size_t i) const;
};

/**
 * The cells of the row a read is on, read where the engine holds them, not
 * copied: valid only during the call that hands them out.
 */
class Cells
{
public:
    [[nodiscard]] virtual bool isNull(std::size_t i) const = 0;
    [[nodiscard]] virtual std::string_view text(std::size_t i) const = 0; // "" when null
    [[nodiscard]] virtual std::int64_t integer(std::size_t i) const = 0;  // 0 when null
    [[nodiscard]] virtual double real(std::size_t i) const = 0;           // 0 when null
    /** The cell copied as a row's cell is (query() reads it so). */
    [[nodiscard]] virtual Value value(std::size_t i) const = 0;

protected:
    ~Cells() = default;
};

/** A database failure. Its message is for the log only, never for a client. */
class DatabaseError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

/** A unique or primary key was violated. */
class ConstraintError : public DatabaseError
{
public:
    using DatabaseError::DatabaseError;
};

enum class Dialect { Sqlite, Postgres };

/**
 * A read of one shop's rows written so that it can follow the shop's login
 * check in the same statement (see TokenRepository::ownerWith): `sql` is a
 * SELECT that names the shop's id as `s.id`, and its cells come after the
 * check's. Without LATERAL (SQLite) the same read is the check's statement
 * with `columns` added to its SELECT list, `join` (a LEFT JOIN on `s.id`)
 * after its tables and `tail` (ORDER BY, LIMIT) after its WHERE; `params`
 * serve both forms (the tail takes none).
 */
struct ShopRead
{
    std::string sql;
    std::vector<Value> params;
    std::string columns;
    std::string join;
    std::string tail;
};

/**
 * Takes a row of a ShopRead made with the login check, where its cells are;
 * the read's cells from `first` on. Returns false to stop.
 */
using ShopReadCells = std::function<bool(const Cells &cells, std::size_t first)>;

/**
 * One open connection. SQL uses "?" placeholders; every value is bound, never
 * spliced into the text.
 */
class Connection
{
public:
    virtual ~Connection() = default;
    [[nodiscard]] virtual Dialect dialect() const = 0;
    virtual std::vector<Row> query(std::string_view sql, const std::vector<Value> &params = {}) = 0;
    /**
     * query() for a look-up whose best plan is the same whatever the values
     * (a match on a unique key or an index's leading columns, newest first):
     * PostgreSQL may then plan it once per connection instead of on every
     * call. Anything whose plan depends on the values (patterns, ranges,
     * offsets) goes through query().
     */
    virtual std::vector<Row> lookup(std::string_view sql, const std::vector<Value> &params)
    {
        return query(sql, params);
    }
    /**
     * Streams the rows of a query to fn one at a time, without holding them
     * all in memory (reports, exports). fn returns false to stop early.
     */
    virtual void each(std::string_view sql, const std::vector<Value> &params,
                      const std::function<bool(const Row &)> &fn) = 0;
    /**
     * query() handing each row's cells to fn where they are, for answers
     * written straight from them; fn returns false to stop. By default the
     * rows are read as query() reads them.
     */
    virtual void eachInPlace(std::string_view sql, const std::vector<Value> &params,
                             const std::function<bool(const Cells &)> &fn);
    /** lookup() handing each row's cells to fn where they are, as eachInPlace() does. */
    virtual void lookupInPlace(std::string_view sql, const std::vector<Value> &params,
                               const std::function<bool(const Cells &)> &fn);
    /** Runs a statement and returns the number of changed rows. */
    virtual std::int64_t exec(std::string_view sql, const std::vector<Value> &params = {}) = 0;
    /** Runs several statements without parameters (schema scripts). */
    virtual void script(std::string_view sql) = 0;
    virtual void begin() = 0;
    virtual void commit() = 0;
    virtual void rollback() noexcept = 0;
    /**
     * A number that differs whenever the database has changed since it was
     * last read, whoever changed it (this connection, another one, another
     * process). Read it inside a read transaction (while a statement of
     * it is open): it then names that transaction's snapshot. Nothing
     * when the engine has no such number (PostgreSQL).
     */
    virtual std::optional<std::uint32_t> dataVersion() { return std::nullopt; }
    /** The answers this connection keeps (see keptAnswer()); null when it keeps none. */
    virtual AnswerCache *answerCache() { return nullptr; }
};

/**
 * A pool of connections to one database. Connections are opened on demand up
 * to a maximum and handed out one per caller. A thread that already holds a
 * connection and asks for another gets it without waiting for the maximum
 * (a read made inside a transaction never waits for a connection that other
 * threads, waiting the same way, will not return).
 */
class Database
{
public:
    using Factory = std::function<std::unique_ptr<Connection>()>;

    Database(Dialect dialect, Factory factory, std::size_t maxConnections);
    virtual ~Database() = default;
    Database(const Database &) = delete;
    Database &operator=(const Database &) = delete;

    [[nodiscard]] Dialect dialect() const { return m_dialect; }

    class Lease
    {
    public:
        Lease(Database &db, std::unique_ptr<Connection> c);
        Lease(Lease &&o) noexcept
            : m_db(std::exchange(o.m_db, nullptr)), m_conn(std::move(o.m_conn))
        {}
        Lease &operator=(Lease &&) = delete;
        ~Lease();
        Connection *operator->() const { return m_conn.get(); }
        Connection &operator*() const { return *m_conn; }
        /** Drops a connection that failed instead of returning it to the pool. */
        void discard() { m_conn.reset(); }

    private:
        Database *m_db;
        std::unique_ptr<Connection> m_conn;
    };

    /**
     * A connection of the pool; beyondMaximum: one even when the maximum is
     * out (opened for the caller, closed again on return).
     */
    Lease acquire(bool beyondMaximum = false);

    /** Connections open now (idle or handed out). */
    [[nodiscard]] std::size_t openConnections();

    /** Runs fn on a connection of the pool, outside a transaction (reads). */
    template <typename F> auto read(F &&fn)
    {
        Lease lease = acquire();
        return fn(*lease);
    }

    /**
     * read() for a read that lasts as long as a client takes to receive it
     * (an answer streamed while its rows are read): it never waits for the
     * pool's maximum, so that a few slow downloads cannot hold every
     * connection the other requests need. Only workers make such reads, so
     * their number stays bounded by the workers'.
     */
    template <typename F> auto stream(F &&fn)
    {
        Lease lease = acquire(true);
        return fn(*lease);
    }

    /**
     * Runs fn in a transaction; rolls back when it throws. Repositories made
     * on the connection fn receives share the transaction: all or nothing.
     */
    template <typename F> auto transaction(F &&fn)
    {
        Lease lease = acquire();
        lease->begin();
        try {
            if constexpr (std::is_void_v<decltype(fn(*lease))>) {
                fn(*lease);
                lease->commit();
            } else {
                auto result = fn(*lease);
                lease->commit();
                return result;
            }
        } catch (...) {
            lease->rollback();
            throw;
        }
    }

private:
    void release(std::unique_ptr<Connection> c);

    Dialect m_dialect;
    Factory m_factory;
    std::size_t m_max;
    std::size_t m_open = 0;
    std::vector<std::unique_ptr<Connection>> m_idle;
    std::mutex m_mutex;
    std::condition_variable m_cv;
};

/**
 * Opens an SQLite database file (WAL mode); each connection keeps up to
 * answerEntries answers (0: none, see keptAnswer()).
 */
std::unique_ptr<Database> openSqlite(const std::string &path, std::size_t maxConnections,
                                     std::size_t answerEntries = 0);
/** Opens a PostgreSQL database from a libpq connection URL. */
std::unique_ptr<Database> openPostgres(const std::string &url, std::size_t maxConnections);

} // namespace tavlo
