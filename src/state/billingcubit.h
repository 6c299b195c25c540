#pragma once

#include "models/order.h"
#include "net/apiv1service.h"
#include "services/savekeys.h"

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <variant>

/** Created. */
struct BillingInitial
{};
/** A request is under way (and stays so when it failed in the client). */
struct BillingLoading
{};
/** The pending bills, in the order received. */
struct BillingListRender
{
    QList<std::shared_ptr<Order>> bills;
};
/** A create, update or delete was accepted. */
struct BillingSuccess
{};
/** A create, update or delete was answered with a status above 300. */
struct BillingError
{};

using BillingState =
    std::variant<BillingInitial, BillingLoading, BillingListRender, BillingSuccess, BillingError>;

/**
 * Pending bills through BillingService, one BillingState at a time.
 *
 * A request that fails in the backend client (an error status, a time-out, no
 * network) leaves the state BillingLoading and hands the failure to the caller;
 * the client has already shown the backend's message.
 *
 *     BillingCubit billing(keys);                 // the sale entry screen's keys
 *     auto answer = co_await billing.createBillingOrder(bill);
 *     co_await billing.getBillingOrders();        // BillingListRender{bills}
 */
class BillingCubit : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("A BillingCubit belongs to its page object")
    Q_DISABLE_COPY_MOVE(BillingCubit)
    Q_PROPERTY(Kind kind READ kind NOTIFY stateChanged)

public:
    /** The current state's kind, for views. */
    enum class Kind {
        Initial,    ///< BillingInitial
        Loading,    ///< BillingLoading
        ListRender, ///< BillingListRender
        Success,    ///< BillingSuccess
        Error,      ///< BillingError
    };
    Q_ENUM(Kind)

    /** Uses the process's backend client; saves get keys of their own. */
    explicit BillingCubit(QObject *parent = nullptr);
    /**
     * `keys` are the Idempotency-Key values of the screen that saves (shared
     * with its KOT requests), so that saving the same bill again is a retry.
     */
    explicit BillingCubit(std::shared_ptr<SaveKeys> keys, QObject *parent = nullptr);
    BillingCubit(ApiV1Service api, std::shared_ptr<SaveKeys> keys, QObject *parent = nullptr);
    ~BillingCubit() override;

    [[nodiscard]] const BillingState &state() const { return m_state; }
    [[nodiscard]] Kind kind() const { return static_cast<Kind>(m_state.index()); }
    /** The bills of BillingListRender; empty in the other states. */
    [[nodiscard]] QList<std::shared_ptr<Order>> bills() const;

    /**
     * Loading; GET "/billingOrder/all"; ListRender with each element of
     * "allBillingOrder" decoded (an element that does not decode is left out
     * and logged). A failure, or an answer without the list, stays Loading.
     */
    QCoro::Task<> getBillingOrders();
    /** Loading; the create request; Success (status up to 300) or Error. Returns the answer. */
    QCoro::Task<ApiResponse> createBillingOrder(Order bill);
    /** Loading; the update request; Success or Error. Returns the answer. */
    QCoro::Task<ApiResponse> updateBillingOrder(Order bill);
    /** Loading; the delete request; Success or Error. */
    QCoro::Task<> deleteBillingOrder(QString kotId);

Q_SIGNALS:
    void stateChanged();

private:
    void emitState(BillingState state);
    void finish(const ApiResponse &response);

    ApiV1Service m_api;
    std::shared_ptr<SaveKeys> m_keys;
    BillingState m_state = BillingInitial{};
};
