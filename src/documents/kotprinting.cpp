/*
 * Takes a kitchen ticket from the stored log to the printer and then records that it was printed.
 * printKot() reads, delivers and marks in that order, stopping at the first step that fails, so
 * its result tells how far it came. Its delivery step is reprintKot(), which never touches the
 * log.
 */
#include "kotprinting.h"

#include "core/logging.h"
#include "services/userservice.h"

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
    result.delivery = co_await reprintKot(std::move(delivery), std::move(input), pdfWidth);
    if (!result.delivery.delivered)
        co_return result;
    // Must follow the delivery: a marker stored first would drop the lines from the next print
    // even if no paper came out.
    const ApiResponse marker = co_await kots.appendPrintMarker(kotId);
    result.marked = marker.isSuccess();
    if (!result.marked)
        qCWarning(lcDocuments) << "KOT printed, its marker not stored";
    co_return result;
}

QCoro::Task<DeliveryResult> reprintKot(DocumentDelivery delivery, KotInput input,
                                       RollWidth pdfWidth)
{
    input.moment = QDateTime::currentDateTime();
    // The layout is made only when a width is asked for. The lambda holds its own copy of the
    // input, so the moment has to be set before this line.
    DocumentDelivery::LayoutMaker ticket = [input](RollWidth width) {
        return kotLayout(input, width);
    };
    co_return co_await delivery.deliver(std::move(ticket), pdfWidth,
                                        QString::fromLatin1(kKotFileName));
}

RollWidth kotRollWidth(const QString &size)
{
    return size == QLatin1String("57mm") ? RollWidth::mm57 : RollWidth::mm80;
}

QCoro::Task<User> kotAccount(ApiV1Service api)
{
    const ApiResponse response = co_await UserService(api).me();
    if (!response.failed() && response.status() < 300 && response.body.is_object() &&
        response.body.contains("user")) {
        QString error;
        if (auto user = User::fromMap(response.body["user"], &error))
            co_return std::move(*user);
        qCWarning(lcDocuments) << "the account does not decode; the KOT goes without it:" << error;
    }
    co_return User();
}

} // namespace tavlo::documents
