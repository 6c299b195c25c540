#pragma once

#include "models/expense.h"
#include "models/order.h"
#include "models/product.h"
#include "models/reportinput.h"
#include "net/apiv1service.h"

#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <optional>
#include <variant>

class ReportRows;

/** Created. */
struct ReportInitial
{};
/** A report was asked for (and stays so when its request failed). */
struct ReportLoading
{};
/**
 * A report's rows, in the order the backend sent them, and `type`, the kind
 * the request was made for. Expense and stock reports carry their records
 * too; order reports only their prepared rows (a year's orders as records
 * would take several times the memory of their rows).
 */
struct ReportsView
{
    ReportType type = ReportType::sale;
    std::optional<QList<Expense>> expenses;
    std::optional<ProductList> products;
    /** The report table's rows, prepared on the reading thread. */
    std::shared_ptr<const ReportRows> rows;
};

using ReportState = std::variant<ReportInitial, ReportLoading, ReportsView>;

/**
 * Reports through ReportService, one ReportState at a time.
 *
 * `getReport` emits ReportLoading, asks for the input's kind and emits
 * ReportsView with the rows under the kind's key ("sales" for sales and for
 * returns, "purchase", "expense", "estimates"; "inventories" of the stock
 * request), read from the answer's bytes with the fast report reader, and the
 * table's rows prepared from them. A failed request, or an answer without its list, leaves
 * ReportLoading. Only the latest request counts: an earlier one answering
 * late is dropped, so rows never show under another kind than the one last
 * asked for. Answers are read on a thread of their own while they arrive.
 */
class ReportCubit : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("A ReportCubit belongs to its page object")
    Q_DISABLE_COPY_MOVE(ReportCubit)
    Q_PROPERTY(Kind kind READ kind NOTIFY stateChanged)

public:
    enum class Kind {
        Initial, ///< ReportInitial
        Loading, ///< ReportLoading
        View,    ///< ReportsView
    };
    Q_ENUM(Kind)

    explicit ReportCubit(QObject *parent = nullptr);
    explicit ReportCubit(ApiV1Service api, QObject *parent = nullptr);
    ~ReportCubit() override;

    [[nodiscard]] const ReportState &state() const { return m_state; }
    [[nodiscard]] Kind kind() const { return static_cast<Kind>(m_state.index()); }
    /**
     * Why the last answer could not be shown although it arrived (an entry that
     * does not decode, a missing list); empty otherwise. A failed request has
     * been shown by the backend client and leaves this empty.
     */
    [[nodiscard]] QString unreadable() const { return m_unreadable; }

    /** Loading, the request, then ReportsView; true when the rows were shown. */
    QCoro::Task<bool> getReport(ReportInput input);

Q_SIGNALS:
    void stateChanged();

private:
    void emitState(ReportState state);

    ApiV1Service m_api;
    ReportState m_state = ReportInitial{};
    quint64 m_generation = 0;
    QString m_unreadable;
};
