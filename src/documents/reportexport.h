#pragma once

#include "models/reporttype.h"
#include "state/reportrows.h"

#include <QCoroTask>
#include <QString>

#include <atomic>
#include <memory>

class ShareSheet;

namespace tavlo::documents {

/** The type the spreadsheet files are shared as. */
inline constexpr const char *kXlsxMimeType =
    "application/vnd.openxmlformats-officedocument.spreadsheetml.sheet";

/** Where report files go and what shares them. */
struct ReportExportOutput
{
    /** The application's documents directory: every report file but the sales one. */
    QString documentsDirectory;
    /** The user's own storage (on a desktop the downloads folder): the sales file. */
    QString externalDirectory;
    std::shared_ptr<ShareSheet> share;

    /** The application's: a `ReportExportOutput` in the locator, else the platform's. */
    [[nodiscard]] static ReportExportOutput fromApplication();
    /** The full path of a kind's file: "Sale.xlsx" (sales: external storage, estimates: documents), "Purchase.xlsx", ... */
    [[nodiscard]] QString pathFor(ReportType kind) const;
};

/** What became of an export. */
struct ReportExportResult
{
    bool ok = false;
    QString path;
    QString error;
};

/**
 * Writes `grid` as a workbook of one sheet: the titles in row 1, the rows from
 * row 2, every cell a text (empty cells left out). Writes row by row in the
 * writer's constant-memory mode into a new file beside `path`, which replaces
 * the earlier file only once complete. `rowsWritten`, when given, counts the
 * rows as they are written (another thread may read it). Runs on the calling
 * thread.
 */
[[nodiscard]] ReportExportResult writeReportWorkbook(const ReportGrid &grid, const QString &path,
                                                     std::atomic<int> *rowsWritten = nullptr);

/** `writeReportWorkbook` on a worker thread, awaited. */
[[nodiscard]] QCoro::Task<ReportExportResult>
writeReportWorkbookOnWorker(ReportGrid grid, QString path,
                            std::shared_ptr<std::atomic<int>> rowsWritten);

} // namespace tavlo::documents
