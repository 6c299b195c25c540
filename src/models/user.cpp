/*
 * Builds user records from JSON through a field reader whose failure state is tested once, after
 * the reads; on failure the caller gets no user and the reader's error is passed on.
 */
#include "user.h"

#include "fieldreader.h"

using tavlo::FieldReader;

std::optional<User> User::fromMap(const tavlo::Json &json, QString *error)
{
    FieldReader r(json, "User");
    User user;
    user.email = r.textOrNull("email");
    (void)r.textOrNull("password"); // checked, never kept
    // Kept as raw JSON, whatever its kind; without an address the field keeps its default.
    if (const tavlo::Json *address = r.find("address"))
        user.address = *address;
    // "role" is read and ignored, whatever its kind.
    user.businessName = r.textOrNull("businessName");
    (void)r.textOrNull("businessType");
    user.phoneNumber = r.integerOrNull("phoneNumber");
    user._id = r.textOrNull("_id");
    (void)r.requiredDateTime("createdAt");
    (void)r.requiredDateTime("updatedAt");
    (void)r.integerOrNull("__v");
    user.taxFile = r.textOrNull("taxFile");
    user.GstIN = r.textForm("GstIN");
    user.dlNum = r.textForm("dlNum");
    if (r.failed()) {
        tavlo::setError(error, r.error());
        return std::nullopt;
    }
    return user;
}

// Reads just two fields; the others keep their defaults, and bad values in them do not make it
// fail.
std::optional<User> User::fromMMap(const tavlo::Json &json, QString *error)
{
    FieldReader r(json, "User");
    User user;
    user._id = r.textOrNull("_id");
    user.taxFile = r.textOrNull("taxFile");
    if (r.failed()) {
        tavlo::setError(error, r.error());
        return std::nullopt;
    }
    return user;
}
