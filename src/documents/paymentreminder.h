#pragma once

#include <QString>
#include <QUrl>

#include <optional>

/** The WhatsApp payment reminder sent to a customer from the credit ledger. */
namespace tavlo::documents {

/**
 * "Dear customer, your credit balance with {business} is rupees {amount}. ..."
 * followed by two line breaks and "*Powered by TavloPOS*"; the amount is the
 * balance's absolute value with two decimals.
 */
[[nodiscard]] QString paymentReminderText(const QString &businessName, double balance);

/**
 * The click-to-chat link: `base`, "+91", the ten-digit `phoneNumber`, "?text="
 * and the message percent-encoded as a query value. Nothing when the phone
 * number is not exactly ten digits (blanks around it aside).
 */
[[nodiscard]] std::optional<QUrl> paymentReminderLink(const QUrl &base, const QString &phoneNumber,
                                                      const QString &message);

} // namespace tavlo::documents
