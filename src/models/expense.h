#pragma once

#include "core/datetime.h"
#include "core/textforms.h"

#include <QString>

#include <optional>

/** One running expense of the shop (rent, wages, supplies...) as the backend keeps it. */
class Expense
{
public:
    std::optional<QString> header;
    double amount = 0;
    std::optional<QString> description;
    std::optional<QString> modeOfPayment;
    QString _id;
    /** When it was spent: "date", or "createdAt" for an entry stored without one. */
    tavlo::DateTime date;

    /**
     * Decodes an entry; "amount" may be a number or a numeric text. Fails on a
     * missing or non-numeric "amount", a missing "_id", neither "date" nor
     * "createdAt" holding a date-time, or a text field of another kind. "__v"
     * is not kept.
     */
    [[nodiscard]] static std::optional<Expense> fromMap(const tavlo::Json &json,
                                                        QString *error = nullptr);

    friend bool operator==(const Expense &, const Expense &) = default;
};

/**
 * What the expense form edits and sends. Absent values travel as JSON null:
 * a missing description or payment mode is never sent back as a text.
 */
class ExpenseFormInput
{
public:
    QString header;
    /** The amount exactly as typed; the backend reads the number from it. */
    std::optional<QString> amount;
    std::optional<QString> description;
    std::optional<QString> modeOfPayment;
    /** The entry being edited; nothing for a new one. */
    std::optional<QString> id;
    /** When the expense was made: the time of saving for a new one, the loaded date on an edit. */
    std::optional<tavlo::DateTime> date;

    /**
     * The body of the create and update requests, keys in this order:
     * "header", "description", "modeOfPayment", "amount" (a text), "id",
     * "date" (local time without a zone, 2024-03-05T14:07:09.123456), nulls for
     * what is absent.
     */
    [[nodiscard]] tavlo::Json toMap() const;

    /**
     * An entry opened for editing: texts in their text form (an amount of 250
     * reads "250"), absent ones stay absent; the date from "date", else
     * "createdAt", so that saving keeps it. Fails when "_id" is missing or a
     * date is malformed.
     */
    [[nodiscard]] static std::optional<ExpenseFormInput> fromMap(const tavlo::Json &json,
                                                                 QString *error = nullptr);

    friend bool operator==(const ExpenseFormInput &, const ExpenseFormInput &) = default;
};
