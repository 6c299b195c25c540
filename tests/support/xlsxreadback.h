#pragma once

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QProcess>
#include <QString>
#include <QStringList>

/** Reads generated spreadsheets back with openpyxl (Debian's python3-openpyxl). */
namespace xlsxreadback {

/** One sheet: its name and its cells, row by row; an empty cell is "". */
struct Sheet
{
    bool ok = false;
    QString error;
    QStringList sheetNames;
    /** The type of every non-empty cell ("s" for text), row by row. */
    QStringList cellTypes;
    QList<QStringList> rows;
};

/** The first sheet of `path`, as openpyxl reads it. */
inline Sheet read(const QString &path)
{
    static const char *script = R"(
import json, sys, openpyxl
book = openpyxl.load_workbook(sys.argv[1])
sheet = book.worksheets[0]
rows, types = [], set()
for row in sheet.iter_rows():
    cells = []
    for cell in row:
        if cell.value is not None:
            types.add(cell.data_type)
        cells.append("" if cell.value is None else str(cell.value))
    rows.append(cells)
print(json.dumps({"names": book.sheetnames, "types": sorted(types), "rows": rows}))
)";
    Sheet sheet;
    QProcess process;
    // Debian's Python modules are visible to the system interpreter only.
    process.start(QStringLiteral("/usr/bin/python3"),
                  {QStringLiteral("-c"), QString::fromLatin1(script), path});
    if (!process.waitForFinished(60000) || process.exitCode() != 0) {
        sheet.error = QString::fromUtf8(process.readAllStandardError());
        return sheet;
    }
    const QJsonObject answer = QJsonDocument::fromJson(process.readAllStandardOutput()).object();
    for (const auto &name : answer.value(QStringLiteral("names")).toArray())
        sheet.sheetNames.append(name.toString());
    for (const auto &type : answer.value(QStringLiteral("types")).toArray())
        sheet.cellTypes.append(type.toString());
    for (const auto &row : answer.value(QStringLiteral("rows")).toArray()) {
        QStringList cells;
        for (const auto &cell : row.toArray())
            cells.append(cell.toString());
        // openpyxl pads rows to the sheet's width; trailing empty cells carry nothing.
        while (!cells.isEmpty() && cells.last().isEmpty())
            cells.removeLast();
        sheet.rows.append(cells);
    }
    sheet.ok = true;
    return sheet;
}

} // namespace xlsxreadback
