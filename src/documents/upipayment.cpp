/*
 * Builds the payment request for a bill and the blocks that print it. upiPaymentRequest checks the
 * shop's id, asks amountDue what is open and puts both into a link; paymentBlocks then encodes
 * that link through qrCode and adds a caption. Each stage can yield nothing, and the bill then
 * simply has no payment section.
 */
#include "upipayment.h"

#include "core/logging.h"
#include "core/textforms.h"
#include "core/urlencoding.h"

#include <QRegularExpression>

#include <qrencode.h>

#include <memory>

namespace tavlo::documents {

namespace {

/** The payment modes whose amount the customer has not handed over yet. */
bool stillOwed(const QString &mode)
{
    return mode == QLatin1String("UPI") || mode == QLatin1String("Credit");
}

} // namespace

bool isUpiId(const QString &id)
{
    // Anchored at both ends, so surrounding spaces fail; upiPaymentRequest trims the id first.
    // Built once, on first use.
    static const QRegularExpression pattern(
        QStringLiteral(R"(^[A-Za-z0-9._-]{2,256}@[A-Za-z][A-Za-z0-9]{1,63}$)"));
    return pattern.match(id).hasMatch();
}

QString upiPaymentLink(const QString &upiId, const QString &payeeName, double amount,
                       const QString &note)
{
    // "@" may stand in a query as it is; some UPI apps do not read the payee back from "%40".
    QString link = QStringLiteral("upi://pay?pa=") +
                   QString::fromLatin1(upiId.toUtf8().toPercentEncoding("-._~@"));
    if (!payeeName.trimmed().isEmpty())
        link += QStringLiteral("&pn=") + encodeQueryComponent(payeeName.trimmed());
    link += QStringLiteral("&am=") + encodeQueryComponent(fixed2(amount));
    link += QStringLiteral("&cu=INR");
    if (!note.trimmed().isEmpty())
        link += QStringLiteral("&tn=") + encodeQueryComponent(note.trimmed());
    return link;
}

std::optional<double> amountDue(OrderType kind, const Order &order, const QString &grandTotalText)
{
    if (kind != OrderType::sale)
        return std::nullopt;
    double total = 0;
    // The total must be a number even when recorded payments decide the amount below.
    if (!parseNumber(grandTotalText, total))
        return std::nullopt;
    double due = total;
    if (!order.modeOfPayment.empty()) {
        // With payments recorded, the sum starts again from zero and the total no longer counts:
        // 275 in cash and 225 by UPI leave 225 due, and cash alone leaves nothing.
        due = 0;
        for (const Json &payment : order.modeOfPayment) {
            // The order of these checks matters: indexing a const object by a missing key is
            // undefined in this JSON library, and reading a non-string as a string throws. A
            // malformed entry is skipped, not treated as an error.
            if (!payment.is_object() || !payment.contains("mode") || !payment["mode"].is_string())
                continue;
            double amount = 0;
            if (stillOwed(QString::fromStdString(payment["mode"].get<std::string>())) &&
                payment.contains("amount") && numberFrom(payment["amount"], amount))
                due += amount;
        }
    }
    due = fixed2Value(due);
    // Compared after rounding, so a remainder such as 0.004 asks for nothing. The negated form
    // also turns away NaN, for which every comparison is false.
    if (!(due >= 0.01))
        return std::nullopt;
    return due;
}

std::optional<UpiPaymentRequest> upiPaymentRequest(const QString &upiId, const QString &shopName,
                                                   OrderType kind, const Order &order,
                                                   const QString &grandTotalText,
                                                   const QString &invoiceNumber)
{
    if (!isUpiId(upiId.trimmed()))
        return std::nullopt;
    const auto due = amountDue(kind, order, grandTotalText);
    if (!due)
        return std::nullopt;
    const QString note = invoiceNumber.trimmed().isEmpty() || isNullText(invoiceNumber)
                             ? QString()
                             : QStringLiteral("Invoice ") + invoiceNumber.trimmed();
    // The link and the caption text are both formatted from the same value by fixed2, so the
    // printed amount matches the one the app fills in.
    return UpiPaymentRequest{upiPaymentLink(upiId.trimmed(), shopName, *due, note), fixed2(*due)};
}

std::optional<MatrixCode> qrCode(const QByteArray &data, qreal width)
{
    // Version 0 lets the library pick the smallest symbol that holds the data. The input is read
    // as a C string, up to its first zero byte. The pointer's deleter releases the symbol on every
    // return.
    const std::unique_ptr<QRcode, decltype(&QRcode_free)> encoded(
        QRcode_encodeString(data.constData(), 0, QR_ECLEVEL_M, QR_MODE_8, 1), &QRcode_free);
    if (!encoded) {
        qCWarning(lcDocuments) << "no QR code for" << data.size() << "bytes";
        return std::nullopt;
    }
    MatrixCode code;
    code.size = encoded->width;
    code.width = width;
    code.modules.resize(size_t(code.size) * size_t(code.size));
    // Only the lowest bit of a library byte tells dark from light; the others describe the
    // module's role and must be masked off. Modules run row by row, so a symbol 25 wide has 625.
    for (size_t i = 0; i < code.modules.size(); ++i)
        code.modules[i] = (encoded->data[i] & 1) != 0;
    return code;
}

std::vector<Block> paymentBlocks(const UpiPaymentRequest &request, qreal width, TextStyle caption,
                                 Qt::Alignment align)
{
    std::vector<Block> blocks;
    auto code = qrCode(request.link.toUtf8(), width);
    // Checked before anything is added, so a failed code leaves neither stray space nor a caption
    // without its code.
    if (!code)
        return blocks;
    code->align = align;
    blocks.emplace_back(Space{12});
    blocks.emplace_back(std::move(*code));
    blocks.emplace_back(Space{4});
    blocks.emplace_back(
        paragraph(QStringLiteral("Scan to pay ₹ %1 with any UPI app").arg(request.amountText),
                  caption, align));
    return blocks;
}

} // namespace tavlo::documents
