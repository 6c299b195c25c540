#include "bodydecoder.h"

#include <QCoroFuture>
#include <QMutex>
#include <QtConcurrent/QtConcurrentRun>

#include <memory>

namespace BodyDecoder {

namespace {

QMutex hookMutex;
std::function<void()> workerHook;

// Not a coroutine: the lambda's captures are made here, outside any coroutine frame.
QFuture<std::shared_ptr<Decoded>> startWorker(const QByteArray &raw)
{
    std::function<void()> hook;
    {
        QMutexLocker lock(&hookMutex);
        hook = workerHook;
    }
    return QtConcurrent::run([raw, hook] {
        if (hook)
            hook();
        return std::make_shared<Decoded>(decode(raw));
    });
}

} // namespace

Decoded decode(const QByteArray &raw)
{
    Decoded decoded;
    if (raw.isEmpty())
        return decoded;
    decoded.body =
        tavlo::Json::parse(raw.constData(), raw.constData() + raw.size(), nullptr, false);
    decoded.isJson = !decoded.body.is_discarded();
    if (!decoded.isJson)
        decoded.body = nullptr;
    return decoded;
}

QCoro::Task<Decoded> decodeAsync(QByteArray raw, qsizetype threshold)
{
    if (raw.size() < threshold)
        co_return decode(raw);
    // The result travels as a pointer: QFuture hands out copies, and a copy of
    // a large tree would cost the GUI thread what the worker saved it.
    const std::shared_ptr<Decoded> parsed = co_await startWorker(raw);
    co_return std::move(*parsed);
}

void setWorkerHook(std::function<void()> hook)
{
    QMutexLocker lock(&hookMutex);
    workerHook = std::move(hook);
}

} // namespace BodyDecoder
