#pragma once

#include "documentdelivery.h"
#include "kotdocument.h"
#include "services/kotservice.h"

#include <QCoroTask>

namespace tavlo::documents {

/** What became of printing a bill's KOT. */
struct KotPrintResult
{
    /** The net lines since the last print could be read. */
    bool read = false;
    DeliveryResult delivery;
    /** The "Printed" marker was appended: only after a delivery, and when the backend took it. */
    bool marked = false;
};

/**
 * Prints the KOT of `kotId`: reads the net lines since the last print, makes
 * the ticket from `input` (its moment set to now, its lines to those read) and
 * delivers it; only a delivered ticket (the PDF opened, or the printer
 * confirmed the whole job) gets the "Printed" marker. A ticket that did not
 * reach the printer keeps its lines for the next print, also when its PDF is
 * opened from the failure's "Open PDF".
 */
[[nodiscard]] QCoro::Task<KotPrintResult> printKot(KOTService kots, DocumentDelivery delivery,
                                                   KotInput input, QString kotId,
                                                   RollWidth pdfWidth);

} // namespace tavlo::documents
