#include "reportcubit.h"

#include "core/logging.h"
#include "services/reportservice.h"

#include <QCoroFuture>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>

namespace {

/** The key under which the answer to a kind holds its rows. */
const char *keyOf(ReportType type)
{
    switch (type) {
    case ReportType::sale:
    case ReportType::saleReturn:
        return "sales";
    case ReportType::purchase:
        return "purchase";
    case ReportType::expense:
        return "expense";
    case ReportType::stock:
        return "inventories";
    case ReportType::estimate:
        return "estimates";
    }
    return "";
}

/** The rows of an answer, or why there are none. */
struct Rows
{
    std::optional<ReportsView> view;
    QString problem;
};

template <class Record, class Decode>
std::optional<QList<Record>> decodeAll(const tavlo::Json &list, Decode decode, QString *problem)
{
    QList<Record> records;
    records.reserve(static_cast<qsizetype>(list.size()));
    for (std::size_t i = 0; i < list.size(); ++i) {
        QString error;
        auto record = decode(list[i], &error);
        if (!record) {
            *problem = QStringLiteral("Entry %1 of the report could not be read: %2")
                           .arg(i + 1)
                           .arg(error);
            return std::nullopt;
        }
        records.append(std::move(*record));
    }
    return records;
}

Rows readRows(ReportType type, const tavlo::Json &body)
{
    Rows rows;
    const char *key = keyOf(type);
    if (!body.is_object() || !body.contains(key) || !body[key].is_array()) {
        rows.problem = QStringLiteral("The report holds no \"%1\" list").arg(QLatin1String(key));
        return rows;
    }
    const tavlo::Json &list = body[key];
    ReportsView view;
    view.type = type;
    switch (type) {
    case ReportType::expense:
        view.expenses = decodeAll<Expense>(
            list, [](const tavlo::Json &j, QString *e) { return Expense::fromMap(j, e); },
            &rows.problem);
        if (!view.expenses)
            return rows;
        break;
    case ReportType::stock:
        view.products = decodeAll<std::shared_ptr<Product>>(
            list,
            [](const tavlo::Json &j, QString *e) -> std::optional<std::shared_ptr<Product>> {
                auto product = Product::fromMap(j, e);
                if (!product)
                    return std::nullopt;
                return std::make_shared<Product>(std::move(*product));
            },
            &rows.problem);
        if (!view.products)
            return rows;
        break;
    default:
        view.orders = decodeAll<std::shared_ptr<Order>>(
            list,
            [](const tavlo::Json &j, QString *e) -> std::optional<std::shared_ptr<Order>> {
                auto order = Order::fromMap(j, e);
                if (!order)
                    return std::nullopt;
                return std::make_shared<Order>(std::move(*order));
            },
            &rows.problem);
        if (!view.orders)
            return rows;
        break;
    }
    rows.view = std::move(view);
    return rows;
}

// Not a coroutine: the lambda's captures are made here, outside any coroutine frame.
QFuture<std::shared_ptr<Rows>> readOnWorker(ReportType type, std::shared_ptr<const tavlo::Json> body)
{
    return QtConcurrent::run(
        [type, body] { return std::make_shared<Rows>(readRows(type, *body)); });
}

std::size_t entriesOf(ReportType type, const tavlo::Json &body)
{
    const char *key = keyOf(type);
    return body.is_object() && body.contains(key) && body[key].is_array() ? body[key].size() : 0;
}

} // namespace

ReportCubit::ReportCubit(QObject *parent) : QObject(parent) {}

ReportCubit::ReportCubit(ApiV1Service api, QObject *parent) : QObject(parent), m_api(api) {}

ReportCubit::~ReportCubit() = default;

void ReportCubit::emitState(ReportState state)
{
    m_state = std::move(state);
    Q_EMIT stateChanged();
}

QCoro::Task<bool> ReportCubit::getReport(ReportInput input)
{
    const quint64 generation = ++m_generation;
    m_unreadable.clear();
    emitState(ReportLoading{});
    if (!input.type)
        co_return false;
    const ReportType type = *input.type;

    // The cubit lives as long as its page; a closed page drops the answer.
    const QPointer<ReportCubit> self(this);
    ReportService service(m_api);
    ApiResponse response;
    if (type == ReportType::stock)
        response = co_await service.getStockReport();
    else
        response = co_await service.getAllReport(input);
    if (!self || generation != m_generation || !response.isSuccess())
        co_return false;

    Rows rows;
    if (entriesOf(type, response.body) >= static_cast<std::size_t>(workerThreshold)) {
        auto body = std::make_shared<const tavlo::Json>(std::move(response.body));
        const std::shared_ptr<Rows> read = co_await readOnWorker(type, std::move(body));
        rows = std::move(*read);
    } else {
        rows = readRows(type, response.body);
    }
    if (!self || generation != m_generation)
        co_return false;
    if (!rows.view) {
        qCWarning(lcState) << "report not shown:" << rows.problem;
        m_unreadable = rows.problem;
        co_return false;
    }
    emitState(std::move(*rows.view));
    co_return true;
}
