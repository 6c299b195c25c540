#include "documentfixtures.h"
#include "documents/documentdelivery.h"
#include "documents/documentfonts.h"
#include "documents/escpos.h"
#include "documents/kotprinting.h"
#include "documents/receiptprinter.h"
#include "platform/preferences.h"
#include "printeremulator.h"
#include "qrreadback.h"
#include "testapp.h"

#include <QCoroTask>
#include <QFile>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>

#include <unistd.h>

using namespace tavlo;
using namespace tavlo::documents;
using Json = FakeBackend::Json;

// Qt Test can carry these types in data columns only when they are registered, and the macro has
// to stand outside any namespace.
Q_DECLARE_METATYPE(PrinterSettings::Paper)
Q_DECLARE_METATYPE(PrinterEmulator::Paper)
Q_DECLARE_METATYPE(PrinterEmulator::Line)
Q_DECLARE_METATYPE(tavlo::documents::PrintFailure)

namespace {

/**
 * Waits long enough for the emulator on a busy machine; only a printer that
 * never answers makes a test wait for one of them.
 */
PrinterOptions quick()
{
    // Tests that know an answer will not come shorten the one timeout concerned, so that they do
    // not sit through the full seconds set here.
    PrinterOptions options;
    options.timeouts.connect = std::chrono::milliseconds(3000);
    options.timeouts.status = std::chrono::milliseconds(2000);
    options.timeouts.write = std::chrono::milliseconds(5000);
    return options;
}

// With no paper given, the enumerator of value 0 is used.
PrinterSettings network(const QString &address, PrinterSettings::Paper paper = {})
{
    PrinterSettings settings;
    settings.kind = PrinterSettings::Kind::Network;
    settings.address = address;
    settings.paper = paper;
    return settings;
}

// Paper is left at its default, for which the device and queue tests expect a raster 576 dots
// wide.
PrinterSettings usb(const QString &device)
{
    PrinterSettings settings;
    settings.kind = PrinterSettings::Kind::Usb;
    settings.device = device;
    return settings;
}

PrinterSettings queue(const QString &name)
{
    PrinterSettings settings;
    settings.kind = PrinterSettings::Kind::SystemQueue;
    settings.queue = name;
    return settings;
}

// The QR code must decode to exactly this text, percent signs included. The payee, name, amount
// and invoice number repeat the values receipt() passes to upiPaymentRequest(), so change both
// together.
const QString kUpiLink = QStringLiteral(
    "upi://pay?pa=chaipoint@okhdfcbank&pn=Chai%20Point&am=200.00&cu=INR&tn=Invoice%2013");

/** A sale with the rupee sign, a Devanagari name and the UPI QR, for `roll`. */
Layout receipt(RollWidth roll)
{
    using namespace documentfixtures;
    ReceiptInput input;
    input.moment = QDateTime(QDate(2024, 3, 5), QTime(9, 5));
    input.invoiceNumberText = QStringLiteral("13");
    // The order must be set before the payment request below, which dereferences it.
    input.order = order({line(product(kChai, QStringLiteral(R"({"name": "मसाला चाय"})")), 2),
                         line(product(kBiscuit), 1)});
    input.subTotalText = QStringLiteral("₹ 169.49");
    input.gstTotalText = QStringLiteral("₹ 30.51");
    input.grandTotalText = QStringLiteral("₹ 200.00");
    input.account = account();
    // The amount goes in bare as 200.00, while the printed total carries the rupee sign.
    input.payment = upiPaymentRequest(QStringLiteral("chaipoint@okhdfcbank"),
                                      QStringLiteral("Chai Point"), OrderType::sale, *input.order,
                                      QStringLiteral("200.00"), QStringLiteral("13"));
    // The layout is made for one roll width, so callers pass printer.roll() instead of a fixed
    // width.
    return receiptLayout(input, roll);
}

// Blocks until the print has ended. A printer or layout created within the call expression
// therefore lives long enough, as it is destroyed only at the end of the full expression.
PrintResult printNow(const ReceiptPrinter &printer, const Layout &layout)
{
    return QCoro::waitFor(printer.print(layout));
}

/** A stand-in for the print command: records its arguments and input, or fails as told. */
QString fakePrintCommand(const QTemporaryDir &dir, bool fails)
{
    const QString path = dir.filePath(QStringLiteral("lp"));
    QFile script(path);
    // An empty path tells the caller that no script could be written.
    if (!script.open(QIODevice::WriteOnly))
        return QString();
    const QByteArray folder = QFile::encodeName(dir.path());
    // Writes one argument per line, so an argument with a space in it would still be a single
    // line. This comes before the branch below, so a missing args file means that the command
    // never started.
    script.write("#!/bin/sh\nprintf '%s\\n' \"$@\" > '" + folder + "/args'\n");
    // The failing script puts its words on the error stream and exits with 1, without reading the
    // job. The other one stores its standard input as the job.
    if (fails)
        script.write("echo 'lp: The printer or class does not exist.' >&2\nexit 1\n");
    else
        script.write("cat > '" + folder + "/job'\necho 'request id is receipt-7 (1 file(s))'\n");
    // Closing writes out the buffered text before anyone runs the script, and the permissions then
    // add the execute bit that a newly created file lacks.
    script.close();
    script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    return path;
}

// A missing file and an empty one both come back as an empty array, so comparing with empty cannot
// tell the two apart.
QByteArray readAll(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

/**
 * Printing to a receipt printer: the emulator on loopback (network) and on a
 * pseudo-terminal (USB), the system queue through a stand-in print command,
 * the failures that must show, the settings and a KOT marked only when printed.
 */
class TestReceiptPrinter : public QObject
{
    Q_OBJECT

private Q_SLOTS:
    void initTestCase();
    void networkPrintsTheReceipt_data();
    void networkPrintsTheReceipt();
    void devicePrintsTheReceipt_data();
    void devicePrintsTheReceipt();
    void testPage_data();
    void testPage();
    void failures_data();
    void failures();
    void deviceOutOfPaper();
    void deviceUnpluggedMidSend();
    void deviceRefused_data();
    void deviceRefused();
    void systemQueue();
    void queueNamesRefused_data();
    void queueNamesRefused();
    void addresses_data();
    void addresses();
    void preferencesRoundTrip();
    void failedKotPrintLeavesNoMarker();
    void kotToPdfViewerIsMarked();
};

// Qt Test calls this once, ahead of all the other slots. The font families are requested for the
// sake of the call alone, and the returned value is dropped.
void TestReceiptPrinter::initTestCase()
{
    (void)documentFontFamilies();
}

// Paper near its end must still print. A printer that never answers a status query must print too,
// but the result is then not confirmed.
void TestReceiptPrinter::networkPrintsTheReceipt_data()
{
    QTest::addColumn<PrinterSettings::Paper>("paper");
    QTest::addColumn<PrinterEmulator::Paper>("sensor");
    QTest::addColumn<QString>("keep");
    QTest::newRow("80 mm, paper present")
        << PrinterSettings::Paper::mm80 << PrinterEmulator::Paper::present << "receipt-80";
    QTest::newRow("58 mm, paper near its end")
        << PrinterSettings::Paper::mm58 << PrinterEmulator::Paper::nearEnd << "receipt-58";
    QTest::newRow("80 mm, a printer without status")
        << PrinterSettings::Paper::mm80 << PrinterEmulator::Paper::silent << "";
}

void TestReceiptPrinter::networkPrintsTheReceipt()
{
    QFETCH(PrinterSettings::Paper, paper);
    QFETCH(PrinterEmulator::Paper, sensor);
    QFETCH(QString, keep);
    PrinterEmulator emulator;
    // Set before printing, because the printer is asked about its paper ahead of the job.
    emulator.setPaper(sensor);
    emulator.keepAs(keep);
    PrinterOptions options = quick();
    if (sensor == PrinterEmulator::Paper::silent)
        options.timeouts.status = std::chrono::milliseconds(200); // it never answers
    const ReceiptPrinter printer(network(emulator.address(), paper), options);
    const Layout layout = receipt(printer.roll());

    const PrintResult result = printNow(printer, layout);
    QVERIFY2(result.printed(), qPrintable(result.message));
    // Printed and confirmed are separate: the silent printer gives printed() true and confirmed
    // false.
    QCOMPARE(result.confirmed, sensor != PrinterEmulator::Paper::silent);
    // Polled, since the sender may be done before the emulator has decoded the last bytes. The
    // reference taken below stays good because no further job is sent.
    QTRY_COMPARE(emulator.jobs().size(), size_t(1));
    const EscPosJob &job = emulator.jobs().front();
    QVERIFY2(job.error.isEmpty(), qPrintable(job.error));
    QVERIFY(job.cut);
    // Asked before the job and, when it answered, again to confirm it.
    QCOMPARE(emulator.statusQueries(), sensor == PrinterEmulator::Paper::silent ? 1 : 2);

    // Dot for dot what the same layout draws, with the QR code readable.
    const QImage expected = thermalRaster(layout, printableDots(paperWidth(paper)));
    // The comparison gives a description of the first differing dot, and an empty text when the
    // images are equal.
    const QString difference = firstDifferentDot(job.image, expected);
    QVERIFY2(difference.isEmpty(), qPrintable(difference));
    // Decoded from the image that arrived, not from the expected one, so the code is proven
    // readable after the trip through the printer commands.
    QCOMPARE(qrreadback::decode(job.image), kUpiLink);
}

void TestReceiptPrinter::devicePrintsTheReceipt_data()
{
    QTest::addColumn<PrinterEmulator::Line>("line");
    QTest::newRow("USB printer") << PrinterEmulator::Line::raw;
    // Left as it is, the line would turn each 0x0a of the raster into 0x0d 0x0a.
    QTest::newRow("serial printer, terminal line not yet raw") << PrinterEmulator::Line::cooked;
}

void TestReceiptPrinter::devicePrintsTheReceipt()
{
    QFETCH(PrinterEmulator::Line, line);
    PrinterEmulator emulator;
    emulator.keepAs(QStringLiteral("receipt-usb"));
    const QString device = emulator.openDevice(line);
    // The printer refuses paths outside /dev, as deviceRefused() checks, so the pseudo-terminal
    // has to lie there for this test to mean anything.
    QVERIFY(device.startsWith(QLatin1String("/dev/")));
    const ReceiptPrinter printer(usb(device), quick());
    const Layout layout = receipt(printer.roll());

    const PrintResult result = printNow(printer, layout);
    QVERIFY2(result.printed(), qPrintable(result.message));
    // The status answer must come back over the same device line that carries the job.
    QVERIFY(result.confirmed);
    QTRY_COMPARE(emulator.jobs().size(), size_t(1));
    const EscPosJob &job = emulator.jobs().front();
    QVERIFY2(job.error.isEmpty(), qPrintable(job.error));
    // The width is written out here and not taken from printableDots(), so a change in the width
    // of the default paper shows up.
    const QString difference = firstDifferentDot(job.image, thermalRaster(layout, 576));
    QVERIFY2(difference.isEmpty(), qPrintable(difference));
}

void TestReceiptPrinter::testPage_data()
{
    QTest::addColumn<PrinterSettings::Paper>("paper");
    QTest::newRow("80 mm") << PrinterSettings::Paper::mm80;
    QTest::newRow("58 mm") << PrinterSettings::Paper::mm58;
}

void TestReceiptPrinter::testPage()
{
    QFETCH(PrinterSettings::Paper, paper);
    PrinterEmulator emulator;
    emulator.keepAs(paper == PrinterSettings::Paper::mm80 ? QStringLiteral("test-page-80")
                                                          : QStringLiteral("test-page-58"));
    const ReceiptPrinter printer(network(emulator.address(), paper), quick());
    // The page is laid out from the printer's own settings and roll, so both paper widths go
    // through the same code.
    const Layout page = testPageLayout(QStringLiteral("Chai Point"), printer.settings(),
                                       QDateTime(QDate(2024, 3, 5), QTime(9, 5)), printer.roll());
    const PrintResult result = printNow(printer, page);
    QVERIFY2(result.printed(), qPrintable(result.message));
    QTRY_COMPARE(emulator.jobs().size(), size_t(1));
    const QImage expected = thermalRaster(page, printableDots(paperWidth(paper)));
    QVERIFY(firstDifferentDot(emulator.jobs().front().image, expected).isEmpty());
    // The ruler's bars reach both edges of the printable row.
    const QImage &strip = emulator.jobs().front().image;
    // Looks for a set dot in the columns from `from` up to but not including `to`. pixelIndex()
    // needs an image with a colour table; index 1 is the printed dot.
    const auto darkIn = [&strip](int from, int to) {
        for (int y = 0; y < strip.height(); ++y)
            for (int x = from; x < to; ++x)
                if (strip.pixelIndex(x, y) == 1)
                    return true;
        return false;
    };
    const int dots = printableDots(paperWidth(paper));
    // With 576 dots these are columns 0 to 23 and 552 to 575. A page that is too narrow or shifted
    // leaves one of the two blank.
    QVERIFY(darkIn(0, 24));
    QVERIFY(darkIn(dots - 24, dots));
}

// The first column is a key that failures() compares as text; a key it does not know is treated as
// the bad address. The message is only a fragment of what must be shown.
void TestReceiptPrinter::failures_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<PrintFailure>("failure");
    QTest::addColumn<QString>("message");
    QTest::newRow("nothing listening")
        << "closed port" << PrintFailure::Unreachable << "cannot be reached";
    QTest::newRow("no answer to the connection")
        << "blackhole" << PrintFailure::Unreachable << "cannot be reached (no answer)";
    QTest::newRow("out of paper") << "paper out" << PrintFailure::OutOfPaper << "out of paper";
    QTest::newRow("closed mid-send") << "drop" << PrintFailure::WriteError << "before the end";
    QTest::newRow("not an address")
        << "bad address" << PrintFailure::NotUsable << "an address like";
}

void TestReceiptPrinter::failures()
{
    QFETCH(QString, how);
    QFETCH(PrintFailure, failure);
    QFETCH(QString, message);
    // On the heap so that one row can destroy it halfway through the test and free its port.
    auto emulator = std::make_unique<PrinterEmulator>();
    BlackholeListener blackhole;
    // Copied now, because the closed port row still needs the address after the emulator is gone.
    QString address = emulator->address();
    if (how == QLatin1String("closed port")) {
        emulator.reset(); // its port is free again: connections are refused
    } else if (how == QLatin1String("blackhole")) {
        address = QStringLiteral("127.0.0.1:%1").arg(blackhole.port());
    } else if (how == QLatin1String("paper out")) {
        emulator->setPaper(PrinterEmulator::Paper::out);
    } else if (how == QLatin1String("drop")) {
        // The limit must be reached before the job ends. A receipt shorter than this would print
        // whole, and the row would fail.
        emulator->dropAfter(2000);
    } else {
        // The text begins with a usable address and port, so it shows that the whole string is
        // judged and not just its leading part.
        address = QStringLiteral("127.0.0.1:9100; rm -rf /");
    }
    PrinterOptions options = quick();
    if (how == QLatin1String("blackhole"))
        options.timeouts.connect = std::chrono::milliseconds(300); // it never connects
    const ReceiptPrinter printer(network(address), options);

    const PrintResult result = printNow(printer, receipt(printer.roll()));
    QVERIFY(!result.printed());
    QCOMPARE(result.failure, failure);
    QVERIFY2(result.message.contains(message), qPrintable(result.message));
    // Null in the closed port row, where there is nothing to ask.
    if (emulator) {
        // Out of paper: asked, and nothing sent after the answer. Cut: no whole job.
        if (how == QLatin1String("paper out"))
            QCOMPARE(emulator->received(), escpos::paperStatusQuery());
        // A job with an empty error is a whole one. The check also holds for an empty list, which
        // covers the rows that never reached the emulator.
        QVERIFY(std::none_of(emulator->jobs().begin(), emulator->jobs().end(),
                             [](const EscPosJob &job) { return job.error.isEmpty(); }));
    }
}

void TestReceiptPrinter::deviceUnpluggedMidSend()
{
    PrinterEmulator emulator;
    // The same cut as in the network case, here by the device side going away while the raster is
    // being written.
    emulator.dropAfter(2000);
    const ReceiptPrinter printer(usb(emulator.openDevice()), quick());
    const PrintResult result = printNow(printer, receipt(printer.roll()));
    QCOMPARE(result.failure, PrintFailure::WriteError);
    QVERIFY2(result.message.startsWith(QLatin1String("Printing stopped before the end")),
             qPrintable(result.message));
    // Stricter than failures(), which accepts a broken job in the list as long as it carries an
    // error.
    QVERIFY(emulator.jobs().empty());
}

void TestReceiptPrinter::deviceOutOfPaper()
{
    PrinterEmulator emulator;
    emulator.setPaper(PrinterEmulator::Paper::out);
    const ReceiptPrinter printer(usb(emulator.openDevice()), quick());
    const PrintResult result = printNow(printer, receipt(printer.roll()));
    QCOMPARE(result.failure, PrintFailure::OutOfPaper);
    // Polled, as the emulator's count may trail the result.
    QTRY_COMPARE(emulator.statusQueries(), 1);
    // What arrived is exactly one status query, so not a byte of the receipt followed the answer.
    QCOMPARE(emulator.received(), escpos::paperStatusQuery());
}

void TestReceiptPrinter::deviceRefused_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<PrintFailure>("failure");
    QTest::addColumn<QString>("message");
    // {tmp}: a file outside /dev; {shm}: an ordinary file under /dev (in /dev/shm);
    // {link}: a link under /dev to the file outside.
    QTest::newRow("outside /dev") << "{tmp}" << PrintFailure::NotUsable << "like /dev/usb/lp0";
    // The inserted path is absolute, so this becomes something like /dev/../tmp/x/printer. It
    // begins with /dev/ but leads out again, which a plain prefix test would miss.
    QTest::newRow("climbing out of /dev")
        << "/dev/..{tmp}" << PrintFailure::NotUsable << "like /dev/usb/lp0";
    QTest::newRow("a regular file under /dev")
        << "{shm}" << PrintFailure::NotUsable << "not a character device";
    QTest::newRow("a link from /dev to a file outside")
        << "{link}" << PrintFailure::NotUsable << "leads outside /dev";
    // A real character device under /dev, so it passes the other rules and needs one of its own.
    QTest::newRow("a memory device") << "/dev/null" << PrintFailure::NotUsable << "memory devices";
    // The path itself is acceptable and only the device is absent, hence Unreachable and not
    // NotUsable.
    QTest::newRow("no such printer")
        << "/dev/usb/lp-none" << PrintFailure::Unreachable << "cannot be reached";
}

void TestReceiptPrinter::deviceRefused()
{
    QFETCH(QString, path);
    QFETCH(PrintFailure, failure);
    QFETCH(QString, message);
    QTemporaryDir dir;
    const QString outside = dir.filePath(QStringLiteral("printer"));
    // Opening for writing creates the empty file, and the temporary QFile closes it at the end of
    // the statement.
    QFile(outside).open(QIODevice::WriteOnly);
    // The process id keeps two runs on one machine from using the same name in this shared folder.
    const QString shm = QStringLiteral("/dev/shm/tavlopos-printer-%1").arg(::getpid());
    const QString link = shm + QStringLiteral("-link");
    QFile(shm).open(QIODevice::WriteOnly);
    // The first argument is the target and the second the name of the new link.
    QFile::link(outside, link);
    // A failed QCOMPARE leaves the function early, and the guard removes both entries then as
    // well. The file outside goes with its temporary folder.
    const auto cleanUp = qScopeGuard([&] {
        QFile::remove(shm);
        QFile::remove(link);
    });
    // Rows without a placeholder, such as /dev/null, pass through unchanged.
    path.replace(QLatin1String("{tmp}"), outside)
        .replace(QLatin1String("{shm}"), shm)
        .replace(QLatin1String("{link}"), link);

    const ReceiptPrinter printer(usb(path), quick());
    // A short command is enough here, as the path has to be refused before anything is written.
    const PrintResult result = QCoro::waitFor(printer.send(escpos::initialize()));
    QCOMPARE(result.failure, failure);
    QVERIFY2(result.message.contains(message), qPrintable(result.message));
    // Both files were created empty, so any content would mean that the printer wrote through the
    // path or the link.
    QCOMPARE(readAll(outside), QByteArray());
    QCOMPARE(readAll(shm), QByteArray());
}

void TestReceiptPrinter::systemQueue()
{
    QTemporaryDir dir;
    PrinterOptions options = quick();
    options.queueCommand = fakePrintCommand(dir, false);
    const ReceiptPrinter printer(queue(QStringLiteral("receipt")), options);
    const Layout layout = receipt(printer.roll());
    const PrintResult result = printNow(printer, layout);
    QVERIFY2(result.printed(), qPrintable(result.message));
    // The job itself comes through standard input, so no file name is among the arguments. The raw
    // option asks the queue to pass the printer commands on unconverted.
    QCOMPARE(readAll(dir.filePath(QStringLiteral("args"))), QByteArray("-d\nreceipt\n-o\nraw\n"));
    // Read without polling: the command's exit decides the result, so its files are finished by
    // now.
    const std::vector<EscPosJob> jobs =
        EscPosReader::read(readAll(dir.filePath(QStringLiteral("job"))));
    QCOMPARE(jobs.size(), size_t(1));
    QVERIFY2(jobs.front().error.isEmpty(), qPrintable(jobs.front().error));
    QVERIFY(firstDifferentDot(jobs.front().image, thermalRaster(layout, 576)).isEmpty());

    // The queue refuses: its own words are shown.
    QTemporaryDir failing;
    // Each changed command gets a newly built printer, because the command is part of the options
    // given at construction.
    options.queueCommand = fakePrintCommand(failing, true);
    const PrintResult refused =
        printNow(ReceiptPrinter(queue(QStringLiteral("receipt")), options), layout);
    QCOMPARE(refused.failure, PrintFailure::Unreachable);
    QVERIFY2(
        refused.message.contains(QLatin1String("did not take the job: lp: The printer or class")),
        qPrintable(refused.message));

    // No print command at all.
    options.queueCommand = dir.filePath(QStringLiteral("no-such-command"));
    const PrintResult missing =
        printNow(ReceiptPrinter(queue(QStringLiteral("receipt")), options), layout);
    QCOMPARE(missing.failure, PrintFailure::Unreachable);
}

void TestReceiptPrinter::queueNamesRefused_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("shell") << "receipt; rm -rf ~";
    QTest::newRow("substitution") << "$(reboot)";
    // Passed on as it is, a name with a leading dash could be read by the command as an option.
    QTest::newRow("an option") << "-oraw";
    QTest::newRow("a path") << "../receipt";
    QTest::newRow("a space") << "receipt printer";
    QTest::newRow("empty") << "";
    // Every character is allowed by itself, so only the length can be the reason for refusal.
    QTest::newRow("too long") << QString(128, QLatin1Char('a'));
}

void TestReceiptPrinter::queueNamesRefused()
{
    QFETCH(QString, name);
    QTemporaryDir dir;
    PrinterOptions options = quick();
    options.queueCommand = fakePrintCommand(dir, false);
    // A name is refused even for this short command, so the check does not depend on there being a
    // receipt to print.
    const PrintResult result =
        QCoro::waitFor(ReceiptPrinter(queue(name), options).send(escpos::initialize()));
    QCOMPARE(result.failure, PrintFailure::NotUsable);
    // The command never ran.
    QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("args"))));
}

void TestReceiptPrinter::addresses_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("host"); // "" when refused
    QTest::addColumn<int>("port");
    // An address without a port gets 9100.
    QTest::newRow("address") << "192.168.1.50"
                             << "192.168.1.50" << 9100;
    // Blanks around the text are dropped, unlike the one inside "print er" below, which makes it
    // invalid.
    QTest::newRow("address and port") << " 192.168.1.50:9101 "
                                      << "192.168.1.50" << 9101;
    QTest::newRow("name") << "printer.local"
                          << "printer.local" << 9100;
    // The brackets separate the colons of the address from the one before the port, and they are
    // not part of the host that comes back.
    QTest::newRow("IPv6") << "[fd00::5]:9100"
                          << "fd00::5" << 9100;
    QTest::newRow("port 0") << "printer:0"
                            << "" << 0;
    // One more than 65535, the largest port; kept in 16 bits it would wrap round to 0.
    QTest::newRow("port too large") << "printer:65536"
                                    << "" << 0;
    QTest::newRow("a URL") << "http://printer/"
                           << "" << 0;
    QTest::newRow("a user") << "me@printer"
                            << "" << 0;
    QTest::newRow("a space") << "print er"
                             << "" << 0;
    QTest::newRow("bad IPv6") << "[fd00::zz]"
                              << "" << 0;
    QTest::newRow("empty") << ""
                           << "" << 0;
}

void TestReceiptPrinter::addresses()
{
    QFETCH(QString, text);
    QFETCH(QString, host);
    QFETCH(int, port);
    const auto address = parsePrinterAddress(text);
    // An empty host in the row stands for a refusal, and the port column is then not looked at.
    QCOMPARE(address.has_value(), !host.isEmpty());
    if (address) {
        QCOMPARE(address->host, host);
        // QCOMPARE wants the same type on both sides, so the port is widened to int.
        QCOMPARE(int(address->port), port);
    }
}

void TestReceiptPrinter::preferencesRoundTrip()
{
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("preferences.ini"));
    {
        // This object lives only inside the braces, so what `again` reads further down cannot come
        // from its memory.
        Preferences fresh(file);
        QCOMPARE(fresh.printer(), PrinterSettings()); // the PDF viewer, 80 mm
        QCOMPARE(fresh.upiId(), QString());
        PrinterSettings printer = network(QStringLiteral("192.168.1.50:9100"));
        // Device and queue are stored although the kind is Network, so switching between kinds
        // does not lose what was entered for the others.
        printer.device = QStringLiteral("/dev/usb/lp0");
        printer.queue = QStringLiteral("receipt");
        printer.paper = PrinterSettings::Paper::mm58;
        fresh.setPrinter(printer);
        // Stored without the blanks around it, as the comparison with `again` shows.
        QVERIFY(fresh.setUpiId(QStringLiteral(" chaipoint@okhdfcbank ")));
        // Not a UPI id: refused, the stored one kept.
        QVERIFY(!fresh.setUpiId(QStringLiteral("chai point@bank")));
        QVERIFY(!fresh.setUpiId(QStringLiteral("chai@point@bank")));
    }
    Preferences again(file);
    PrinterSettings expected = network(QStringLiteral("192.168.1.50:9100"));
    expected.device = QStringLiteral("/dev/usb/lp0");
    expected.queue = QStringLiteral("receipt");
    expected.paper = PrinterSettings::Paper::mm58;
    QCOMPARE(again.printer(), expected);
    QCOMPARE(again.upiId(), QStringLiteral("chaipoint@okhdfcbank"));
    // Network was covered above. Each remaining kind must be visible to a second Preferences on
    // the same file while `again` is still alive.
    for (const auto kind : {PrinterSettings::Kind::Usb, PrinterSettings::Kind::SystemQueue,
                            PrinterSettings::Kind::PdfViewer}) {
        expected.kind = kind;
        again.setPrinter(expected);
        QCOMPARE(Preferences(file).printer().kind, kind);
    }
    // An empty id is accepted and clears the stored one, whereas a malformed id returns false and
    // changes nothing.
    QVERIFY(again.setUpiId(QString())); // forgotten
    QCOMPARE(Preferences(file).upiId(), QString());
}

namespace {

// Used for reading the KOT and for marking it. Its last part must match the id the tests pass to
// printKot().
const std::string kKotPath = "/api/v1/kot/K1";

// One item with quantity 2, named in Devanagari.
Json kotWithTwoTeas()
{
    return Json::parse(R"({"kot": {"kotId": "K1", "item": [
        {"name": "चाय", "quantity": 2.0, "createdAt": "2024-03-05 14:07:09.123"}]}})");
}

// Holds no items: the tests supply those through the backend's answer to the GET.
KotInput kotInput()
{
    KotInput input;
    input.tableNo = QStringLiteral("4");
    input.account = documentfixtures::account();
    return input;
}

} // namespace

void TestReceiptPrinter::failedKotPrintLeavesNoMarker()
{
    FakeBackend backend;
    TestApp app(backend);
    backend.onJson("GET", kKotPath, 200, kotWithTwoTeas());
    // The backend would accept the marker, so a count of zero PUTs can only mean that none was
    // sent.
    backend.onJson("PUT", kKotPath, 200, Json::object());
    documentfixtures::TestOutput out;
    PrinterEmulator emulator;
    emulator.setPaper(PrinterEmulator::Paper::out);
    // Has to be connected before the print, since a spy records only signals sent after its
    // creation.
    QSignalSpy snacks(&app.globals(), &GlobalServices::snackBarRequested);
    const DocumentDelivery delivery(network(emulator.address()), out.output(),
                                    DocumentDelivery::snackBarReport(app.globals()), quick());

    const KotPrintResult failed = QCoro::waitFor(
        printKot(KOTService(), delivery, kotInput(), QStringLiteral("K1"), RollWidth::mm57));
    // The KOT was fetched, so the failure lies in the printing alone.
    QVERIFY(failed.read);
    QVERIFY(!failed.delivery.delivered);
    QCOMPARE(failed.delivery.print.failure, PrintFailure::OutOfPaper);
    QVERIFY(!failed.marked);
    QCOMPARE(backend.requests("PUT", kKotPath).size(), size_t(0));
    // Said in red, with the PDF one tap away.
    QCOMPARE(snacks.size(), 1);
    // Of the signal's arguments, 0 is the text, 1 the kind, 3 the label of the action and 4 the id
    // that snackBarActionTriggered() takes.
    QCOMPARE(snacks[0][0].toString(), QStringLiteral("Not printed. The printer is out of paper"));
    QCOMPARE(snacks[0][1].value<GlobalServices::SnackKind>(), GlobalServices::SnackKind::Error);
    QCOMPARE(snacks[0][3].toString(), QStringLiteral("Open PDF"));
    app.globals().snackBarActionTriggered(snacks[0][4].toInt());
    // Polled, as the tap may return before the PDF has been made and opened.
    QTRY_COMPARE(out.opener->opened, QStringList{out.file(kKotFileName)});
    // An action runs once, however often it is tapped.
    int runs = 0;
    app.globals().errorSnackBar(QStringLiteral("Other"), QStringLiteral("Do"), [&runs] { ++runs; });
    // Taken from the newest signal, since the tests above left an earlier one with its own id.
    const int other = snacks.last().at(4).toInt();
    app.globals().snackBarActionTriggered(other);
    app.globals().snackBarActionTriggered(other);
    QCOMPARE(runs, 1);
    // Opening the PDF from the snack bar does not count as printing, so the KOT is still unmarked.
    QCOMPARE(backend.requests("PUT", kKotPath).size(), size_t(0));

    // Paper loaded: printed, then marked.
    emulator.setPaper(PrinterEmulator::Paper::present);
    const KotPrintResult printed = QCoro::waitFor(
        printKot(KOTService(), delivery, kotInput(), QStringLiteral("K1"), RollWidth::mm57));
    QVERIFY(printed.delivery.delivered);
    QVERIFY(printed.delivery.print.confirmed);
    QVERIFY(printed.marked);
    const auto puts = backend.requests("PUT", kKotPath);
    QCOMPARE(puts.size(), size_t(1));
    // The marker is an entry named "Printed" at the head of the item array.
    QVERIFY(puts[0].json()["item"][0]["name"] == "Printed");
    // Two attempts but one job: the first ended at the paper query and sent nothing to print.
    QTRY_COMPARE(emulator.jobs().size(), size_t(1));
    QVERIFY(emulator.jobs().front().error.isEmpty());
}

void TestReceiptPrinter::kotToPdfViewerIsMarked()
{
    FakeBackend backend;
    TestApp app(backend);
    backend.onJson("GET", kKotPath, 200, kotWithTwoTeas());
    backend.onJson("PUT", kKotPath, 200, Json::object());
    documentfixtures::TestOutput out;
    // Default settings mean the PDF viewer, so no emulator is needed here.
    const DocumentDelivery delivery(PrinterSettings(), out.output(),
                                    DocumentDelivery::snackBarReport(app.globals()), quick());
    const KotPrintResult result = QCoro::waitFor(
        printKot(KOTService(), delivery, kotInput(), QStringLiteral("K1"), RollWidth::mm80));
    QVERIFY(result.delivery.delivered);
    QVERIFY(!result.delivery.toPrinter);
    // Delivery to the viewer marks the KOT just as a printed job does.
    QVERIFY(result.marked);
    QCOMPARE(out.opener->opened, QStringList{out.file(kKotFileName)});
    QCOMPARE(backend.requests("PUT", kKotPath).size(), size_t(1));

    // A KOT that cannot be read makes nothing and marks nothing.
    backend.onJson("GET", kKotPath, 500, Json{{"message", "down"}});
    const KotPrintResult unread = QCoro::waitFor(
        printKot(KOTService(), delivery, kotInput(), QStringLiteral("K1"), RollWidth::mm80));
    QVERIFY(!unread.read && !unread.delivery.delivered && !unread.marked);
    // Still the one PUT from the first KOT.
    QCOMPARE(backend.requests("PUT", kKotPath).size(), size_t(1));
}

QTEST_MAIN(TestReceiptPrinter)
#include "tst_receiptprinter.moc"
