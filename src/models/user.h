#pragma once

#include "core/textforms.h"

#include <QString>

#include <optional>

/**
 * The signed-in shop account, as the backend returns it under "user".
 *
 * Texts that may be missing are `std::optional`; "GstIN" and "dlNum" keep the
 * text form of whatever was sent, so a missing value reads "null" (treat it as
 * absent, see `tavlo::isNullText`).
 */
class User
{
public:
    std::optional<QString> email;
    /** Kept unchanged, whatever its kind (documents print its text form). */
    tavlo::Json address;
    std::optional<QString> businessName;
    std::optional<qint64> phoneNumber;
    std::optional<QString> _id;
    std::optional<QString> taxFile;
    QString GstIN = QStringLiteral("null");
    QString dlNum = QStringLiteral("null");

    /**
     * Decodes the full account. Fails on a value of the wrong kind ("phoneNumber"
     * given as a text, say) and on a missing or malformed "createdAt"/"updatedAt".
     */
    [[nodiscard]] static std::optional<User> fromMap(const tavlo::Json &json,
                                                     QString *error = nullptr);

    /** Decodes the short form embedded in orders: only "_id" and "taxFile" are read. */
    [[nodiscard]] static std::optional<User> fromMMap(const tavlo::Json &json,
                                                      QString *error = nullptr);

    friend bool operator==(const User &, const User &) = default;
};
