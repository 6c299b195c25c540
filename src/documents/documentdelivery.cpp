/*
 * Routes one document by printer kind. With the PDF viewer kind, deliver() publishes the PDF and
 * returns; otherwise it prints first, and a failed print hands the report a callback that builds
 * and opens the PDF later. The layout maker is called once for each attempt, so paper and PDF can
 * differ in width. The factory functions at the end assemble the object from the locator.
 */
#include "documentdelivery.h"

#include "app/globalservices.h"
#include "core/guarded.h"
#include "core/locator.h"
#include "platform/documentsdirectory.h"
#include "platform/fileopener.h"
#include "platform/preferences.h"

#include <QPointer>

namespace tavlo::documents {

namespace {

// Takes its arguments by value so the coroutine frame owns them while the PDF is written. The
// DocumentResult is dropped, since the callback that launches this has no caller waiting for it.
QCoro::Task<> openPdf(DocumentOutput output, Layout layout, QString fileName)
{
    co_await publishPdf(std::move(output), std::move(layout), std::move(fileName));
}

} // namespace

QCoro::Task<DeliveryResult> DocumentDelivery::deliver(LayoutMaker make, RollWidth pdfWidth,
                                                      QString pdfFileName) const
{
    // Copies: this object may be gone when the printer answers.
    const PrinterSettings printer = m_printer;
    const DocumentOutput output = m_output;
    const FailureReport report = m_reportFailure;
    const PrinterOptions options = m_options;
    DeliveryResult result;
    if (printer.kind == PrinterSettings::Kind::PdfViewer) {
        result.pdf = co_await publishPdf(output, make(pdfWidth), pdfFileName);
        result.delivered = result.pdf.ok;
        co_return result;
    }
    result.toPrinter = true;
    const ReceiptPrinter receiptPrinter(printer, options);
    // Laid out for the printer's own roll, not `pdfWidth`, which applies only to PDFs.
    result.print = co_await receiptPrinter.print(make(receiptPrinter.roll()));
    result.delivered = result.print.printed();
    // Without a report function the failure still reaches the caller through `result.print`.
    if (!result.delivered && report) {
        // The callback may run long after this coroutine has ended, so it captures copies.
        report(QStringLiteral("Not printed. ") + result.print.message,
               [output, make, pdfWidth, pdfFileName] {
                   tavlo::launch(openPdf(output, make(pdfWidth), pdfFileName));
               });
    }
    co_return result;
}

DocumentOutput DocumentDelivery::applicationOutput()
{
    Locator &registry = locator();
    return registry.isRegistered<DocumentOutput>()
               ? registry.get<DocumentOutput>()
               : DocumentOutput{applicationDocumentsDirectory(), std::make_shared<FileOpener>()};
}

DocumentDelivery DocumentDelivery::fromApplication()
{
    Locator &registry = locator();
    DocumentOutput output = applicationOutput();
    PrinterOptions options =
        registry.isRegistered<PrinterOptions>() ? registry.get<PrinterOptions>() : PrinterOptions{};
    // The printer settings are copied here, so a later change of preference needs a new
    // DocumentDelivery.
    return DocumentDelivery(registry.get<Preferences>().printer(), std::move(output),
                            snackBarReport(registry.get<GlobalServices>()), std::move(options));
}

DocumentDelivery::FailureReport DocumentDelivery::snackBarReport(GlobalServices &globals)
{
    // The QPointer turns null once the services object is destroyed, and a late failure is then
    // dropped.
    return [services = QPointer<GlobalServices>(&globals)](const QString &message,
                                                           std::function<void()> openPdf) {
        if (services)
            services->errorSnackBar(message, QStringLiteral("Open PDF"), std::move(openPdf));
    };
}

} // namespace tavlo::documents
