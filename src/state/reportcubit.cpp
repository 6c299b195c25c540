#include "reportcubit.h"

#include "core/logging.h"
#include "reportdecoder.h"
#include "services/reportservice.h"

#include <QCoroFuture>
#include <QPointer>
#include <QPromise>
#include <QScopeGuard>

#ifdef __GLIBC__
#include <malloc.h>
#endif

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace {

/**
 * An answer read on a thread of its own while it arrives: the network hands
 * each piece over (`push`), and `finish` gives the rows once it has ended.
 * Dropping the feed before then stops the reading.
 */
class ReportFeed
{
public:
    explicit ReportFeed(ReportType type) : m_state(std::make_shared<State>())
    {
        m_state->promise.start();
        std::thread([state = m_state, type] { read(*state, type); }).detach();
    }
    ~ReportFeed() { end(true); }
    Q_DISABLE_COPY_MOVE(ReportFeed)

    /** Pieces waiting to be read beyond this make the network wait. */
    static constexpr qsizetype enough = 8 * 1024 * 1024;

    void push(QByteArray piece)
    {
        {
            const std::lock_guard lock(m_state->mutex);
            m_state->waiting += piece.size();
            m_state->pieces.push_back(std::move(piece));
        }
        m_state->changed.notify_one();
    }

    /** The reading thread has enough pieces waiting. */
    [[nodiscard]] bool full() const
    {
        const std::lock_guard lock(m_state->mutex);
        return m_state->waiting > enough;
    }

    /** The rows of the whole answer (the answer has ended). */
    QFuture<std::shared_ptr<reportdecoder::Decoded>> finish()
    {
        end(false);
        return m_state->promise.future();
    }

private:
    struct State
    {
        std::mutex mutex;
        std::condition_variable changed;
        std::deque<QByteArray> pieces;
        qsizetype waiting = 0;
        bool ended = false;
        bool dropped = false;
        QPromise<std::shared_ptr<reportdecoder::Decoded>> promise;
    };

    void end(bool dropped)
    {
        {
            const std::lock_guard lock(m_state->mutex);
            if (m_state->ended)
                return;
            m_state->ended = true;
            m_state->dropped = dropped;
        }
        m_state->changed.notify_one();
    }

    static void read(State &state, ReportType type)
    {
        {
            reportdecoder::Reader reader(type);
            readInto(reader, state);
        }
        // The batches' records were made and freed on several threads: the
        // memory they and the reader leave free in the allocator goes back to
        // the system, once the rows have been handed over.
#ifdef __GLIBC__
        malloc_trim(0);
#endif
    }

    /** Reads the pieces until the answer ends or is dropped; the promise is finished then. */
    static void readInto(reportdecoder::Reader &reader, State &state)
    {
        const auto finished = qScopeGuard([&state] { state.promise.finish(); });
        while (true) {
            std::unique_lock lock(state.mutex);
            state.changed.wait(lock, [&state] { return !state.pieces.empty() || state.ended; });
            if (state.dropped)
                break;
            if (state.pieces.empty()) {
                lock.unlock();
                state.promise.addResult(std::make_shared<reportdecoder::Decoded>(reader.finish()));
                return;
            }
            QByteArray piece = std::move(state.pieces.front());
            state.pieces.pop_front();
            state.waiting -= piece.size();
            lock.unlock();
            reader.append(piece);
        }
    }

    std::shared_ptr<State> m_state;
};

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
    // The answer is read while it arrives, with the report reader (much faster
    // than the tree library), and never held whole.
    auto feed = std::make_shared<ReportFeed>(type);
    HttpClient::BodySink sink;
    sink.take = [feed](QByteArray piece) {
        feed->push(std::move(piece));
    };
    sink.full = [feed] {
        return feed->full();
    };
    ReportService service(m_api.rawBodies(std::move(sink)));
    ApiResponse response;
    if (type == ReportType::stock)
        response = co_await service.getStockReport();
    else
        response = co_await service.getAllReport(input);
    if (!self || generation != m_generation || !response.isSuccess())
        co_return false;

    const QFuture<std::shared_ptr<reportdecoder::Decoded>> reading = feed->finish();
    const std::shared_ptr<reportdecoder::Decoded> read = co_await reading;
    if (!self || generation != m_generation)
        co_return false;
    if (!read || !read->ok()) {
        m_unreadable = read ? read->problem : QString();
        qCWarning(lcState) << "report not shown:" << m_unreadable;
        co_return false;
    }
    ReportsView view;
    view.type = type;
    view.expenses = std::move(read->expenses);
    view.products = std::move(read->products);
    view.rows = std::move(read->rows);
    emitState(std::move(view));
    co_return true;
}
