/*
 * Writes an invoice as a chat message and puts it into a link. The text is percent-encoded from
 * the start: fixed parts are typed in encoded form, and free text passes through value() once as
 * it is inserted. invoiceMessageLink therefore appends the finished message as it is, and encoding
 * it again would show the escapes to the reader.
 */
#include "invoicemessage.h"

#include "core/textforms.h"
#include "models/product.h"

#include <QLocale>

namespace tavlo::documents {

namespace {

// This rule has a line break (%0A) at both ends, while kHyphens has one only in front. Whatever
// follows kHyphens must start with its own break.
const QString kEquals = QStringLiteral(
    "%0A%3D%3D%3D%3D%3D%3D%3D%3D%3D%3D%3D%3D%3D%3D%3D%3D%3D%3D%3D%3D%3D%3D%3D%3D%0A");
const QString kHyphens = QStringLiteral("%0A------------------------------------");
/** A line break and three tabs: where every item line, and the rest of a long name, starts. */
const QString kItemStart = QStringLiteral("%0A%09%09%09");
/** "₹" as the link carries it (UTF-8, percent-encoded). */
const QString kRupee = QStringLiteral("%E2%82%B9");

/** A value inserted into the message: every character but the unreserved ones is encoded. */
QString value(const QString &text)
{
    // Without this a "&" in a shop name would end the text parameter of the link: "A&B" has to
    // travel as "A%26B".
    return QString::fromLatin1(QUrl::toPercentEncoding(text));
}

QString tabs(int count)
{
    return QStringLiteral("%09").repeated(count);
}

// Takes an amount stored as a number or as text. Text that is not a number is kept as it is, and
// any other kind of value gives an empty text.
QString amountText(const Json &amount)
{
    double number = 0;
    if (amount.is_number())
        return shortForm(amount.get<double>());
    if (amount.is_string()) {
        const QString text = QString::fromStdString(amount.get<std::string>());
        return parseNumber(text, number) ? shortForm(number) : text;
    }
    return QString();
}

// Returns plain text that the caller encodes as a whole. Entries with missing fields are kept:
// {"mode": "UPI"} followed by {} gives "UPI : , N/A : ".
QString paymentLine(const std::vector<Json> &payments)
{
    QStringList entries;
    for (const Json &entry : payments) {
        QString mode = QStringLiteral("N/A");
        QString amount;
        if (entry.is_object()) {
            if (const auto it = entry.find("mode"); it != entry.end() && it->is_string())
                mode = QString::fromStdString(it->get<std::string>());
            if (const auto it = entry.find("amount"); it != entry.end())
                amount = amountText(*it);
        }
        entries << mode + QStringLiteral(" : ") + amount;
    }
    return entries.join(QStringLiteral(", "));
}

QString itemLines(const OrderItemList &lines)
{
    QString text;
    for (const auto &line : lines) {
        if (!line || !line->product)
            continue;
        const QString name = line->product->name.value_or(QString());
        const double price = line->product->sellingPrice;
        // A name of more than 9 characters would push the figures out of line, so "Chocolates"
        // prints "Choc" beside them and "olates" on the next line. The cut is made before
        // encoding, so it cannot split an escape.
        const bool split = name.size() > 9;
        text += kItemStart + value(split ? name.left(4) : name) +
                QStringLiteral("%09%09%20%09%09%09") + shortForm(line->quantity) + tabs(6) +
                shortForm(price) + tabs(7) + shortForm(price * line->quantity);
        if (split)
            text += kItemStart + value(name.mid(4));
    }
    return text;
}

} // namespace

QString invoiceMessageText(const InvoiceMessage &message)
{
    const User &account = message.account;
    double grand = 0;
    // An unreadable grand total is shown as zero. The other totals are inserted exactly as they
    // were passed in.
    if (!parseNumber(message.grandTotal, grand))
        grand = 0;
    // The month name stays English whatever the system language is, as in "05 March 2024".
    const QString date =
        QLocale(QLocale::English).toString(message.today, QStringLiteral("dd MMMM yyyy"));
    const QString phone = account.phoneNumber ? QString::number(*account.phoneNumber) : QString();

    QString text;
    text += kEquals;
    text += QStringLiteral("%20").repeated(23) + QStringLiteral("INVOICE");
    text += kEquals;
    text += QStringLiteral("Date%3A%20") + value(date);
    text += QStringLiteral("%0ACustomer%20Name%3A%20") +
            value(account.businessName.value_or(QString()));
    text += QStringLiteral("%0AEmail%3A%20") + value(account.email.value_or(QString()));
    text += QStringLiteral("%0AMobile%20Number%3A%20") + value(phone);
    text += kHyphens;
    text += QStringLiteral(
        "%0A%20%20%20%20%20ITEM%20%20%20%20%20QTY%20%20%20%20%20PRICE%20%20%20%20%20TOTAL");
    text += kHyphens + itemLines(message.lines);
    text += kHyphens;
    text += QStringLiteral("%0ASubtotal%3A%20") + kRupee + QStringLiteral("%20") +
            value(message.subTotal);
    text += QStringLiteral("%0AGST%20Charges%3A%20") + kRupee + QStringLiteral("%20") +
            value(message.gstTotal);
    text += QStringLiteral("%0ADiscount%3A%20") + kRupee + QStringLiteral("%20") +
            value(message.discount);
    text += QStringLiteral("%0AGrand%20Total%3A%20") + kRupee + QStringLiteral("%20") +
            value(shortForm(grand));
    text += kHyphens;
    text += QStringLiteral("%0A%20%20%20%20%20%20%20%20%20%20%20%20%20%20PAYMENT%20DETAILS");
    text += kHyphens;
    text += QStringLiteral("%0APayment%20Method%3A%20") + value(paymentLine(message.payments));
    text += kHyphens;
    text += QStringLiteral("%0AThank%20you%20for%20your%20business%21%0A");
    return text;
}

// The number is joined directly to the end of `base` behind a fixed "91", so `base` must end where
// a number can follow and `phoneNumber` must come without that prefix.
QUrl invoiceMessageLink(const QUrl &base, const QString &phoneNumber, const InvoiceMessage &message)
{
    const QString link = base.toString(QUrl::FullyEncoded) + QStringLiteral("91") +
                         value(phoneNumber) + QStringLiteral("?text=") +
                         invoiceMessageText(message);
    // fromEncoded keeps the existing escapes as they are. Strict mode gives an invalid URL for
    // malformed input instead of repairing it.
    return QUrl::fromEncoded(link.toLatin1(), QUrl::StrictMode);
}

} // namespace tavlo::documents
