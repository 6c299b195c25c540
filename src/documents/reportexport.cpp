/*
 * Writes a report grid to an .xlsx file and chooses where that file goes. A caller takes the
 * output folders from fromApplication, a path from pathFor, and hands the grid and path to the
 * worker version, which runs writeReportWorkbook on a pool thread and awaits it. The two threads
 * share just the atomic row counter. Failures come back as a result with ok false and a reason,
 * after a warning in the log.
 */
#include "reportexport.h"

#include "core/locator.h"
#include "core/logging.h"
#include "platform/documentsdirectory.h"
#include "platform/sharesheet.h"

#include <QCoroFuture>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QtConcurrent/QtConcurrentRun>

#include <xlsxwriter.h>

namespace tavlo::documents {

namespace {

QString fileNameOf(ReportType kind)
{
    // Sales and estimates share a file name; pathFor keeps them apart by folder.
    switch (kind) {
    case ReportType::sale:
    case ReportType::estimate:
        return QStringLiteral("Sale.xlsx");
    case ReportType::purchase:
        return QStringLiteral("Purchase.xlsx");
    case ReportType::expense:
        return QStringLiteral("Expense.xlsx");
    case ReportType::saleReturn:
        return QStringLiteral("SaleReturn.xlsx");
    case ReportType::stock:
        break;
    }
    return QStringLiteral("Stock.xlsx");
}

ReportExportResult failure(const QString &path, const QString &why)
{
    qCWarning(lcDocuments) << "report not written to" << path << ":" << why;
    return {false, path, why};
}

QString writerError(lxw_error error)
{
    return QString::fromUtf8(lxw_strerror(error));
}

// Not a coroutine: the worker's captures are made here, outside any coroutine frame.
QFuture<ReportExportResult> runOnWorker(ReportGrid grid, QString path,
                                        std::shared_ptr<std::atomic<int>> rowsWritten)
{
    // The lambda holds its own copy of the shared pointer, so the counter outlives the caller if
    // the caller goes away while rows are still being written.
    return QtConcurrent::run([grid = std::move(grid), path = std::move(path), rowsWritten] {
        return writeReportWorkbook(grid, path, rowsWritten.get());
    });
}

} // namespace

ReportExportOutput ReportExportOutput::fromApplication()
{
    // A registered output takes precedence, which lets the folders and share sheet be replaced as
    // a whole.
    if (locator().isRegistered<ReportExportOutput>())
        return locator().get<ReportExportOutput>();
    QString external = QStandardPaths::writableLocation(QStandardPaths::DownloadLocation);
    if (external.isEmpty())
        external = QStandardPaths::writableLocation(QStandardPaths::HomeLocation);
    return {applicationDocumentsDirectory(), external, std::make_shared<ShareSheet>()};
}

QString ReportExportOutput::pathFor(ReportType kind) const
{
    const QString &directory = kind == ReportType::sale ? externalDirectory : documentsDirectory;
    return directory + QLatin1Char('/') + fileNameOf(kind);
}

ReportExportResult writeReportWorkbook(const ReportGrid &grid, const QString &path,
                                       std::atomic<int> *rowsWritten)
{
    const QFileInfo target(path);
    if (!QDir().mkpath(target.absolutePath()))
        return failure(path, QStringLiteral("the folder cannot be made"));
    // A new file beside the old one: the old file stays whole until the new one is.
    const QString partial = path + QStringLiteral(".part");
    // Clears what an interrupted earlier export may have left under this name.
    QFile::remove(partial);
    const QByteArray partialName = QFile::encodeName(partial);
    const QByteArray tmpdir = QFile::encodeName(QDir::tempPath());

    lxw_workbook_options options{};
    // Constant memory mode flushes each row once a later one begins, so rows must be written in
    // ascending order; a cell added to an earlier row afterwards would be lost.
    options.constant_memory = LXW_TRUE;
    options.tmpdir = const_cast<char *>(tmpdir.constData());
    lxw_workbook *workbook = workbook_new_opt(partialName.constData(), &options);
    if (workbook == nullptr)
        return failure(path, QStringLiteral("the workbook cannot be made"));
    lxw_worksheet *sheet = workbook_add_worksheet(workbook, nullptr);
    if (sheet == nullptr) {
        // Closing is also what frees the workbook, and it may write a file on the way, so the
        // partial file is removed after it and not before.
        workbook_close(workbook);
        QFile::remove(partial);
        return failure(path, QStringLiteral("the sheet cannot be made"));
    }

    lxw_error error = LXW_NO_ERROR;
    // Stops at the first failing cell and leaves its code in `error`, which also ends the row loop
    // below. An empty cell is skipped without shifting the others, as the column number comes from
    // the loop.
    const auto writeRow = [&](lxw_row_t row, const auto &cellAt, int columns) {
        for (int column = 0; column < columns && error == LXW_NO_ERROR; ++column) {
            const QByteArray text = cellAt(column).toUtf8();
            if (text.isEmpty())
                continue;
            error = worksheet_write_string(sheet, row, static_cast<lxw_col_t>(column),
                                           text.constData(), nullptr);
        }
    };
    const int columns = grid.columnCount();
    writeRow(
        0, [&grid](int column) { return grid.titles[column]; }, columns);
    for (int row = 0; row < grid.rowCount() && error == LXW_NO_ERROR; ++row) {
        // Row 0 holds the titles, so grid row 0 lands in sheet row 1, which a spreadsheet shows as
        // row 2.
        writeRow(
            static_cast<lxw_row_t>(row + 1),
            [&grid, row](int column) { return grid.cell(row, column); }, columns);
        // Relaxed order is enough because the counter publishes no other data; a reader uses it
        // for progress only.
        if (rowsWritten != nullptr)
            rowsWritten->store(row + 1, std::memory_order_relaxed);
    }
    // Runs even after a failed cell, since it frees the workbook. Much of the file is written
    // here, so a full disk may show up only now; an earlier cell error is kept as the cause.
    const lxw_error closed = workbook_close(workbook);
    if (error == LXW_NO_ERROR)
        error = closed;
    if (error != LXW_NO_ERROR) {
        QFile::remove(partial);
        return failure(path, writerError(error));
    }
    // QFile::rename does not overwrite, so the old file has to go first. This happens only after
    // the new workbook has closed without error.
    QFile::remove(path);
    if (!QFile::rename(partial, path)) {
        QFile::remove(partial);
        return failure(path, QStringLiteral("the file cannot be replaced"));
    }
    return {true, path, {}};
}

QCoro::Task<ReportExportResult>
writeReportWorkbookOnWorker(ReportGrid grid, QString path,
                            std::shared_ptr<std::atomic<int>> rowsWritten)
{
    auto future = runOnWorker(std::move(grid), std::move(path), std::move(rowsWritten));
    const ReportExportResult result = co_await future;
    co_return result;
}

} // namespace tavlo::documents
