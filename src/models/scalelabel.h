#pragma once

#include <QString>
#include <QStringView>

#include <optional>

/**
 * How the shop's weighing scale prints its labels. A label is an EAN-13 code
 * made of a two-digit prefix (20-29, the in-store range), the item code, the
 * value (the weight in grams or the price in paise) and the check digit:
 *
 *     2 0 | 0 1 2 3 4 | 0 0 7 5 0 | 3      prefix 20, item 01234, 750 g
 *
 * The item code and the value share the ten digits between prefix and check
 * digit. Off by default: with it off, every code is an ordinary barcode.
 */
struct ScaleLabelFormat
{
    enum class Value { Weight, Price };

    static constexpr int minItemDigits = 4;
    static constexpr int maxItemDigits = 6;

    bool enabled = false;
    /** Two digits, "20" to "29". */
    QString prefix = QStringLiteral("20");
    int itemDigits = 5;
    Value value = Value::Weight;

    [[nodiscard]] int valueDigits() const { return 10 - itemDigits; }
    /** A two-digit prefix in 20-29 and an item code of 4 to 6 digits. */
    [[nodiscard]] bool isValid() const;

    friend bool operator==(const ScaleLabelFormat &, const ScaleLabelFormat &) = default;
};

/** What one scale label says. */
struct ScaleLabel
{
    /** The item's code as printed (leading zeros kept): the product's stored barcode. */
    QString itemCode;
    ScaleLabelFormat::Value kind = ScaleLabelFormat::Value::Weight;
    /** Grams for a weight label, paise for a price label. */
    qint64 value = 0;

    [[nodiscard]] double kilograms() const { return static_cast<double>(value) / 1000.0; }
    [[nodiscard]] double rupees() const { return static_cast<double>(value) / 100.0; }
};

/** The reading of a scanned code against the scale's label format. */
struct ScaleLabelReading
{
    enum class Kind {
        /** Not a label of this format (or labels are off): an ordinary barcode. */
        NotALabel,
        Label,
        /** Shaped like a label but its check digit is wrong: a misread, never to be used. */
        WrongCheckDigit,
    };

    Kind kind = Kind::NotALabel;
    ScaleLabel label;

    /** Reads `code` (white space already removed) as a label of `format`. */
    [[nodiscard]] static ScaleLabelReading read(const QString &code,
                                                const ScaleLabelFormat &format);
};

/** The EAN-13 check digit of twelve digits; nothing when `twelve` is not twelve digits. */
[[nodiscard]] std::optional<int> ean13CheckDigit(QStringView twelve);
