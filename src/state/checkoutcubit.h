#pragma once

#include "models/order.h"
#include "net/apiv1service.h"
#include "services/savekeys.h"

#include <QCoroTask>
#include <QObject>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <optional>
#include <variant>

/** Created; nothing submitted yet. */
struct CheckoutInitial
{};
/** A save request is under way. */
struct CheckoutLoading
{};
/** The order was saved. */
struct CheckoutSuccess
{};
/** A save or count request failed; the order may be submitted again. */
struct CheckoutError
{};

using CheckoutState =
    std::variant<CheckoutInitial, CheckoutLoading, CheckoutSuccess, CheckoutError>;

/**
 * The submission behind one checkout screen: reads the counts the numbers are
 * made from and saves the order, one submission at a time, reporting through
 * one CheckoutState at a time.
 *
 * Every save carries an Idempotency-Key from this cubit's SaveKeys: pressing
 * save again for the same order (after a time-out, a lost answer, a 409 for a
 * number another terminal took) sends the same key, so the backend stores the
 * order once and answers the retry as it answered the first time; a changed
 * order gets a new key. The number the backend stored the order under is
 * `savedNumber()`: print and share with it.
 *
 *     auto count = co_await cubit.getSalesNum();     // nothing: CheckoutError, stop
 *     if (count)
 *         co_await cubit.createSalesOrder(order, QString::number(*count + 1));
 *     if (cubit.kind() == CheckoutCubit::Kind::Success) ... cubit.savedNumber() ...
 *
 * A request started here finishes even when the screen closed meanwhile; the
 * cubit then emits nothing more.
 */
class CheckoutCubit : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("A CheckoutCubit belongs to its page object")
    Q_DISABLE_COPY_MOVE(CheckoutCubit)
    Q_PROPERTY(Kind kind READ kind NOTIFY stateChanged)

public:
    /** The current state's kind, for views. */
    enum class Kind {
        Initial, ///< CheckoutInitial
        Loading, ///< CheckoutLoading
        Success, ///< CheckoutSuccess
        Error,   ///< CheckoutError
    };
    Q_ENUM(Kind)

    /** Uses the process's backend client. */
    explicit CheckoutCubit(QObject *parent = nullptr);
    explicit CheckoutCubit(ApiV1Service api, QObject *parent = nullptr);
    ~CheckoutCubit() override;

    [[nodiscard]] const CheckoutState &state() const { return m_state; }
    [[nodiscard]] Kind kind() const { return static_cast<Kind>(m_state.index()); }

    /** Loading; SalesService::createSalesOrder; Success, or Error on any failure. */
    QCoro::Task<> createSalesOrder(Order order, QString invoiceNum);
    /** Loading; PurchaseService::createPurchaseOrder; Success or Error. */
    QCoro::Task<> createPurchaseOrder(Order order, QString invoiceNum);
    /** Loading; SalesReturnService::createSalesReturnOrder; Success or Error. */
    QCoro::Task<> createSalesReturn(Order order, QString invoiceNum, QString totalText);
    /** Loading; EstimateService::createEstimateOrder; Success or Error. */
    QCoro::Task<> createEstimateOrder(Order order, QString estimateNum);
    /** Loading; EstimateService::updateEstimateOrder; Success or Error. */
    QCoro::Task<> updateEstimateOrder(Order order);
    /**
     * Loading; the estimate updated, then converted into a sale numbered
     * `invoiceNum`; Success, or Error when either fails (no conversion after a
     * failed update).
     */
    QCoro::Task<> convertEstimateToSales(Order order, QString invoiceNum);

    /**
     * The highest invoice number of sales used so far ("numSales"). A failure
     * (or an answer without a whole number) gives nothing and CheckoutError,
     * without passing through Loading.
     */
    QCoro::Task<std::optional<qint64>> getSalesNum();
    /** As getSalesNum, for purchases ("numPurchases"). */
    QCoro::Task<std::optional<qint64>> getPurchasesNum();
    /** As getSalesNum, for estimates ("numEstimates"). */
    QCoro::Task<std::optional<qint64>> getEstimateNum();

    /**
     * The number the last saved order was stored under: the "invoiceNum" or
     * "estimateNum" of the record in the answer, else the number sent. A retry
     * the backend recognised answers with the first number, not the new one.
     */
    [[nodiscard]] std::optional<QString> savedNumber() const { return m_savedNumber; }
    /**
     * The answer of the last count request: when a count gave nothing although
     * this succeeded, the answer lacked its number.
     */
    [[nodiscard]] const ApiResponse &lastCountResponse() const { return m_lastCountResponse; }
    /** The answer of the last save request (also of a failed one). */
    [[nodiscard]] const ApiResponse &lastResponse() const { return m_lastResponse; }
    /** The keys of this screen's saves. */
    [[nodiscard]] std::shared_ptr<SaveKeys> saveKeys() const { return m_keys; }

Q_SIGNALS:
    void stateChanged();

private:
    void emitState(CheckoutState state);
    /** Records the answer of a save and emits Success or Error. */
    void finishSave(const ApiResponse &response, const char *recordKey, const char *numberKey,
                    const QString &numberSent);
    /** Emits CheckoutError when a count could not be read; passes the count on. */
    std::optional<qint64> countRead(const ApiResponse &response, const char *key);

    ApiV1Service m_api;
    std::shared_ptr<SaveKeys> m_keys = std::make_shared<SaveKeys>();
    CheckoutState m_state = CheckoutInitial{};
    std::optional<QString> m_savedNumber;
    ApiResponse m_lastResponse;
    ApiResponse m_lastCountResponse;
};
