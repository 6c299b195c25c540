#pragma once

#include "core/datetime.h"
#include "core/textforms.h"

#include <QList>
#include <QString>

#include <optional>

/**
 * One line of a kitchen order ticket's log: a change of quantity of a product
 * (positive added, negative removed) or a print marker ("Printed", 0.0).
 */
class Item
{
public:
    /** The name of the print marker line. */
    static constexpr const char *kPrintedName = "Printed";

    QString name;
    double quantity = 0;
    tavlo::DateTime createdAt;

    /** The print marker made at `now`. */
    [[nodiscard]] static Item printMarker(const tavlo::DateTime &now);
    [[nodiscard]] bool isPrintMarker() const { return name == QLatin1String(kPrintedName); }

    /**
     * Decodes a line: "name" in its text form, "quantity" a number, "createdAt" a
     * required date-time text.
     */
    [[nodiscard]] static std::optional<Item> fromMap(const tavlo::Json &json,
                                                     QString *error = nullptr);
    /** {"name", "quantity" (a number), "createdAt" (a date-time text)}. */
    [[nodiscard]] tavlo::Json toMap() const;

    friend bool operator==(const Item &, const Item &) = default;
};

struct KotLine;

/**
 * The kitchen order ticket of a pending bill: an append-only log of lines,
 * oldest first, under the bill's "kotId".
 */
class Kot
{
public:
    /** The backend's id; read, not used. */
    std::optional<QString> _id;
    QString kotId;
    QList<Item> item;

    /** Decodes the object under "kot"; "dateTime" is ignored. Fails on a line that does not decode. */
    [[nodiscard]] static std::optional<Kot> fromMap(const tavlo::Json &json,
                                                    QString *error = nullptr);
    /** {"kotId", "item": the lines}. */
    [[nodiscard]] tavlo::Json toMap() const;

    /**
     * What the kitchen has not had on a ticket yet: the lines after the last
     * print marker, summed by name (the text compared as it is) and rounded to
     * four decimals, newest name first; names whose sum is at most 0 are left out.
     */
    [[nodiscard]] QList<KotLine> netLinesSinceLastPrint() const;

    /**
     * The ticket that the print marker at `markerIndex` stands for: the net
     * lines between the print marker before it (or the start) and it, counted
     * as for the next print. Empty when that line is not a print marker.
     */
    [[nodiscard]] QList<KotLine> linesPrintedAt(int markerIndex) const;

    friend bool operator==(const Kot &, const Kot &) = default;

private:
    /** The net lines of the log lines before `end`, back to the print marker before them. */
    [[nodiscard]] QList<KotLine> netLinesBefore(int end) const;
};

/** A line of a printed ticket: a product and the quantity to prepare. */
struct KotLine
{
    QString name;
    double qty = 0;

    friend bool operator==(const KotLine &, const KotLine &) = default;
};
