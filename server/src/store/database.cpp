/*
 * Holds what the engines share: reading a cell as another kind, the default in-place reads, and
 * the connection pool. Row's readers check for null or a missing cell first and then convert
 * through textOf(), integerOf() and realOf(). In the pool, acquire() hands out a Lease whose
 * destructor gives the connection back through release(). m_open counts idle and leased
 * connections alike and, like m_idle, changes only under m_mutex.
 */
#include "store/database.h"

#include <cstdlib>
#include <deque>

namespace tavlo {

namespace {

// A read row as Cells; text of other kinds of cells is kept for the row's time.
class RowCells final : public Cells
{
public:
    explicit RowCells(const Row &row) : m_row(row) {}
    bool isNull(std::size_t i) const override { return m_row.isNull(i); }
    std::string_view text(std::size_t i) const override
    {
        if (auto s = i < m_row.cells.size() ? std::get_if<std::string>(&m_row.cells[i]) : nullptr)
            return *s;
        // A deque, because adding at its end leaves the earlier strings where they are: views
        // already handed out for this row stay valid.
        return m_kept.emplace_back(m_row.text(i));
    }
    std::int64_t integer(std::size_t i) const override { return m_row.integer(i); }
    double real(std::size_t i) const override { return m_row.real(i); }
    Value value(std::size_t i) const override
    {
        return i < m_row.cells.size() ? m_row.cells[i] : Value();
    }

private:
    const Row &m_row;
    mutable std::deque<std::string> m_kept;
};

} // namespace

void Connection::eachInPlace(std::string_view sql, const std::vector<Value> &params,
                             const std::function<bool(const Cells &)> &fn)
{
    // query() has read all rows before the first call of fn, so stopping early saves only the
    // calls. An engine that can read in place overrides this.
    for (const Row &row : query(sql, params))
        if (!fn(RowCells(row)))
            break;
}

void Connection::lookupInPlace(std::string_view sql, const std::vector<Value> &params,
                               const std::function<bool(const Cells &)> &fn)
{
    for (const Row &row : lookup(sql, params))
        if (!fn(RowCells(row)))
            break;
}

bool Row::isNull(std::size_t i) const
{
    return i >= cells.size() || std::holds_alternative<std::monostate>(cells[i]);
}

std::string Row::text(std::size_t i) const
{
    return optText(i).value_or(std::string());
}

std::optional<std::string> textOf(const Value &v)
{
    if (auto s = std::get_if<std::string>(&v))
        return *s;
    if (auto n = std::get_if<std::int64_t>(&v))
        return std::to_string(*n);
    // Always six decimals: 0.5 becomes "0.500000".
    if (auto d = std::get_if<double>(&v))
        return std::to_string(*d);
    if (auto b = std::get_if<Blob>(&v))
        return b->bytes;
    if (auto b = std::get_if<bool>(&v))
        return *b ? "true" : "false";
    return std::nullopt;
}

std::int64_t integerOf(const Value &v)
{
    if (auto n = std::get_if<std::int64_t>(&v))
        return *n;
    // Cuts toward zero: 2.9 gives 2 and -2.9 gives -2.
    if (auto d = std::get_if<double>(&v))
        return static_cast<std::int64_t>(*d);
    if (auto b = std::get_if<bool>(&v))
        return *b ? 1 : 0;
    // Reads the leading number and ignores the rest: "12ab" gives 12, "abc" gives 0.
    if (auto s = std::get_if<std::string>(&v))
        return std::strtoll(s->c_str(), nullptr, 10);
    return 0;
}

std::optional<double> realOf(const Value &v)
{
    if (auto d = std::get_if<double>(&v))
        return *d;
    if (auto n = std::get_if<std::int64_t>(&v))
        return static_cast<double>(*n);
    if (auto s = std::get_if<std::string>(&v))
        return std::strtod(s->c_str(), nullptr);
    return std::nullopt;
}

std::optional<std::string> Row::optText(std::size_t i) const
{
    return isNull(i) ? std::nullopt : textOf(cells[i]);
}

std::int64_t Row::integer(std::size_t i) const
{
    return isNull(i) ? 0 : integerOf(cells[i]);
}

double Row::real(std::size_t i) const
{
    return optReal(i).value_or(0.0);
}

std::optional<double> Row::optReal(std::size_t i) const
{
    return isNull(i) ? std::nullopt : realOf(cells[i]);
}

bool Row::boolean(std::size_t i) const
{
    if (isNull(i))
        return false;
    if (auto b = std::get_if<bool>(&cells[i]))
        return *b;
    return integer(i) != 0;
}

std::string Row::blob(std::size_t i) const
{
    if (isNull(i))
        return {};
    if (auto b = std::get_if<Blob>(&cells[i]))
        return b->bytes;
    return text(i);
}

// A maximum of 0 becomes 1, otherwise a thread holding no lease would wait in acquire() forever.
Database::Database(Dialect dialect, Factory factory, std::size_t maxConnections)
    : m_dialect(dialect), m_factory(std::move(factory)), m_max(maxConnections ? maxConnections : 1)
{}

namespace {
// Leases the current thread holds, of any pool.
thread_local int t_leasesHeld = 0;
} // namespace

Database::Lease::Lease(Database &db, std::unique_ptr<Connection> c)
    : m_db(&db), m_conn(std::move(c))
{
    ++t_leasesHeld;
}

Database::Lease::~Lease()
{
    // A moved-from lease has no m_db and must not count or release again. After discard() the
    // connection is null, but release() still has to run to free its place.
    if (m_db) {
        --t_leasesHeld;
        m_db->release(std::move(m_conn));
    }
}

std::size_t Database::openConnections()
{
    std::lock_guard lock(m_mutex);
    return m_open;
}

Database::Lease Database::acquire(bool beyondMaximum)
{
    std::unique_lock lock(m_mutex);
    // A thread that already holds a lease must not wait here: if every holder waited for a second
    // connection, none would return its first.
    const bool unbounded = beyondMaximum || t_leasesHeld > 0;
    m_cv.wait(lock, [this, unbounded] { return !m_idle.empty() || m_open < m_max || unbounded; });
    if (!m_idle.empty()) {
        auto c = std::move(m_idle.back());
        m_idle.pop_back();
        return Lease(*this, std::move(c));
    }
    // The place is taken before the lock is dropped, so other threads count this connection while
    // the factory, which may be slow, runs without blocking them.
    ++m_open;
    lock.unlock();
    try {
        return Lease(*this, m_factory());
    } catch (...) {
        // Opening failed, so the place is given back and a waiting thread may try in its turn.
        lock.lock();
        --m_open;
        m_cv.notify_one();
        throw;
    }
}

void Database::release(std::unique_ptr<Connection> c)
{
    std::lock_guard lock(m_mutex);
    // With a maximum of 4 and 5 open, the next connection returned is closed and the count falls
    // to 4; the one after that goes back to the idle list.
    if (c && m_open <= m_max)
        m_idle.push_back(std::move(c));
    else
        --m_open; // failed, or opened beyond the maximum for a nested lease
    m_cv.notify_one();
}

} // namespace tavlo
