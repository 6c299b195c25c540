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

/**
 * Prints an earlier ticket once more: `input` with its own lines, made now and
 * delivered. The log is left as it is (no read, no marker): those lines were
 * marked when the ticket was first made.
 */
[[nodiscard]] QCoro::Task<DeliveryResult> reprintKot(DocumentDelivery delivery, KotInput input,
                                                     RollWidth pdfWidth);

/** The roll of a stored KOT size: 57 mm for "57mm", 80 mm for anything else. */
[[nodiscard]] RollWidth kotRollWidth(const QString &size);

/**
 * The shop a ticket is made for: the "user" of "/me". A ticket is still made
 * when the account cannot be loaded (the kitchen needs it more than the
 * heading): the account is then empty.
 */
[[nodiscard]] QCoro::Task<User> kotAccount(ApiV1Service api);

} // namespace tavlo::documents
