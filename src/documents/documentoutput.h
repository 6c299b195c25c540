#pragma once

#include "doclayout.h"

#include <QCoroTask>
#include <QString>

#include <memory>

class FileOpener;

namespace tavlo::documents {

/** The file of the A4 invoice and of the receipts. */
inline constexpr const char *kInvoiceFileName = "Invoice.pdf";
/** The file of the kitchen order ticket. */
inline constexpr const char *kKotFileName = "KOT.pdf";

/** What became of a document: written to `path` and handed to the viewer, or why not. */
struct DocumentResult
{
    bool ok = false;
    QString path;
    QString error;
};

/** Where finished documents go and what opens them. */
struct DocumentOutput
{
    /** The application's documents directory (`tavlo::applicationDocumentsDirectory()`). */
    QString directory;
    std::shared_ptr<FileOpener> opener;
};

/**
 * Writes `layout` as a PDF named `fileName` in the output's directory, on a
 * worker thread, replacing the earlier file only once the new one is complete;
 * then asks the opener to show it (a viewer that fails to open is logged, not
 * reported: the file is there). Call it on the GUI thread.
 */
[[nodiscard]] QCoro::Task<DocumentResult> publishPdf(DocumentOutput output, Layout layout,
                                                     QString fileName);

} // namespace tavlo::documents
