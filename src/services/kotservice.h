#pragma once

#include "models/kot.h"
#include "net/apiv1service.h"
#include "savekeys.h"

#include <QList>

#include <memory>
#include <optional>

/**
 * Kitchen order tickets on the backend: an append-only log of lines per
 * pending bill, under the bill's "kotId".
 *
 *     KOTService kots;
 *     co_await kots.createKot(kot, keys);                    // a new bill's first lines
 *     co_await kots.updateKot(Kot{{}, kotId, changes}, keys); // lines appended
 *     auto lines = co_await kots.getKotData(kotId);         // what to print now
 */
class KOTService
{
public:
    KOTService() = default;
    explicit KOTService(ApiV1Service api) : m_api(api) {}

    /**
     * POST "/kot/new" {"kotId", "item": the lines}. The Idempotency-Key comes
     * from `keys` and leaves out the lines' "createdAt" (a retry remakes them).
     */
    QCoro::Task<ApiResponse> createKot(Kot kot, std::shared_ptr<SaveKeys> keys = {});

    /**
     * PUT "/kot/{kotId}" {"item": the new lines only}, appended after the lines
     * stored. A retry of the same lines keeps the key; other lines get a new
     * one. A print marker is sent without `keys`: each print is its own line.
     */
    QCoro::Task<ApiResponse> updateKot(Kot kot, std::shared_ptr<SaveKeys> keys = {});

    /** GET "/kot/{kotId}"; callers read "kot". */
    QCoro::Task<ApiResponse> getKot(QString kotId);

    /** `getKot` decoded: the ticket, or nothing when the request or the decoding failed. */
    QCoro::Task<std::optional<Kot>> loadKot(QString kotId);

    /**
     * The lines to print: `getKot`, then the net lines since the last print
     * marker (Kot::netLinesSinceLastPrint). Nothing when `getKot` failed.
     */
    QCoro::Task<std::optional<QList<KotLine>>> getKotData(QString kotId);

    /** Appends a print marker made now: `updateKot` with {"item": [marker]}. */
    QCoro::Task<ApiResponse> appendPrintMarker(QString kotId);

private:
    ApiV1Service m_api;
};
