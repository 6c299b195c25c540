#pragma once

#include <QList>
#include <QString>

#include <optional>

/**
 * The report kinds. Each name is the "type" sent to the backend; prefixed with
 * "ReportType." it names the kind inside the application (the report table's
 * argument carries it, e.g. "ReportType.saleReturn").
 */
enum class ReportType { sale, purchase, expense, stock, estimate, saleReturn };

namespace reporttype {

/** Every kind, in the order the reports page lists them. */
[[nodiscard]] QList<ReportType> all();
/** "sale", "purchase", "expense", "stock", "estimate", "saleReturn". */
[[nodiscard]] QString name(ReportType type);
/** "ReportType." followed by the name. */
[[nodiscard]] QString qualifiedName(ReportType type);
/** The kind of a name, with or without the "ReportType." prefix; nothing for another text. */
[[nodiscard]] std::optional<ReportType> fromName(const QString &text);

} // namespace reporttype
