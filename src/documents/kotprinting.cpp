#include "kotprinting.h"

#include "core/logging.h"

namespace tavlo::documents {

QCoro::Task<KotPrintResult> printKot(KOTService kots, DocumentDelivery delivery, KotInput input,
                                     QString kotId, RollWidth pdfWidth)
{
    KotPrintResult result;
    const auto lines = co_await kots.getKotData(kotId);
    if (!lines)
        co_return result;
    result.read = true;
    input.lines = *lines;
    input.moment = QDateTime::currentDateTime();
    DocumentDelivery::LayoutMaker ticket = [input](RollWidth width) {
        return kotLayout(input, width);
    };
    result.delivery =
        co_await delivery.deliver(std::move(ticket), pdfWidth, QString::fromLatin1(kKotFileName));
    if (!result.delivery.delivered)
        co_return result;
    const ApiResponse marker = co_await kots.appendPrintMarker(kotId);
    result.marked = marker.isSuccess();
    if (!result.marked)
        qCWarning(lcDocuments) << "KOT printed, its marker not stored";
    co_return result;
}

} // namespace tavlo::documents
