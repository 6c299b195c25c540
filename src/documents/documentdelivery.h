#pragma once

#include "documentoutput.h"
#include "receiptdocument.h"
#include "receiptprinter.h"

#include <QCoroTask>

#include <functional>

class GlobalServices;

namespace tavlo::documents {

/** What became of a receipt or KOT. */
struct DeliveryResult
{
    /** It went where the preferences send it: the PDF opened, or the printer took it whole. */
    bool delivered = false;
    /** It went to the receipt printer (not the PDF viewer). */
    bool toPrinter = false;
    PrintResult print;
    DocumentResult pdf;
};

/**
 * Sends receipts and KOTs where the printer preference says: as a PDF to the
 * viewer (as always), or to the receipt printer. A print that fails is never
 * silent: `reportFailure` gets the reason and a way to make and open the PDF
 * instead (the snackbar's "Open PDF").
 */
class DocumentDelivery
{
public:
    /** The document laid out for a roll width (the printer's, or the one chosen for the PDF). */
    using LayoutMaker = std::function<Layout(RollWidth)>;
    /** Shows `message` with an action that runs `openPdf`. */
    using FailureReport =
        std::function<void(const QString &message, std::function<void()> openPdf)>;

    DocumentDelivery(PrinterSettings printer, DocumentOutput output, FailureReport reportFailure,
                     PrinterOptions options = {})
        : m_printer(std::move(printer)), m_output(std::move(output)),
          m_reportFailure(std::move(reportFailure)), m_options(std::move(options))
    {}

    [[nodiscard]] const PrinterSettings &printer() const { return m_printer; }

    /**
     * Makes the document and delivers it: to the printer at the printer's roll
     * width, or as `pdfFileName` at `pdfWidth`. The "Open PDF" of a failed print
     * makes the PDF at `pdfWidth`.
     */
    [[nodiscard]] QCoro::Task<DeliveryResult> deliver(LayoutMaker make, RollWidth pdfWidth,
                                                      QString pdfFileName) const;

    /**
     * The application's: the printer of the preferences, the documents
     * directory and the platform's viewer, failures as snackbars. A
     * `DocumentOutput` or `PrinterOptions` in the locator is used instead of
     * the defaults (tests register their own).
     */
    [[nodiscard]] static DocumentDelivery fromApplication();
    /**
     * The application's document output: the documents directory and the
     * platform's viewer, or the `DocumentOutput` in the locator (tests).
     */
    [[nodiscard]] static DocumentOutput applicationOutput();

    /** Failures as a red snackbar with "Open PDF", through `globals`. */
    [[nodiscard]] static FailureReport snackBarReport(GlobalServices &globals);

private:
    PrinterSettings m_printer;
    DocumentOutput m_output;
    FailureReport m_reportFailure;
    PrinterOptions m_options;
};

} // namespace tavlo::documents
