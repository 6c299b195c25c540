#pragma once

#include "models/expense.h"
#include "models/order.h"
#include "models/product.h"
#include "models/reporttype.h"

#include <QByteArray>
#include <QList>
#include <QString>

#include <cstddef>
#include <memory>
#include <optional>

class ReportRows;

/**
 * Reads a report answer's bytes straight into records with simdjson, a parser
 * some fifty times faster than the tree library used for the small wire forms
 * (a busy shop's year is an answer of about 95 MB).
 *
 * The answer is scanned for the entries of its list and each entry is parsed
 * by itself (a parsed document of the whole answer would take more memory
 * than the records); long lists are read in parts on several threads.
 * Orders, lines and products are read field by field into the same records
 * `Order::fromMap` makes; a product, party or shop met again is read once. An entry holding something the fast reader does not
 * expect (a value of an unusual kind, a malformed date) is read by the records'
 * own decoders instead, so the result and the error of a bad entry are theirs.
 */
namespace reportdecoder {

/** A report's rows, or why there are none. */
struct Decoded
{
    std::optional<QList<std::shared_ptr<Order>>> orders;
    std::optional<QList<Expense>> expenses;
    std::optional<ProductList> products;
    /** The table's rows prepared from them (order and stock kinds; expenses too). */
    std::shared_ptr<const ReportRows> rows;
    /** Entries the fast reader left to the records' own decoders (slow; unusual values only). */
    std::size_t entriesReadByRecords = 0;
    /** Empty when the rows were read. */
    QString problem;

    [[nodiscard]] bool ok() const { return problem.isEmpty(); }
};

/** Lists of at least this many orders are read in parts on several threads. */
inline std::size_t readInParallelFrom = 4000;

/** The key under which the answer to a kind holds its rows ("sales" for sales and returns). */
[[nodiscard]] const char *keyOf(ReportType type);

/**
 * Reads the list of `type` from an answer's bytes and prepares the table's
 * rows. Thread-safe: meant for a worker thread. The bytes are parsed in place
 * and released once every entry is read: hand them over (std::move) so that a
 * large answer is not held twice.
 */
[[nodiscard]] Decoded decode(ReportType type, QByteArray bytes);

} // namespace reportdecoder
