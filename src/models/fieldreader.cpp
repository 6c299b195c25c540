/*
 * Looks members up through one lookup, checks their kind before extracting a value, and sends each
 * failure through one method that keeps the first message. After a failure the reads still return
 * a fallback or an empty value, so a decoder can run to its last field and ask once at the end.
 * Some reads judge the JSON kind itself, others judge the member's text form and so accept more
 * kinds. The reader stores a reference to the object and the bare name pointer, so both must
 * outlive it. The free functions at the end serve the encoders and pass messages to callers.
 */
#include "fieldreader.h"

#include "core/logging.h"

#include <limits>

namespace tavlo {

namespace {

// Names the JSON kind for error messages. Signed and unsigned integers share one wording, because
// that split belongs to the JSON library and not to the data.
QString kindName(const Json &value)
{
    switch (value.type()) {
    case Json::value_t::null:
        return QStringLiteral("null");
    case Json::value_t::boolean:
        return QStringLiteral("a flag");
    case Json::value_t::number_integer:
    case Json::value_t::number_unsigned:
        return QStringLiteral("an integer");
    case Json::value_t::number_float:
        return QStringLiteral("a decimal");
    case Json::value_t::string:
        return QStringLiteral("a text");
    case Json::value_t::array:
        return QStringLiteral("a list");
    case Json::value_t::object:
        return QStringLiteral("an object");
    default:
        return QStringLiteral("an unknown value");
    }
}

// Requires a JSON string: get_ref throws on another kind, so callers test is_string() first. The
// bytes are decoded as UTF-8.
QString toQString(const Json &text)
{
    return QString::fromStdString(text.get_ref<const std::string &>());
}

} // namespace

// A value that is not an object fails right here. The later reads may run all the same: find()
// gives them nothing, and their own failures cannot replace this first message.
FieldReader::FieldReader(const Json &object, const char *record)
    : m_object(object), m_record(record)
{
    if (!m_object.is_object())
        fail(QStringLiteral("expected an object, got %1").arg(kindName(m_object)));
}

void FieldReader::fail(const QString &message)
{
    // The first failure wins, since later ones may only follow from it. An empty m_error is what
    // failed() takes as success.
    if (!m_error.isEmpty())
        return;
    // The format itself adds ": ", so the stored text is never empty and failed() turns true even
    // for an empty message.
    m_error = QStringLiteral("%1: %2").arg(QLatin1String(m_record), message);
    qCDebug(lcModels) << "decode failed:" << m_error;
}

void FieldReader::failNested(const char *key, const QString &nestedError)
{
    // The two-argument arg() fills both places in one pass, so a "%1" inside the nested message
    // stays as it is.
    fail(QStringLiteral("\"%1\": %2").arg(QLatin1String(key), nestedError));
}

void FieldReader::failKey(const char *key, const QString &what)
{
    fail(QStringLiteral("\"%1\" %2").arg(QLatin1String(key), what));
}

// The pointer leads into the caller's object, not to a copy, so it must not be kept beyond that
// object.
const Json *FieldReader::find(const char *key) const
{
    if (!m_object.is_object())
        return nullptr;
    const auto it = m_object.find(key);
    return it == m_object.end() ? nullptr : &*it;
}

bool FieldReader::isAbsent(const char *key) const
{
    const Json *value = find(key);
    return value == nullptr || value->is_null();
}

std::optional<QString> FieldReader::textOrNull(const char *key)
{
    const Json *value = find(key);
    if (value == nullptr || value->is_null())
        return std::nullopt;
    if (!value->is_string()) {
        failKey(key, QStringLiteral("must be a text, got %1").arg(kindName(*value)));
        return std::nullopt;
    }
    return toQString(*value);
}

QString FieldReader::textForm(const char *key)
{
    return textFormOf(m_object, key);
}

// The fallback is also returned for a member of the wrong kind, but then the failure is recorded
// too. Only failed() tells the two cases apart.
QString FieldReader::text(const char *key, const QString &whenAbsent)
{
    return textOrNull(key).value_or(whenAbsent);
}

double FieldReader::numberOrNumericText(const char *key, double whenAbsent)
{
    const Json *value = find(key);
    if (value == nullptr || value->is_null())
        return whenAbsent;
    double out = 0;
    if (!numberFrom(*value, out)) {
        // The message shows both the kind and the content, so that a text that is no number can be
        // recognised from the log.
        failKey(key, QStringLiteral("must be a number or a numeric text, got %1 \"%2\"")
                         .arg(kindName(*value), tavlo::textForm(*value)));
        return whenAbsent;
    }
    return out;
}

double FieldReader::requiredNumberFromText(const char *key)
{
    const Json *value = find(key);
    // Only a missing key counts as missing here. A null goes on to the parser and is reported as a
    // bad number.
    if (value == nullptr) {
        failKey(key, QStringLiteral("is required"));
        return 0;
    }
    double out = 0;
    if (!parseNumber(tavlo::textForm(*value), out)) {
        failKey(key, QStringLiteral("must be a number, got \"%1\"").arg(tavlo::textForm(*value)));
        return 0;
    }
    return out;
}

double FieldReader::number(const char *key, double whenAbsent)
{
    return numberOrNull(key).value_or(whenAbsent);
}

// Judges the JSON kind, so the text "5" fails here although numberOrNumericText() is there to
// accept such texts. Integers are converted to double.
std::optional<double> FieldReader::numberOrNull(const char *key)
{
    const Json *value = find(key);
    if (value == nullptr || value->is_null())
        return std::nullopt;
    if (!value->is_number()) {
        failKey(key, QStringLiteral("must be a number, got %1").arg(kindName(*value)));
        return std::nullopt;
    }
    return value->get<double>();
}

std::optional<qint64> FieldReader::integerOrNull(const char *key)
{
    const Json *value = find(key);
    if (value == nullptr || value->is_null())
        return std::nullopt;
    // The JSON library counts unsigned values as integers too, and its parser stores non-negative
    // numbers as unsigned. A parsed -42 is taken here, a parsed 42 in the branch below, and 42.0
    // reaches the failure because it is a decimal.
    if (value->is_number_integer() && !value->is_number_unsigned())
        return static_cast<qint64>(value->get<std::int64_t>());
    if (value->is_number_unsigned()) {
        const auto unsignedValue = value->get<std::uint64_t>();
        // Compared as unsigned before the cast, so a value above the qint64 maximum falls through
        // to the failure and does not turn negative.
        if (unsignedValue <= static_cast<std::uint64_t>(std::numeric_limits<qint64>::max()))
            return static_cast<qint64>(unsignedValue);
    }
    failKey(key, QStringLiteral("must be an integer, got %1").arg(kindName(*value)));
    return std::nullopt;
}

bool FieldReader::flag(const char *key, bool whenAbsent)
{
    return flagOrNull(key).value_or(whenAbsent);
}

std::optional<bool> FieldReader::flagOrNull(const char *key)
{
    const Json *value = find(key);
    if (value == nullptr || value->is_null())
        return std::nullopt;
    if (!value->is_boolean()) {
        failKey(key, QStringLiteral("must be a flag, got %1").arg(kindName(*value)));
        return std::nullopt;
    }
    return value->get<bool>();
}

// Each failing path returns a default DateTime, which is only a placeholder: the record must be
// dropped once failed() is true.
DateTime FieldReader::requiredDateTime(const char *key)
{
    const Json *value = find(key);
    if (value == nullptr || value->is_null()) {
        failKey(key, QStringLiteral("is required"));
        return {};
    }
    if (!value->is_string()) {
        failKey(key, QStringLiteral("must be a text, got %1").arg(kindName(*value)));
        return {};
    }
    const auto parsed = DateTime::parse(toQString(*value));
    if (!parsed) {
        failKey(key, QStringLiteral("is not an ISO-8601 date-time: \"%1\"").arg(toQString(*value)));
        return {};
    }
    return *parsed;
}

std::optional<QDate> FieldReader::dateOrNull(const char *key)
{
    const Json *value = find(key);
    if (value == nullptr || value->is_null())
        return std::nullopt;
    const QString text = tavlo::textForm(*value);
    // The length test comes first, so a short text ends as an invalid date. "2024-03-05T14:07:09"
    // is cut to "2024-03-05" and accepted, while "2024-02-30" has the right shape but is no
    // calendar day and fails.
    const QDate date = text.size() >= 10
                           ? QDate::fromString(text.left(10), QStringLiteral("yyyy-MM-dd"))
                           : QDate();
    if (!date.isValid()) {
        failKey(key, QStringLiteral("is not a date of the form YYYY-MM-DD: \"%1\"").arg(text));
        return std::nullopt;
    }
    return date;
}

void FieldReader::checkNumberIfPresent(const char *key)
{
    const Json *value = find(key);
    if (value == nullptr)
        return;
    const QString text = tavlo::textForm(*value);
    double ignored = 0;
    if (!isNullText(text) && !parseNumber(text, ignored))
        failKey(key, QStringLiteral("must be a number, got \"%1\"").arg(text));
}

// Returns false exactly when it has recorded a failure or met one. Elements before the failing one
// have already reached the callback, so the caller must discard what it collected.
bool FieldReader::forEachInList(const char *key, bool required,
                                const std::function<bool(const Json &, QString *)> &decodeElement)
{
    const Json *value = find(key);
    if (value == nullptr || value->is_null()) {
        if (required)
            failKey(key, QStringLiteral("is required"));
        return !required;
    }
    if (!value->is_array()) {
        failKey(key, QStringLiteral("must be a list, got %1").arg(kindName(*value)));
        return false;
    }
    int index = 0;
    for (const Json &element : *value) {
        QString elementError;
        if (!decodeElement(element, &elementError)) {
            // The index counts from 0: a bad third line of a ticket reads "item"[2] followed by
            // the line's own message. That message is inserted last, so a percent sign in it is
            // not taken for a placeholder.
            fail(QStringLiteral("\"%1\"[%2]: %3")
                     .arg(QLatin1String(key))
                     .arg(index)
                     .arg(elementError));
            return false;
        }
        ++index;
    }
    return true;
}

// Writes an explicit null for an unset text. An encoder that wants the key left out has to test
// the value itself.
Json jsonText(const std::optional<QString> &text)
{
    return text ? Json(text->toStdString()) : Json(nullptr);
}

Json jsonText(const QString &text)
{
    return Json(text.toStdString());
}

Json jsonNumber(const std::optional<double> &value)
{
    return value ? Json(*value) : Json(nullptr);
}

// Accepts a null error, the default in the fromMap() decoders, and then drops the message.
bool setError(QString *error, const QString &message)
{
    if (error != nullptr)
        *error = message;
    return false;
}

} // namespace tavlo
