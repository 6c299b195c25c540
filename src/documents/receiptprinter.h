#pragma once

#include "doclayout.h"
#include "models/printersettings.h"
#include "receiptdocument.h"
#include "thermalraster.h"

#include <QByteArray>
#include <QCoroTask>
#include <QDateTime>
#include <QString>

#include <chrono>

namespace tavlo::documents {

/** How long printing waits at each step; tests shorten them. */
struct PrinterTimeouts
{
    /** Until the printer takes the connection, or the queue's command starts. */
    std::chrono::milliseconds connect{5000};
    /** For the answer to the paper query; a printer silent this long reports no status. */
    std::chrono::milliseconds status{800};
    /** Without progress while sending, and for the printer's answer after the job. */
    std::chrono::milliseconds write{15000};
};

/** How the printer is reached, beyond the user's settings. */
struct PrinterOptions
{
    PrinterTimeouts timeouts;
    /** The system's print command, given "-d <queue> -o raw" and the job on its input. */
    QString queueCommand = QStringLiteral("lp");
};

/** Why a document did not reach the printer. */
enum class PrintFailure {
    None,
    /** The setting is incomplete or refused (not a device file, not a queue name). */
    NotUsable,
    /** No connection, no device, no print command. */
    Unreachable,
    /** The paper sensor says the roll is out (before or while printing). */
    OutOfPaper,
    /** The job was cut off or not confirmed: it may be partly printed. */
    WriteError,
};

/** The outcome of one print. */
struct PrintResult
{
    PrintFailure failure = PrintFailure::None;
    /** For the user, a whole sentence; "" when printed. */
    QString message;
    /** The printer answered the paper query after the job: it read the whole of it. */
    bool confirmed = false;

    /**
     * The printer took the whole job (confirmed by its answer, or by a clean end
     * of the transfer for a printer without status). Only then may a KOT be
     * marked "Printed".
     */
    [[nodiscard]] bool printed() const { return failure == PrintFailure::None; }
};

/** The paper's width in the raster's terms. */
[[nodiscard]] PaperWidth paperWidth(PrinterSettings::Paper paper);

/**
 * A receipt printer of the ESC/POS family as the preferences name it. `print`
 * draws a document as a one-bit picture of the paper's width and sends it
 * with initialise, raster blocks, feed and cut; everything from drawing to the
 * printer's answer runs on one worker thread shared by all prints (two prints
 * never mix their bytes on one printer), and the result is awaited.
 *
 * Before the job the printer is asked for its paper sensor: "out" stops there.
 * A printer that answered is asked again after the job; only its answer makes
 * the print count (a cut connection or a printer switched off mid-job is a
 * write error). A printer that never answers (and the system queue) count on
 * the transfer ending cleanly.
 *
 * USB: only a character device under /dev is written to, checked on the
 * opened file itself; memory devices (/dev/null, /dev/mem, ...) are refused.
 * System queue: the name must be a plain queue name, passed as one argument of
 * the print command (never through a shell).
 */
class ReceiptPrinter
{
public:
    explicit ReceiptPrinter(PrinterSettings settings, PrinterOptions options = {})
        : m_settings(std::move(settings)), m_options(std::move(options))
    {}

    [[nodiscard]] const PrinterSettings &settings() const { return m_settings; }
    /** The roll layout that fits the printer's paper. */
    [[nodiscard]] RollWidth roll() const { return rollFor(paperWidth(m_settings.paper)); }

    /** Draws `layout` (laid out for `roll()`) and prints it. Call on the GUI thread. */
    [[nodiscard]] QCoro::Task<PrintResult> print(Layout layout) const;
    /** Sends a ready ESC/POS job. */
    [[nodiscard]] QCoro::Task<PrintResult> send(QByteArray job) const;

    /** The job for `layout`: its raster at the paper's dots, framed for the printer. */
    [[nodiscard]] static QByteArray jobFor(const Layout &layout, PrinterSettings::Paper paper);
    /** Sends `job` and waits for the printer, blocking: for a worker thread. */
    [[nodiscard]] static PrintResult sendBlocking(const PrinterSettings &settings,
                                                  const PrinterOptions &options,
                                                  const QByteArray &job);

private:
    PrinterSettings m_settings;
    PrinterOptions m_options;
};

/** The printer's name for messages: "the printer at 192.168.1.50:9100", "the print queue \"receipt\"". */
[[nodiscard]] QString printerName(const PrinterSettings &settings);

/**
 * A page to check a printer with: the shop, "Printer test", where it was sent
 * and on which paper, the time, the rupee sign and greetings in Devanagari,
 * Tamil and Bengali, and a ruler across the printable width.
 */
[[nodiscard]] Layout testPageLayout(const QString &shopName, const PrinterSettings &settings,
                                    const QDateTime &moment, RollWidth width);

} // namespace tavlo::documents
