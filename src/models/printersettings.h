#pragma once

#include <QString>

#include <optional>

/**
 * Where receipts and kitchen tickets go: the PDF viewer (as a file the user
 * prints from there), or a receipt printer reached over the network (raw
 * printing, usually port 9100), through its USB device file, or through a
 * raw queue of the system's print service (CUPS).
 */
struct PrinterSettings
{
    enum class Kind { PdfViewer, Network, Usb, SystemQueue };
    /** The roll: 80 mm (576 dots a row) or 58 mm (384). */
    enum class Paper { mm80, mm58 };

    static constexpr quint16 defaultPort = 9100;

    Kind kind = Kind::PdfViewer;
    /** "192.168.1.50", "192.168.1.50:9100", "printer.local" or "[fd00::5]:9100". */
    QString address;
    /** "/dev/usb/lp0". */
    QString device;
    /** The name of a raw queue ("receipt"). */
    QString queue;
    Paper paper = Paper::mm80;

    /** "" when the chosen kind has what it needs; else what is missing or wrong, for the user. */
    [[nodiscard]] QString problem() const;

    friend bool operator==(const PrinterSettings &, const PrinterSettings &) = default;
};

/** A printer's network address split into host and port. */
struct PrinterAddress
{
    QString host;
    quint16 port = PrinterSettings::defaultPort;
};

/**
 * Reads "host" or "host:port" (an IPv6 host in brackets): the host a name of
 * letters, digits, "." and "-", or an IP address; the port 1-65535, 9100 when
 * none is given. Nothing for anything else (spaces, "/", user names, ...).
 */
[[nodiscard]] std::optional<PrinterAddress> parsePrinterAddress(const QString &text);

/**
 * A print queue name as it can be handed to the print command: 1-127 letters,
 * digits, "_", "-" and ".", not starting with "-" or "." (never read as an option).
 */
[[nodiscard]] bool isQueueName(const QString &name);

/**
 * A path that may name a printer's device file: absolute, under "/dev/", with
 * no "." or ".." step. Whether it is one is only known when it is opened.
 */
[[nodiscard]] bool isDevicePath(const QString &path);
