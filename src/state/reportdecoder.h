#pragma once

#include "models/expense.h"
#include "models/order.h"
#include "models/product.h"
#include "models/reporttype.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>

#include <cstddef>
#include <memory>
#include <optional>

class ReportRows;

/**
 * Reads a report answer's bytes straight into the report table's rows with
 * simdjson, a parser some fifty times faster than the tree library used for
 * the small wire forms (a busy shop's year is an answer of about 100 MB).
 *
 * The answer can be read as it arrives (`Reader`): a scan that follows only
 * strings and brackets finds the entries of its list, and each entry is
 * parsed by itself with a small reused parser, so that neither the whole
 * answer nor a parsed document of it is ever held. Orders are read in
 * batches, side by side on several threads; each batch's orders become
 * their lines at once and are dropped: the rows keep each order's texts and
 * payments, not the order. Orders, lines and products are read field by
 * field into the same records `Order::fromMap` makes; a product, party or
 * shop met again is read once. An entry holding something the fast reader
 * does not expect (a value of an unusual kind, a malformed date) is read by
 * the records' own decoders instead, so the result and the error of a bad
 * entry are theirs.
 */
namespace reportdecoder {

/** A report's rows, or why there are none. */
struct Decoded
{
    /** The records of the expense and stock kinds (orders are not kept: their rows are). */
    std::optional<QList<Expense>> expenses;
    std::optional<ProductList> products;
    /** The table's rows. */
    std::shared_ptr<const ReportRows> rows;
    /** Entries the fast reader left to the records' own decoders (slow; unusual values only). */
    std::size_t entriesReadByRecords = 0;
    /** Empty when the rows were read. */
    QString problem;

    [[nodiscard]] bool ok() const { return problem.isEmpty(); }
};

/** Orders are read in batches of this many, side by side on several threads. */
inline std::size_t entriesPerBatch = 2000;

/** The key under which the answer to a kind holds its rows ("sales" for sales and returns). */
[[nodiscard]] const char *keyOf(ReportType type);

/**
 * Reads one answer as it arrives: its pieces in order (`append`), then
 * `finish`. Used by one thread at a time (a worker thread); batches of
 * orders are read on threads of its own meanwhile.
 */
class Reader
{
public:
    explicit Reader(ReportType type);
    ~Reader();
    Q_DISABLE_COPY_MOVE(Reader)

    /** The next piece of the answer. */
    void append(QByteArrayView piece);
    /** The answer has ended: its rows, or why there are none. */
    [[nodiscard]] Decoded finish();

private:
    struct Private;
    std::unique_ptr<Private> d;
};

/** Reads a whole answer (thread-safe: meant for a worker thread). */
[[nodiscard]] Decoded decode(ReportType type, QByteArrayView bytes);

} // namespace reportdecoder
