#pragma once

#include "models/reporttype.h"
#include "net/httpclient.h"

#include <QDateTime>

#include <optional>

/**
 * A report request: the period's first and last day (local midnight of each,
 * as picked) and the kind. All three are absent when made.
 */
struct ReportInput
{
    std::optional<QDateTime> start_date;
    std::optional<QDateTime> end_date;
    std::optional<ReportType> type;

    /**
     * The query form, in this order: "start_date" as UTC with "Z"
     * (2024-03-04T18:30:00.000Z for a start of 5 March at UTC+5:30),
     * "end_date" as the end's day plus 86 399 s in local time without a zone
     * (2024-03-05T23:59:59.000), "type" as the kind's name. Absent fields send
     * no key.
     */
    [[nodiscard]] QueryParams toQuery() const;
};
