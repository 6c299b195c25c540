/*
 * Runs the pending-bill requests and publishes their progress as a BillingState. An operation
 * emits BillingLoading, awaits a BillingService call and then, if the cubit is still alive, moves
 * on: the list request decodes its answer itself, while create, update and delete pass theirs to
 * finish. m_keys goes along with create and update, not with delete.
 */
#include "billingcubit.h"

#include "core/logging.h"
#include "services/billingservice.h"

#include <QPointer>

BillingCubit::BillingCubit(QObject *parent) : BillingCubit(std::shared_ptr<SaveKeys>(), parent) {}

BillingCubit::BillingCubit(std::shared_ptr<SaveKeys> keys, QObject *parent)
    : QObject(parent), m_keys(std::move(keys))
{}

BillingCubit::BillingCubit(ApiV1Service api, std::shared_ptr<SaveKeys> keys, QObject *parent)
    : QObject(parent), m_api(api), m_keys(std::move(keys))
{}

BillingCubit::~BillingCubit() = default;

QList<std::shared_ptr<Order>> BillingCubit::bills() const
{
    // The bills live only inside the state, so the next create, update or delete discards them and
    // getBillingOrders has to run again.
    if (const auto *list = std::get_if<BillingListRender>(&m_state))
        return list->bills;
    return {};
}

void BillingCubit::emitState(BillingState state)
{
    m_state = std::move(state);
    Q_EMIT stateChanged();
}

void BillingCubit::finish(const ApiResponse &response)
{
    if (response.failed())
        return; // the client reported it; the state stays BillingLoading
    // The limit is inclusive: an answer with 300 gives BillingSuccess, one with 301 BillingError.
    if (response.status() <= 300)
        emitState(BillingSuccess{});
    else
        emitState(BillingError{});
}

QCoro::Task<> BillingCubit::getBillingOrders()
{
    QPointer<BillingCubit> self(this);
    emitState(BillingLoading{});
    BillingService service(m_api);
    const ApiResponse response = co_await service.getAllBillingOrder();
    // self is tested first, since the cubit may have been destroyed during the await and emitState
    // would then touch a dead object.
    if (!self || response.failed())
        co_return;
    const tavlo::Json &body = response.body;
    if (!body.is_object() || !body.contains("allBillingOrder") ||
        !body["allBillingOrder"].is_array()) {
        qCWarning(lcState) << "pending bills answer without \"allBillingOrder\"";
        co_return;
    }
    BillingListRender list;
    for (const auto &element : body["allBillingOrder"]) {
        QString error;
        auto bill = Order::fromMap(element, &error);
        if (!bill) {
            qCWarning(lcState) << "a pending bill does not decode and is left out:" << error;
            // One bad element does not cost the rest: of five bills with one undecodable, four are
            // shown in their received order.
            continue;
        }
        list.bills.append(std::make_shared<Order>(std::move(*bill)));
    }
    // An empty array still arrives here and gives a list with no bills, which views can tell from
    // a failed load that stays in BillingLoading.
    emitState(std::move(list));
}

QCoro::Task<ApiResponse> BillingCubit::createBillingOrder(Order bill)
{
    QPointer<BillingCubit> self(this);
    emitState(BillingLoading{});
    BillingService service(m_api);
    const ApiResponse response = co_await service.createBillingOrder(std::move(bill), m_keys);
    if (self)
        finish(response);
    // The response is a local of the coroutine, so the caller gets the answer even when the cubit
    // is gone.
    co_return response;
}

QCoro::Task<ApiResponse> BillingCubit::updateBillingOrder(Order bill)
{
    QPointer<BillingCubit> self(this);
    emitState(BillingLoading{});
    BillingService service(m_api);
    const ApiResponse response = co_await service.updateBillingOrder(std::move(bill), m_keys);
    if (self)
        finish(response);
    co_return response;
}

QCoro::Task<> BillingCubit::deleteBillingOrder(QString kotId)
{
    QPointer<BillingCubit> self(this);
    emitState(BillingLoading{});
    BillingService service(m_api);
    const ApiResponse response = co_await service.deleteBillingOrder(kotId);
    if (self)
        finish(response);
}
