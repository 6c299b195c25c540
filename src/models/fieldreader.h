#pragma once

#include "core/datetime.h"
#include "core/textforms.h"

#include <QDate>
#include <QString>

#include <functional>
#include <optional>

namespace tavlo {

/**
 * Reads the members of one JSON object under the decoding rules the records
 * share, without ever throwing. Each read returns the decoded value; the first
 * value of a wrong kind (or a missing required key) marks the reader as failed
 * and keeps one message naming the record and the key. A decoder reads every
 * field, then asks `failed()` once.
 *
 * "Absent" means a missing key or a JSON null, as the backend writes both for
 * an unset value.
 */
class FieldReader
{
public:
    /** `record` names the record in messages ("Product"). */
    FieldReader(const Json &object, const char *record);

    [[nodiscard]] bool failed() const { return !m_error.isEmpty(); }
    [[nodiscard]] const QString &error() const { return m_error; }
    /** Records a failure (only the first one is kept). */
    void fail(const QString &message);
    /** Records a failure of a nested record read from `key`. */
    void failNested(const char *key, const QString &nestedError);

    /** The member, or nullptr when the key is missing. */
    [[nodiscard]] const Json *find(const char *key) const;
    /** True when the key is missing or holds null. */
    [[nodiscard]] bool isAbsent(const char *key) const;

    /** A text, or nothing when absent; any other kind fails. */
    std::optional<QString> textOrNull(const char *key);
    /** The text form of the member: "null" when absent; never fails. */
    QString textForm(const char *key);
    /** A text; `whenAbsent` when absent; any other kind fails. */
    QString text(const char *key, const QString &whenAbsent);
    /** A JSON number or a numeric text; `whenAbsent` when absent; anything else fails. */
    double numberOrNumericText(const char *key, double whenAbsent);
    /** The text form parsed as a number; a missing key fails (a null fails too: "null" is no
     * number). */
    double requiredNumberFromText(const char *key);
    /** A JSON number; `whenAbsent` when absent; anything else fails. */
    double number(const char *key, double whenAbsent);
    /** A JSON number, or nothing when absent; anything else fails. */
    std::optional<double> numberOrNull(const char *key);
    /** A JSON integer, or nothing when absent; anything else (a decimal included) fails. */
    std::optional<qint64> integerOrNull(const char *key);
    /** A flag; `whenAbsent` when absent; any other kind fails. */
    bool flag(const char *key, bool whenAbsent);
    /** A flag, or nothing when absent; any other kind fails. */
    std::optional<bool> flagOrNull(const char *key);
    /** A required text holding an ISO-8601 date-time; anything else fails. */
    DateTime requiredDateTime(const char *key);
    /**
     * A date read from the first 10 characters of the member's text form
     * (YYYY-MM-DD, any time part ignored), or nothing when absent; a shorter or
     * malformed text fails.
     */
    std::optional<QDate> dateOrNull(const char *key);
    /** When present and not null/"null", the text form must parse as a number; the value is not
     * kept. */
    void checkNumberIfPresent(const char *key);

    /**
     * Decodes a list member element by element with `decodeElement`, which gets the
     * element and a place for its error and returns false on failure. A missing or
     * null key fails when `required`, else gives an empty list; a non-list fails.
     */
    bool forEachInList(const char *key, bool required,
                       const std::function<bool(const Json &, QString *)> &decodeElement);

private:
    void failKey(const char *key, const QString &what);

    const Json &m_object;
    const char *m_record;
    QString m_error;
};

/** A nullable text as JSON: the text, or null. */
[[nodiscard]] Json jsonText(const std::optional<QString> &text);
/** A text as JSON. */
[[nodiscard]] Json jsonText(const QString &text);
/** A nullable number as JSON: the number, or null. */
[[nodiscard]] Json jsonNumber(const std::optional<double> &value);

/** Stores `message` into `*error` when `error` is given; returns false for convenience. */
bool setError(QString *error, const QString &message);

} // namespace tavlo
