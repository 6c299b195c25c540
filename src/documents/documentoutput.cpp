#include "documentoutput.h"

#include "core/logging.h"
#include "docrenderer.h"
#include "documentfonts.h"
#include "platform/fileopener.h"

#include <QCoroFuture>
#include <QDir>
#include <QtConcurrent/QtConcurrentRun>

namespace tavlo::documents {

QCoro::Task<DocumentResult> publishPdf(DocumentOutput output, Layout layout, QString fileName)
{
    // The bundled font is registered here, on the GUI thread, before any worker uses it.
    (void)documentFontFamilies();
    DocumentResult result;
    result.path = QDir(output.directory).filePath(fileName);
    // The layout moves to the worker whole; nothing of it is shared with this thread.
    auto job = [document = std::make_shared<const Layout>(std::move(layout)), path = result.path] {
        QString error;
        if (!writePdfFile(*document, path, &error) && error.isEmpty())
            error = QStringLiteral("the document could not be written");
        return error;
    };
    QFuture<QString> written = QtConcurrent::run(std::move(job));
    result.error = co_await written;
    if (!result.error.isEmpty()) {
        qCWarning(lcDocuments) << "no document:" << result.error;
        co_return result;
    }
    result.ok = true;
    if (!output.opener || !output.opener->open(result.path))
        qCInfo(lcDocuments) << "no viewer opened" << result.path;
    co_return result;
}

} // namespace tavlo::documents
