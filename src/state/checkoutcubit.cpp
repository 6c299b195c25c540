/*
 * Runs the checkout's saves and count reads and turns their answers into a CheckoutState. A save
 * emits CheckoutLoading, awaits its service with m_keys and gives the answer to finishSave, which
 * records the response and number before it emits the outcome. Count reads go through countRead,
 * which emits only on failure. The cubit can be destroyed while a request is under way, so each
 * coroutine tests its QPointer before it uses members after an await.
 */
#include "checkoutcubit.h"

#include "core/logging.h"
#include "services/counts.h"
#include "services/estimateservice.h"
#include "services/purchaseservice.h"
#include "services/salesreturnservice.h"
#include "services/salesservice.h"

#include <QPointer>

CheckoutCubit::CheckoutCubit(QObject *parent) : QObject(parent) {}

CheckoutCubit::CheckoutCubit(ApiV1Service api, QObject *parent) : QObject(parent), m_api(api) {}

CheckoutCubit::~CheckoutCubit() = default;

void CheckoutCubit::emitState(CheckoutState state)
{
    m_state = state;
    Q_EMIT stateChanged();
}

// Common end of the saves. recordKey names the object in the answer that holds the stored order,
// and numberKey the member in it that holds the number.
void CheckoutCubit::finishSave(const ApiResponse &response, const char *recordKey,
                               const char *numberKey, const QString &numberSent)
{
    // Stored before either state is emitted, so a listener can read the response from its slot.
    m_lastResponse = response;
    if (!response.isSuccess()) {
        qCDebug(lcState) << "save failed:" << response.errorText;
        emitState(CheckoutError{});
        return;
    }
    // The number sent is only the fallback. If "42" was sent and the record says "43",
    // m_savedNumber becomes "43"; if the record or its string number is absent, it stays "42". An
    // empty number counts as none.
    m_savedNumber = numberSent.isEmpty() ? std::nullopt : std::optional<QString>(numberSent);
    const tavlo::Json &body = response.body;
    if (body.is_object() && body.contains(recordKey) && body[recordKey].is_object()) {
        const tavlo::Json &record = body[recordKey];
        if (record.contains(numberKey) && record[numberKey].is_string())
            m_savedNumber = QString::fromStdString(record[numberKey].get<std::string>());
    }
    // Emitted last, because listeners to the success may read the saved number at once.
    emitState(CheckoutSuccess{});
}

QCoro::Task<> CheckoutCubit::createSalesOrder(Order order, QString invoiceNum)
{
    QPointer<CheckoutCubit> self(this);
    emitState(CheckoutLoading{});
    SalesService service(m_api);
    const ApiResponse response =
        co_await service.createSalesOrder(std::move(order), invoiceNum, m_keys);
    if (self)
        finishSave(response, "salesOrder", "invoiceNum", invoiceNum);
}

QCoro::Task<> CheckoutCubit::createPurchaseOrder(Order order, QString invoiceNum)
{
    QPointer<CheckoutCubit> self(this);
    emitState(CheckoutLoading{});
    PurchaseService service(m_api);
    const ApiResponse response =
        co_await service.createPurchaseOrder(std::move(order), invoiceNum, m_keys);
    if (self)
        finishSave(response, "purchaseOrder", "invoiceNum", invoiceNum);
}

QCoro::Task<> CheckoutCubit::createSalesReturn(Order order, QString invoiceNum, QString totalText)
{
    QPointer<CheckoutCubit> self(this);
    emitState(CheckoutLoading{});
    SalesReturnService service(m_api);
    const ApiResponse response =
        co_await service.createSalesReturnOrder(std::move(order), invoiceNum, totalText, m_keys);
    if (self)
        finishSave(response, "salesReturn", "invoiceNum", invoiceNum);
}

QCoro::Task<> CheckoutCubit::createEstimateOrder(Order order, QString estimateNum)
{
    QPointer<CheckoutCubit> self(this);
    emitState(CheckoutLoading{});
    EstimateService service(m_api);
    const ApiResponse response =
        co_await service.createEstimateOrder(std::move(order), estimateNum, m_keys);
    if (self)
        finishSave(response, "estimate", "estimateNum", estimateNum);
}

QCoro::Task<> CheckoutCubit::updateEstimateOrder(Order order)
{
    QPointer<CheckoutCubit> self(this);
    emitState(CheckoutLoading{});
    // Read before the order is moved into the request below; an order without an estimate number
    // gives an empty string.
    const QString number = order.estimateNum.value_or(QString());
    EstimateService service(m_api);
    const ApiResponse response = co_await service.updateEstimateOrder(std::move(order), m_keys);
    if (self)
        finishSave(response, "estimate", "estimateNum", number);
}

// Two requests in sequence: the estimate is updated with the order as it stands, and only a
// successful update is followed by the conversion into a sale.
QCoro::Task<> CheckoutCubit::convertEstimateToSales(Order order, QString invoiceNum)
{
    QPointer<CheckoutCubit> self(this);
    emitState(CheckoutLoading{});
    EstimateService service(m_api);
    // A copy of the shared pointer, because the second request still needs the keys and the cubit
    // may be gone by then.
    const auto keys = m_keys;
    // The order is passed by copy here and moved only into the conversion, its last use.
    const ApiResponse updated = co_await service.updateEstimateOrder(order, keys);
    if (!updated.isSuccess()) {
        // No sale exists at this point, so the failure of the update is reported as the outcome of
        // the whole conversion.
        if (self)
            finishSave(updated, "estimate", "estimateNum", QString());
        co_return;
    }
    // Sent whether or not the cubit still exists, so a conversion that has begun is carried
    // through after the screen closes.
    const ApiResponse converted =
        co_await service.convertEstimateToSales(std::move(order), invoiceNum, keys);
    if (self)
        finishSave(converted, "salesOrder", "invoiceNum", invoiceNum);
}

// A readable count leaves the state alone, so reading a number does not look like a finished save;
// an unreadable one emits CheckoutError and returns nothing.
std::optional<qint64> CheckoutCubit::countRead(const ApiResponse &response, const char *key)
{
    m_lastCountResponse = response;
    const auto count = tavlo::countFrom(response, key);
    if (!count)
        emitState(CheckoutError{});
    return count;
}

QCoro::Task<std::optional<qint64>> CheckoutCubit::getSalesNum()
{
    QPointer<CheckoutCubit> self(this);
    const ApiResponse response = co_await SalesService(m_api).getNumberOfSales();
    // With the cubit gone, the count is decoded without recording the response or emitting, and
    // the caller still gets its result.
    co_return self ? countRead(response, "numSales") : tavlo::countFrom(response, "numSales");
}

QCoro::Task<std::optional<qint64>> CheckoutCubit::getPurchasesNum()
{
    QPointer<CheckoutCubit> self(this);
    const ApiResponse response = co_await PurchaseService(m_api).getNumberOfPurchases();
    co_return self ? countRead(response, "numPurchases")
                   : tavlo::countFrom(response, "numPurchases");
}

QCoro::Task<std::optional<qint64>> CheckoutCubit::getEstimateNum()
{
    QPointer<CheckoutCubit> self(this);
    const ApiResponse response = co_await EstimateService(m_api).getNumberOfEstimates();
    co_return self ? countRead(response, "numEstimates")
                   : tavlo::countFrom(response, "numEstimates");
}
