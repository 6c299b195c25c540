/*
 * Prints a layout on a receipt printer reached over the network, through a device file or through
 * a print queue. print() and send() put the work on one shared worker thread, where sendBlocking()
 * checks the settings and picks the route. The network and device routes ask the paper sensor
 * before and after the job, and printedAfter() turns the two answers into the result; the queue
 * route has only the command's exit to go by. Failures come back as a PrintResult with a message
 * for the user, not as exceptions.
 */
#include "receiptprinter.h"

#include "core/logging.h"
#include "documentfonts.h"
#include "documenttexts.h"
#include "escpos.h"

#include <QCoreApplication>
#include <QCoroFuture>
#include <QDeadlineTimer>
#include <QFile>
#include <QProcess>
#include <QTcpSocket>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <termios.h>
#include <unistd.h>

namespace tavlo::documents {

namespace {

using escpos::PaperStatus;
using std::chrono::milliseconds;

// The failures in this file are made here, so each is logged once with the text the user gets. The
// last field is false because a failed job is never confirmed.
PrintResult failed(PrintFailure failure, QString message)
{
    qCWarning(lcDocuments) << "not printed:" << message;
    return PrintResult{failure, std::move(message), false};
}

// Raises the first character only. It is needed because printerName() gives names that start with
// "the", meant for the middle of a sentence.
QString capitalised(QString text)
{
    if (!text.isEmpty())
        text[0] = text[0].toUpper();
    return text;
}

PrintResult unreachable(const PrinterSettings &settings, const QString &why = {})
{
    QString message = capitalised(printerName(settings)) + QStringLiteral(" cannot be reached");
    if (!why.isEmpty())
        message += QStringLiteral(" (") + why + QLatin1Char(')');
    return failed(PrintFailure::Unreachable, message);
}

// The flag tells a job that was held back before its first byte from one that may be partly on
// paper.
PrintResult outOfPaper(bool whilePrinting)
{
    return failed(PrintFailure::OutOfPaper,
                  whilePrinting ? QStringLiteral("The printer ran out of paper while printing")
                                : QStringLiteral("The printer is out of paper"));
}

PrintResult writeError(const QString &why)
{
    return failed(PrintFailure::WriteError,
                  QStringLiteral("Printing stopped before the end: ") + why);
}

// Combines the two paper answers. No answer before and none after counts as printed but
// unconfirmed; paper present both times counts as printed and confirmed; an answer before and
// silence after is a write error. An empty roll afterwards is a failure even though all bytes were
// sent.
PrintResult printedAfter(std::optional<PaperStatus> before, std::optional<PaperStatus> after)
{
    // A printer that answered before the job must answer after it: its answer
    // comes only once it has read everything sent before the question.
    if (before && !after)
        return writeError(QStringLiteral("the printer did not answer after the job"));
    if (after && *after == PaperStatus::Out)
        return outOfPaper(true);
    return PrintResult{PrintFailure::None, QString(), after.has_value()};
}

/** Asks the paper sensor and reads the first byte that answers; nothing when none came in time. */
std::optional<PaperStatus> askPaper(QTcpSocket &socket, milliseconds timeout)
{
    // One deadline covers both sending the question and waiting for the reply, so the whole
    // exchange stays within `timeout`.
    QDeadlineTimer deadline(timeout);
    socket.readAll(); // nothing unasked for is taken as the answer
    socket.write(escpos::paperStatusQuery());
    while (!deadline.hasExpired()) {
        if (socket.bytesToWrite() > 0)
            socket.waitForBytesWritten(int(deadline.remainingTime()));
        if (socket.bytesAvailable() == 0 && !socket.waitForReadyRead(int(deadline.remainingTime())))
            return std::nullopt;
        char byte = 0;
        // Bytes that are not a paper status are skipped, and the outer loop goes on waiting while
        // time is left.
        while (socket.getChar(&byte)) {
            if (const auto status = escpos::paperStatus(byte))
                return status;
        }
    }
    return std::nullopt;
}

// Connects, asks for paper, sends the job and then makes sure that it arrived. How the end is
// checked depends on the first question: a printer that answered is asked again, a silent one is
// judged by how the connection closes.
PrintResult sendToNetwork(const PrinterSettings &settings, const PrinterTimeouts &timeouts,
                          const QByteArray &job)
{
    const auto address = parsePrinterAddress(settings.address);
    if (!address)
        return failed(PrintFailure::NotUsable, settings.problem());
    QTcpSocket socket;
    socket.connectToHost(address->host, address->port);
    if (!socket.waitForConnected(int(timeouts.connect.count()))) {
        // A socket that is still trying to connect when the wait ends has timed out as well, even
        // if its error does not say so. Other errors, such as a refused connection, keep the
        // socket's own text.
        const bool timedOut = socket.error() == QAbstractSocket::SocketTimeoutError ||
                              socket.state() != QAbstractSocket::UnconnectedState;
        return unreachable(settings, timedOut ? QStringLiteral("no answer") : socket.errorString());
    }
    // The short paper queries go out at once, not held back until the job before is acknowledged.
    socket.setSocketOption(QAbstractSocket::LowDelayOption, 1);
    // No answer is not a failure: the job is still sent, only without confirmation. Such a printer
    // costs up to the status time-out before each job.
    const auto before = askPaper(socket, timeouts.status);
    if (before == PaperStatus::Out)
        return outOfPaper(false);

    qsizetype sent = 0;
    // Each chunk is drained before the next is queued, so the socket never buffers more than 16
    // KiB of the job. A job of 40,000 bytes goes out as 16,384, 16,384 and 7,232.
    constexpr qsizetype kChunk = 16 * 1024;
    while (sent < job.size()) {
        const qint64 taken =
            socket.write(job.constData() + sent, std::min(kChunk, job.size() - sent));
        if (taken < 0)
            return writeError(socket.errorString());
        sent += taken;
        while (socket.bytesToWrite() > 0) {
            // The time-out starts anew with each wait, so it limits a standstill and not the whole
            // job. A slow printer that keeps taking data does not fail here.
            if (!socket.waitForBytesWritten(int(timeouts.write.count())))
                return writeError(socket.state() == QAbstractSocket::ConnectedState
                                      ? QStringLiteral("the printer stopped taking data")
                                      : socket.errorString());
        }
    }
    // The connection must still be open for this question. It gets the longer-running write
    // time-out's allowance instead of the status one, since the printer first has to work through
    // the job.
    if (before) {
        const auto after = askPaper(socket, timeouts.write);
        socket.disconnectFromHost();
        return printedAfter(before, after);
    }
    // Closing lets pending bytes go out first. The state is tested before the wait because the
    // socket may already be disconnected, and waitForDisconnected() returns false in that case,
    // which would look like a failure.
    socket.disconnectFromHost();
    if (socket.state() != QAbstractSocket::UnconnectedState &&
        !socket.waitForDisconnected(int(timeouts.write.count())))
        return writeError(QStringLiteral("the printer did not take the end of the job"));
    // The unanswered paper query left a time-out behind: that is no fault of the job.
    if (socket.error() != QAbstractSocket::UnknownSocketError &&
        socket.error() != QAbstractSocket::SocketTimeoutError &&
        socket.error() != QAbstractSocket::RemoteHostClosedError)
        return writeError(socket.errorString());
    return PrintResult{};
}

/** A file descriptor closed when it goes out of scope. */
class Descriptor
{
public:
    explicit Descriptor(int fd) : m_fd(fd) {}
    ~Descriptor()
    {
        // A negative number means that nothing was opened, so there is nothing to close.
        if (m_fd >= 0)
            ::close(m_fd);
    }
    // Copying is ruled out because two owners would close the same number twice, and by the second
    // time it could belong to another file.
    Descriptor(const Descriptor &) = delete;
    Descriptor &operator=(const Descriptor &) = delete;
    [[nodiscard]] int fd() const { return m_fd; }

private:
    int m_fd;
};

// Takes the error number as an argument, so the caller has to read errno before another call can
// change it. The text is copied at once, as strerror() may reuse its buffer.
QString errnoText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

/** Waits for `events` on `fd` up to `timeout`; false on time-out or error. */
bool waitFor(int fd, short events, milliseconds timeout, short *revents = nullptr)
{
    pollfd one{fd, events, 0};
    for (;;) {
        const int ready = ::poll(&one, 1, int(timeout.count()));
        // A signal is no result, so the wait starts again with the full timeout and can last
        // longer than `timeout` in all.
        if (ready < 0 && errno == EINTR)
            continue;
        // Handed out on failure too: writeAll() reads it to tell a vanished device from one that
        // is merely busy.
        if (revents)
            *revents = one.revents;
        return ready > 0 && (one.revents & events);
    }
}

/** Writes all of `bytes`; "" when done, else why not. */
QString writeAll(int fd, const char *bytes, qsizetype size, milliseconds timeout)
{
    // A write may take only part of the bytes, so the loop continues from `sent` until all are
    // gone. As the descriptor does not block, a full device shows up as EAGAIN, and the loop then
    // waits until it can take more.
    qsizetype sent = 0;
    while (sent < size) {
        const ssize_t taken = ::write(fd, bytes + sent, size_t(size - sent));
        if (taken > 0) {
            sent += taken;
            continue;
        }
        if (taken < 0 && errno == EINTR)
            continue;
        // EAGAIN and a write of zero bytes both fall through to the wait below; other errors end
        // the job.
        if (taken < 0 && errno != EAGAIN)
            return errnoText(errno);
        short revents = 0;
        // Each wait gets the full time-out, so it measures a standstill and not the length of the
        // job.
        if (!waitFor(fd, POLLOUT, timeout, &revents))
            return (revents & (POLLERR | POLLHUP))
                       ? QStringLiteral("the device went away")
                       : QStringLiteral("the printer stopped taking data");
    }
    return QString();
}

// The device form of the paper question, with the same meaning: nothing when no status came in
// time.
std::optional<PaperStatus> askPaper(int fd, milliseconds timeout)
{
    char byte = 0;
    // Relies on a descriptor opened with O_NONBLOCK: the read fails with EAGAIN once the input is
    // empty. On a blocking descriptor this loop would hang there.
    while (::read(fd, &byte, 1) > 0) {
        // earlier bytes are not the answer to this question
    }
    const QByteArray query = escpos::paperStatusQuery();
    if (!writeAll(fd, query.constData(), query.size(), timeout).isEmpty())
        return std::nullopt;
    QDeadlineTimer deadline(timeout);
    while (!deadline.hasExpired()) {
        // Waits only for what is left of the deadline, so stray bytes cannot stretch the total
        // time.
        if (!waitFor(fd, POLLIN, milliseconds(deadline.remainingTime())))
            return std::nullopt;
        const ssize_t got = ::read(fd, &byte, 1);
        if (got == 1) {
            // A byte that is no paper status is dropped and the next one awaited. End of input or
            // a real read error gives up at once, while EAGAIN and EINTR try again.
            if (const auto status = escpos::paperStatus(byte))
                return status;
        } else if (got == 0 || (errno != EAGAIN && errno != EINTR)) {
            return std::nullopt;
        }
    }
    return std::nullopt;
}

/** The kernel's memory devices (/dev/null, /dev/zero, /dev/mem, /dev/port, /dev/kmsg, ...). */
constexpr unsigned kMemoryDevicesMajor = 1;

// Settles what the path leads to before a byte is written: the path is checked, its links
// resolved, the result checked again, and the opened descriptor tested for its type. Only then
// come the terminal mode, the paper question, the job and the second question.
PrintResult sendToDevice(const PrinterSettings &settings, const PrinterTimeouts &timeouts,
                         const QByteArray &job)
{
    const auto refused = [](const QString &why) {
        return failed(PrintFailure::NotUsable,
                      QStringLiteral("This is not a printer's device file: ") + why);
    };
    if (!isDevicePath(settings.device))
        return refused(QStringLiteral("it must be a device file under /dev"));
    // Links are followed once, here; what they lead to must be under /dev as well.
    char *resolved = ::realpath(QFile::encodeName(settings.device).constData(), nullptr);
    if (!resolved)
        return unreachable(settings, errnoText(errno));
    // realpath() allocated the string, so it is copied first and then freed.
    const QByteArray real(resolved);
    ::free(resolved);
    if (!isDevicePath(QFile::decodeName(real)))
        return refused(QStringLiteral("it leads outside /dev"));

    // O_NONBLOCK lets the time-outs work and keeps open() from waiting on a serial line. O_NOCTTY
    // stops a terminal line from becoming the program's controlling terminal, O_CLOEXEC keeps the
    // descriptor out of child processes, and O_NOFOLLOW makes the open fail if the resolved name
    // has become a link.
    const int flags = O_NOCTTY | O_CLOEXEC | O_NONBLOCK | O_NOFOLLOW;
    int fd = ::open(real.constData(), O_RDWR | flags);
    // Fixed before the write-only attempt, so it stays false for that one and both paper questions
    // are skipped.
    bool readable = fd >= 0;
    if (fd < 0 && (errno == EACCES || errno == EROFS))
        fd = ::open(real.constData(), O_WRONLY | flags); // no status then
    if (fd < 0)
        return unreachable(settings, errnoText(errno));
    // Owns the descriptor from here on, so every return below closes it.
    const Descriptor device(fd);
    // Checked on what was opened, not on the name: the name may have changed since.
    struct stat opened
    {};
    if (::fstat(device.fd(), &opened) != 0 || !S_ISCHR(opened.st_mode))
        return refused(QStringLiteral("it is not a character device"));
    if (major(opened.st_rdev) == kMemoryDevicesMajor)
        return refused(QStringLiteral("it is one of the system's memory devices"));

    // A serial printer (ttyUSB, ttyACM) sits behind a terminal line: in raw mode
    // every byte passes as it is (no newline turned into two bytes, no echo).
    if (::isatty(device.fd())) {
        // Has to happen before the first paper question: in a terminal's usual line mode a status
        // byte would be held back until a newline came. If the mode cannot be read, the line is
        // left as it is.
        termios mode{};
        if (::tcgetattr(device.fd(), &mode) == 0) {
            ::cfmakeraw(&mode);
            ::tcsetattr(device.fd(), TCSANOW, &mode);
        }
    }

    // Stays empty for a write-only device, which then counts as printed but unconfirmed.
    std::optional<PaperStatus> before;
    if (readable) {
        before = askPaper(device.fd(), timeouts.status);
        if (before == PaperStatus::Out)
            return outOfPaper(false);
    }
    const QString error = writeAll(device.fd(), job.constData(), job.size(), timeouts.write);
    if (!error.isEmpty())
        return writeError(error);
    std::optional<PaperStatus> after;
    // Uses the write time-out, as the answer comes only after the printer has read the whole job.
    if (before)
        after = askPaper(device.fd(), timeouts.write);
    return printedAfter(before, after);
}

// Feeds the job to the print command's standard input. Success means that the command accepted the
// job, not that paper came out.
PrintResult sendToQueue(const PrinterSettings &settings, const PrinterOptions &options,
                        const QByteArray &job)
{
    if (!isQueueName(settings.queue))
        return failed(PrintFailure::NotUsable, settings.problem());
    QProcess command;
    // The queue name is one argument: no shell ever reads it.
    command.start(options.queueCommand, {QStringLiteral("-d"), settings.queue, QStringLiteral("-o"),
                                         QStringLiteral("raw")});
    if (!command.waitForStarted(int(options.timeouts.connect.count())))
        return unreachable(
            settings,
            QStringLiteral("the print command \"%1\" did not start").arg(options.queueCommand));
    command.write(job);
    // Marks the end of the input once the job has been written. Without it, a command that reads
    // to the end would wait until the time-out.
    command.closeWriteChannel();
    // Here the write time-out covers the command's whole run, unlike the other two routes, where
    // it starts anew with each wait.
    if (!command.waitForFinished(int(options.timeouts.write.count()))) {
        command.kill();
        // Gives the killed command up to a second to end before its QProcess is destroyed.
        command.waitForFinished(1000);
        return writeError(QStringLiteral("the print command did not finish"));
    }
    // The exit code has a meaning only after a normal exit, so a crash is tested first.
    if (command.exitStatus() != QProcess::NormalExit || command.exitCode() != 0) {
        // Only the first line of the command's error output is kept, cut to 200 characters below,
        // so that the message stays short.
        const QString said = QString::fromLocal8Bit(command.readAllStandardError())
                                 .trimmed()
                                 .section(QLatin1Char('\n'), 0, 0);
        return failed(PrintFailure::Unreachable,
                      capitalised(printerName(settings)) + QStringLiteral(" did not take the job") +
                          (said.isEmpty() ? QString() : QStringLiteral(": ") + said.left(200)));
    }
    return PrintResult{};
}

/** One thread for all prints: jobs for one printer go one after another. */
QThreadPool &printerThread()
{
    // Created once, at the first call, and owned by the application object, which therefore has to
    // exist by then.
    static QThreadPool *pool = [] {
        auto *threads = new QThreadPool(QCoreApplication::instance());
        threads->setMaxThreadCount(1);
        return threads;
    }();
    return *pool;
}

} // namespace

PaperWidth paperWidth(PrinterSettings::Paper paper)
{
    return paper == PrinterSettings::Paper::mm58 ? PaperWidth::mm58 : PaperWidth::mm80;
}

// Gives a name in lower case for use inside a sentence; messages that begin with it pass it
// through capitalised().
QString printerName(const PrinterSettings &settings)
{
    switch (settings.kind) {
    case PrinterSettings::Kind::Network:
        return QStringLiteral("the printer at ") + settings.address.trimmed();
    case PrinterSettings::Kind::Usb:
        return QStringLiteral("the printer at ") + settings.device;
    case PrinterSettings::Kind::SystemQueue:
        return QStringLiteral("the print queue \"%1\"").arg(settings.queue);
    case PrinterSettings::Kind::PdfViewer:
        break;
    }
    return QStringLiteral("the PDF viewer");
}

// Draws the layout at the dot width of the paper setting, not of the layout's own page width, and
// wraps the picture in printer commands. It sends nothing.
QByteArray ReceiptPrinter::jobFor(const Layout &layout, PrinterSettings::Paper paper)
{
    return escpos::printJob(thermalRaster(layout, printableDots(paperWidth(paper))));
}

// Holds up its thread for as long as the printer takes, up to the time-outs, which is why print()
// and send() call it from the worker. A settings problem ends it before anything is opened, and
// the PDF viewer counts as no printer.
PrintResult ReceiptPrinter::sendBlocking(const PrinterSettings &settings,
                                         const PrinterOptions &options, const QByteArray &job)
{
    const QString problem = settings.problem();
    if (!problem.isEmpty())
        return failed(PrintFailure::NotUsable, problem);
    switch (settings.kind) {
    case PrinterSettings::Kind::Network:
        return sendToNetwork(settings, options.timeouts, job);
    case PrinterSettings::Kind::Usb:
        return sendToDevice(settings, options.timeouts, job);
    case PrinterSettings::Kind::SystemQueue:
        return sendToQueue(settings, options, job);
    case PrinterSettings::Kind::PdfViewer:
        break;
    }
    return failed(PrintFailure::NotUsable, QStringLiteral("No receipt printer is chosen"));
}

QCoro::Task<PrintResult> ReceiptPrinter::print(Layout layout) const
{
    // The fonts are registered here, on the GUI thread, before the worker draws.
    (void)documentFontFamilies();
    // The job carries its own settings and options and does not refer to this object, so it does
    // not depend on the printer object while it waits in the queue. Drawing happens on the worker
    // too, not just the sending.
    auto work = [document = std::make_shared<const Layout>(std::move(layout)),
                 settings = m_settings, options = m_options] {
        return sendBlocking(settings, options, jobFor(*document, settings.paper));
    };
    QFuture<PrintResult> done = QtConcurrent::run(&printerThread(), std::move(work));
    co_return co_await done;
}

// For a job that is already in printer bytes. It shares the single thread with print(), so the two
// cannot mix their output on one printer.
QCoro::Task<PrintResult> ReceiptPrinter::send(QByteArray job) const
{
    auto work = [job = std::move(job), settings = m_settings, options = m_options] {
        return sendBlocking(settings, options, job);
    };
    QFuture<PrintResult> done = QtConcurrent::run(&printerThread(), std::move(work));
    co_return co_await done;
}

// Type sizes follow `width`, while the paper line follows `settings.paper`, so the caller has to
// pass a matching pair.
Layout testPageLayout(const QString &shopName, const PrinterSettings &settings,
                      const QDateTime &moment, RollWidth width)
{
    const bool wide = width == RollWidth::mm80;
    Layout layout;
    layout.pageWidth = rollWidthPoints(width);
    layout.margin = 5 * kPointsPerMm;
    auto &blocks = layout.blocks;
    auto centred = [&blocks](const QString &text, TextStyle style) {
        blocks.emplace_back(paragraph(text, style, Qt::AlignHCenter));
    };
    centred(QStringLiteral("Printer test"), TextStyle{wide ? 16.0 : 13.0, true});
    // A blank name adds no row, so the page can be printed before the shop has one.
    if (!shopName.trimmed().isEmpty())
        centred(shopName.trimmed(), TextStyle{wide ? 12.0 : 10.0});
    blocks.emplace_back(Space{8});
    const TextStyle text{wide ? 10.0 : 8.0};
    centred(capitalised(printerName(settings)), text);
    centred(settings.paper == PrinterSettings::Paper::mm58
                ? QStringLiteral("58 mm paper, 384 dots a row")
                : QStringLiteral("80 mm paper, 576 dots a row"),
            text);
    centred(receiptDateText(moment) + QLatin1Char(' ') + receiptTimeText(moment), text);
    blocks.emplace_back(Rule{1, Qt::black, 6, 6});
    // The rupee sign and the three scripts below are drawn as part of the picture, so the paper
    // shows whether the fonts cover them.
    centred(QStringLiteral("₹ 1,234.50"), TextStyle{wide ? 14.0 : 12.0, true});
    centred(QStringLiteral("नमस्ते · வணக்கம் · নমস্কার"), TextStyle{wide ? 12.0 : 10.0});
    blocks.emplace_back(Rule{1, Qt::black, 6, 6});
    // Bars at each edge of the printable width: a missing one means the paper
    // setting is wider than the printer's head.
    Table ruler;
    // The middle column separates the two marks, leaving one at the left edge and the other
    // right-aligned at the far edge.
    ruler.columns = {Column{}, Column{0, 0, true, false, Qt::AlignHCenter},
                     Column{0, 0, false, false, Qt::AlignRight}};
    ruler.rows.push_back({cell(QStringLiteral("|<"), text),
                          cell(QStringLiteral("edge to edge"), text),
                          cell(QStringLiteral(">|"), text)});
    blocks.emplace_back(std::move(ruler));
    blocks.emplace_back(Space{wide ? 20.0 : 12.0});
    return layout;
}

} // namespace tavlo::documents
