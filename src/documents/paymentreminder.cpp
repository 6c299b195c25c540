/*
 * Composes the reminder text and wraps it in a chat link, giving no link when the phone number or
 * the finished URL does not pass its check.
 */
#include "paymentreminder.h"

#include "core/textforms.h"
#include "core/urlencoding.h"

#include <QRegularExpression>

#include <cmath>

namespace tavlo::documents {

// Both values go into one arg() call, so a "%2" inside a business name is not replaced. A balance
// of -250.5 reads "250.50".
QString paymentReminderText(const QString &businessName, double balance)
{
    return QStringLiteral("Dear customer, your credit balance with %1 is rupees %2. Please pay the "
                          "amount as soon as possible. Thank you for your business.\n\n"
                          "*Powered by TavloPOS*")
        .arg(businessName, fixed2(std::fabs(balance)));
}

std::optional<QUrl> paymentReminderLink(const QUrl &base, const QString &phoneNumber,
                                        const QString &message)
{
    static const QRegularExpression tenDigits(QStringLiteral("^[0-9]{10}$"));
    const QString phone = phoneNumber.trimmed();
    if (!tenDigits.match(phone).hasMatch())
        return std::nullopt;
    const QString link = base.toString(QUrl::FullyEncoded) + QStringLiteral("+91") +
                         encodePathSegment(phone) + QStringLiteral("?text=") +
                         encodeQueryComponent(message);
    // Every piece is percent-encoded ASCII by now, so toLatin1() loses nothing.
    QUrl url = QUrl::fromEncoded(link.toLatin1(), QUrl::StrictMode);
    if (!url.isValid())
        return std::nullopt;
    return url;
}

} // namespace tavlo::documents
