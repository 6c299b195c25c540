/*
 * Converts report kinds to and from their text names. Going back, a text is compared with the name
 * of each listed kind, so a new kind has to be added to both the list and the switch before it can
 * be recognised.
 */
#include "reporttype.h"

namespace reporttype {

namespace {
const QString kPrefix = QStringLiteral("ReportType.");
} // namespace

QList<ReportType> all()
{
    return {ReportType::sale,    ReportType::saleReturn, ReportType::purchase,
            ReportType::expense, ReportType::stock,      ReportType::estimate};
}

QString name(ReportType type)
{
    switch (type) {
    case ReportType::sale:
        return QStringLiteral("sale");
    case ReportType::purchase:
        return QStringLiteral("purchase");
    case ReportType::expense:
        return QStringLiteral("expense");
    case ReportType::stock:
        return QStringLiteral("stock");
    case ReportType::estimate:
        return QStringLiteral("estimate");
    case ReportType::saleReturn:
        return QStringLiteral("saleReturn");
    }
    return {};
}

QString qualifiedName(ReportType type)
{
    return kPrefix + name(type);
}

std::optional<ReportType> fromName(const QString &text)
{
    // The prefix is optional and cut off once: "ReportType.sale" loses 11 characters and becomes
    // "sale". The comparison below is case-sensitive, so "Sale" gives nothing.
    const QString bare = text.startsWith(kPrefix) ? text.mid(kPrefix.size()) : text;
    for (const ReportType type : all())
        if (name(type) == bare)
            return type;
    return std::nullopt;
}

} // namespace reporttype
