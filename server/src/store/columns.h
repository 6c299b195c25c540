#pragma once

#include "store/database.h"

#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace tavlo {

/**
 * One column of an entity's table: its name, how a cell is read into the
 * record and how the record's value is bound. An editable column is one that
 * an update of the record writes.
 */
template <typename T> struct Column
{
    const char *name;
    std::function<void(T &record, const Row &row, std::size_t cell)> read;
    std::function<Value(const T &record)> write;
    bool editable = false;
};

namespace cells {

// Cells into members, by the member's type.
inline void readCell(const Row &r, std::size_t i, std::string &m)
{
    m = r.text(i);
}
inline void readCell(const Row &r, std::size_t i, std::optional<std::string> &m)
{
    m = r.optText(i);
}
inline void readCell(const Row &r, std::size_t i, std::int64_t &m)
{
    m = r.integer(i);
}
inline void readCell(const Row &r, std::size_t i, std::optional<std::int64_t> &m)
{
    m = r.isNull(i) ? std::nullopt : std::optional(r.integer(i));
}
inline void readCell(const Row &r, std::size_t i, double &m)
{
    m = r.real(i);
}
inline void readCell(const Row &r, std::size_t i, std::optional<double> &m)
{
    m = r.optReal(i);
}
inline void readCell(const Row &r, std::size_t i, bool &m)
{
    m = r.boolean(i);
}
inline void readCell(const Row &r, std::size_t i, std::optional<bool> &m)
{
    m = r.isNull(i) ? std::nullopt : std::optional(r.boolean(i));
}

// Members into bound values; flags are stored as the integers 0 and 1.
inline Value cellValue(const std::string &m)
{
    return m;
}
inline Value cellValue(std::int64_t m)
{
    return m;
}
inline Value cellValue(double m)
{
    return m;
}
inline Value cellValue(bool m)
{
    return std::int64_t{m ? 1 : 0};
}
template <typename V> Value cellValue(const std::optional<V> &m)
{
    return m ? cellValue(*m) : Value();
}

} // namespace cells

enum class Editable { No, Yes };

/**
 * A column bound to a member of the record: member(record) returns a
 * reference to it, and the member's type says how cells are read and bound.
 */
template <typename T, typename Member>
Column<T> column(const char *name, Member member, Editable editable = Editable::No)
{
    return Column<T>{
        name,
        [member](T &record, const Row &row, std::size_t cell) {
            cells::readCell(row, cell, member(record));
        },
        [member](const T &record) { return cells::cellValue(member(const_cast<T &>(record))); },
        editable == Editable::Yes};
}

/**
 * The columns of an entity, in one place: the SELECT list, the row reader and
 * the INSERT and UPDATE forms all come from this table, so no query repeats
 * column positions.
 */
template <typename T> class ColumnTable
{
public:
    ColumnTable(std::string table, std::initializer_list<Column<T>> columns)
        : m_table(std::move(table)), m_columns(columns)
    {
        for (const Column<T> &c : m_columns) {
            if (!m_select.empty())
                m_select += ", ";
            m_select += c.name;
        }
    }

    [[nodiscard]] const std::string &table() const { return m_table; }
    [[nodiscard]] std::size_t size() const { return m_columns.size(); }

    /** The place of the column named name in the SELECT list; size() when there is none. */
    [[nodiscard]] std::size_t position(std::string_view name) const
    {
        for (std::size_t i = 0; i < m_columns.size(); ++i)
            if (name == m_columns[i].name)
                return i;
        return m_columns.size();
    }

    /** "a, b, c" */
    [[nodiscard]] const std::string &selectList() const { return m_select; }
    /** "p.a, p.b, p.c" for a table named p in a join. */
    [[nodiscard]] std::string selectList(std::string_view alias) const
    {
        std::string out;
        for (const Column<T> &c : m_columns) {
            if (!out.empty())
                out += ", ";
            out.append(alias).append(".").append(c.name);
        }
        return out;
    }

    /** Reads a record from the cells starting at first (cells before it belong to other columns). */
    [[nodiscard]] T read(const Row &row, std::size_t first = 0) const
    {
        T record{};
        for (std::size_t i = 0; i < m_columns.size(); ++i)
            m_columns[i].read(record, row, first + i);
        return record;
    }

    /** INSERT INTO table (every column) VALUES (?, ...) */
    [[nodiscard]] std::string insertSql() const
    {
        std::string marks;
        for (std::size_t i = 0; i < m_columns.size(); ++i)
            marks += i ? ", ?" : "?";
        return "INSERT INTO " + m_table + " (" + m_select + ") VALUES (" + marks + ")";
    }
    [[nodiscard]] std::vector<Value> insertValues(const T &record) const
    {
        std::vector<Value> out;
        out.reserve(m_columns.size());
        for (const Column<T> &c : m_columns)
            out.push_back(c.write(record));
        return out;
    }

    /** "a = ?, b = ?" over the editable columns but `except`, for an UPDATE. */
    [[nodiscard]] std::string
    updateAssignments(const std::vector<std::string_view> &except = {}) const
    {
        std::string out;
        for (const Column<T> &c : m_columns) {
            if (!c.editable || excluded(c, except))
                continue;
            if (!out.empty())
                out += ", ";
            out.append(c.name).append(" = ?");
        }
        return out;
    }
    /** The values of `updateAssignments(except)`, in its order. */
    [[nodiscard]] std::vector<Value>
    updateValues(const T &record, const std::vector<std::string_view> &except = {}) const
    {
        std::vector<Value> out;
        for (const Column<T> &c : m_columns)
            if (c.editable && !excluded(c, except))
                out.push_back(c.write(record));
        return out;
    }

private:
    static bool excluded(const Column<T> &c, const std::vector<std::string_view> &except)
    {
        for (std::string_view name : except)
            if (name == c.name)
                return true;
        return false;
    }

    std::string m_table;
    std::vector<Column<T>> m_columns;
    std::string m_select;
};

} // namespace tavlo
