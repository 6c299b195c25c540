#include "reportcubit.h"

#include "core/logging.h"
#include "reportdecoder.h"
#include "services/reportservice.h"

#include <QCoroFuture>
#include <QPointer>
#include <QtConcurrent/QtConcurrentRun>

namespace {

// Not a coroutine: the lambda's captures are made here, outside any coroutine frame.
QFuture<std::shared_ptr<reportdecoder::Decoded>> readOnWorker(ReportType type, QByteArray bytes)
{
    return QtConcurrent::run([type, bytes = std::move(bytes)]() mutable {
        return std::make_shared<reportdecoder::Decoded>(reportdecoder::decode(type, std::move(bytes)));
    });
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
    // The answer stays bytes: the report reader parses them much faster than the tree library.
    ReportService service(m_api.rawBodies());
    ApiResponse response;
    if (type == ReportType::stock)
        response = co_await service.getStockReport();
    else
        response = co_await service.getAllReport(input);
    if (!self || generation != m_generation || !response.isSuccess())
        co_return false;

    std::shared_ptr<reportdecoder::Decoded> read;
    if (response.rawBody.size() >= workerThreshold) {
        read = co_await readOnWorker(type, std::move(response.rawBody));
    } else {
        read = std::make_shared<reportdecoder::Decoded>(reportdecoder::decode(type, std::move(response.rawBody)));
    }
    if (!self || generation != m_generation)
        co_return false;
    if (!read->ok()) {
        qCWarning(lcState) << "report not shown:" << read->problem;
        m_unreadable = read->problem;
        co_return false;
    }
    ReportsView view;
    view.type = type;
    view.orders = std::move(read->orders);
    view.expenses = std::move(read->expenses);
    view.products = std::move(read->products);
    view.rows = std::move(read->rows);
    emitState(std::move(view));
    co_return true;
}
