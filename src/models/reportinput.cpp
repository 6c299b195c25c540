/*
 * Turns a report request into query parameters, skipping unset fields.
 */
#include "reportinput.h"

QueryParams ReportInput::toQuery() const
{
    QueryParams query;
    if (start_date)
        query.append({QStringLiteral("start_date"),
                      start_date->toUTC().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzzZ"))});
    // One second less than 24 hours: added to midnight, it reaches 23:59:59 and so covers the last
    // day.
    if (end_date)
        query.append(
            {QStringLiteral("end_date"), end_date->toLocalTime().addSecs(86400 - 1).toString(
                                             QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz"))});
    if (type)
        query.append({QStringLiteral("type"), reporttype::name(*type)});
    return query;
}
