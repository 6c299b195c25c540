#include "guarded.h"

#include "logging.h"

#include <exception>

namespace tavlo {

namespace {

QCoro::Task<> runDetached(QCoro::Task<> task)
{
    try {
        co_await std::move(task);
    } catch (const OwnerGone &) {
        // Its object closed while it waited: nothing more to do.
    } catch (const std::exception &error) {
        qCWarning(lcApp) << "an operation ended with an error:" << error.what();
    }
}

} // namespace

void launch(QCoro::Task<> task)
{
    runDetached(std::move(task));
}

} // namespace tavlo
