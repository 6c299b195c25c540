/*
 * Checks printer settings by their form alone: nothing is opened, resolved or contacted.
 * `problem()` runs the check that belongs to the chosen kind and turns a refusal into a message,
 * ignoring the fields of the other kinds.
 */
#include "printersettings.h"

#include <QHostAddress>
#include <QRegularExpression>

std::optional<PrinterAddress> parsePrinterAddress(const QString &text)
{
    // Group 1 is a bracketed host, group 2 a plain one, group 3 the port digits. Group 2 admits no
    // colon, so "fd00::5" without brackets does not match.
    static const QRegularExpression form(
        QStringLiteral(R"(^(?:\[([0-9A-Fa-f:.]+)\]|([A-Za-z0-9.-]+))(?::([0-9]{1,5}))?$)"));
    const QRegularExpressionMatch match = form.match(text.trimmed());
    if (!match.hasMatch())
        return std::nullopt;
    PrinterAddress address;
    if (!match.captured(1).isEmpty()) {
        QHostAddress v6;
        if (!v6.setAddress(match.captured(1)) || v6.protocol() != QAbstractSocket::IPv6Protocol)
            return std::nullopt;
        address.host = match.captured(1);
    } else {
        address.host = match.captured(2);
        // Labels of letters, digits and inner hyphens (or a dotted address).
        static const QRegularExpression name(QStringLiteral(
            R"(^[A-Za-z0-9](?:[A-Za-z0-9-]{0,61}[A-Za-z0-9])?(?:\.[A-Za-z0-9](?:[A-Za-z0-9-]{0,61}[A-Za-z0-9])?)*$)"));
        // Each label has at most 1 + 61 + 1 = 63 characters, and the whole name at most 253, the
        // limits of DNS.
        if (address.host.size() > 253 || !name.match(address.host).hasMatch())
            return std::nullopt;
    }
    if (!match.captured(3).isEmpty()) {
        const int port = match.captured(3).toInt();
        // Five digits can reach 99999, so the range is tested before narrowing: 70000 would
        // otherwise wrap to 4464.
        if (port < 1 || port > 65535)
            return std::nullopt;
        address.port = static_cast<quint16>(port);
    }
    return address;
}

bool isQueueName(const QString &name)
{
    static const QRegularExpression form(QStringLiteral(R"(^[A-Za-z0-9_][A-Za-z0-9_.-]{0,126}$)"));
    return form.match(name).hasMatch();
}

bool isDevicePath(const QString &path)
{
    if (!path.startsWith(QLatin1String("/dev/")) || path.size() <= 5)
        return false;
    // Empty parts are kept by the split, so "/dev//lp0" and "/dev/usb/" both produce an empty step
    // and are refused.
    const QStringList steps = path.mid(5).split(QLatin1Char('/'));
    for (const QString &step : steps) {
        if (step.isEmpty() || step == QLatin1String(".") || step == QLatin1String(".."))
            return false;
    }
    return true;
}

QString PrinterSettings::problem() const
{
    switch (kind) {
    case Kind::PdfViewer:
        return QString();
    case Kind::Network:
        if (address.trimmed().isEmpty())
            return QStringLiteral("Enter the printer's network address");
        return parsePrinterAddress(address) ? QString()
                                            : QStringLiteral("Enter an address like 192.168.1.50 "
                                                             "or 192.168.1.50:9100");
    case Kind::Usb:
        if (device.isEmpty())
            return QStringLiteral("Enter the printer's device file");
        return isDevicePath(device) ? QString()
                                    : QStringLiteral("Enter a device file like /dev/usb/lp0");
    case Kind::SystemQueue:
        if (queue.isEmpty())
            return QStringLiteral("Enter the name of the print queue");
        return isQueueName(queue)
                   ? QString()
                   : QStringLiteral(
                         "A queue name has only letters, digits, \"_\", \"-\" and \".\"");
    }
    return QString();
}
