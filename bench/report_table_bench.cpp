// The report table of a busy shop's year: 100,000 sale lines from the answer's
// bytes to the table ready, and its spreadsheet export, each beside a raw
// baseline measured in the same run (simdjson parsing the same bytes;
// libxlsxwriter writing the same cells with no logic). Peak memory from
// /proc/self/status (VmHWM), started again for each table run; the answer
// waits in a file meanwhile and is read back just before each run.
#include "benchtiming.h"
#include "documents/reportexport.h"
#include "pages/reporttable.h"
#include "state/reportdecoder.h"
#include "state/reportrows.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTextStream>

#include <nlohmann/json.hpp>
#include <simdjson.h>
#include <xlsxwriter.h>

#include <malloc.h>
#include <time.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

using Json = nlohmann::ordered_json;

/** VmHWM or VmRSS of this process, in MB. */
double memoryMb(const char *field)
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(field))
            return line.mid(static_cast<qsizetype>(std::strlen(field)))
                       .trimmed()
                       .split(' ')
                       .first()
                       .toDouble() /
                   1024;
    }
    return 0;
}

/** Starts the peak (VmHWM) again from the present resident size: what came before is not the table's. */
void resetPeak()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
}

Json product(int i)
{
    const double price = 10 + i % 500;
    return {{"_id", "p" + std::to_string(i % 5000)},
            {"name", "Item " + std::to_string(i % 5000)},
            {"sellingPrice", price},
            {"barCode", "890" + std::to_string(1000000000 + i % 5000)},
            {"quantity", 40},
            {"purchasePrice", price * 0.8},
            {"user", "shop1"},
            {"image", nullptr},
            {"hsn", "0902"},
            {"createdAt", "2024-01-10T05:10:11.250Z"},
            {"__v", 0},
            {"GSTRate", "18"},
            {"saleCGST", "0.76"},
            {"saleSGST", "0.76"},
            {"saleIGST", "1.53"},
            {"baseSellingPrice", "8.47"},
            {"purchaseCGST", "0.61"},
            {"purchaseSGST", "0.61"},
            {"purchaseIGST", "1.22"},
            {"basePurchasePrice", "6.78"}};
}

/** A year of sales: `orders` sales of two lines each, about 1.9 KB per line. */
QByteArray salesAnswer(int orders)
{
    // Written order by order: no tree of the whole answer is ever held.
    QByteArray answer = "{\"sales\":[";
    for (int i = 0; i < orders; ++i) {
        Json lines = Json::array();
        for (int l = 0; l < 2; ++l) {
            const int p = i * 2 + l;
            lines.push_back({{"price", 10 + p % 500},
                             {"quantity", 1 + p % 3},
                             {"product", product(p)},
                             {"saleCGST", "0.76"},
                             {"saleSGST", "0.76"},
                             {"baseSellingPrice", "8.47"},
                             {"saleIGST", "1.53"},
                             {"discountAmt", "0"},
                             {"originalbaseSellingPrice", "8.47"},
                             {"_id", "l" + std::to_string(p)}});
        }
        const int minute = i % (60 * 12);
        char created[40];
        std::snprintf(created, sizeof created, "2024-%02d-%02dT%02d:%02d:00.000Z", 1 + i % 12,
                      1 + i % 28, 3 + minute / 60, minute % 60);
        const Json order = {
            {"_id", "o" + std::to_string(i)},
            {"orderItems", lines},
            {"modeOfPayment",
             Json::array({{{"mode", "Cash"}, {"amount", 50}, {"_id", "c" + std::to_string(i)}},
                          {{"mode", "UPI"}, {"amount", 31.5}, {"_id", "u" + std::to_string(i)}}})},
            {"party",
             {{"_id", "party" + std::to_string(i % 300)},
              {"name", "Customer " + std::to_string(i % 300)},
              {"phoneNumber", "98450" + std::to_string(10000 + i % 300)},
              {"type", "customer"},
              {"createdAt", "2023-06-01T04:00:00.000Z"}}},
            {"user", {{"_id", "shop1"}, {"taxFile", "monthly"}}},
            {"invoiceNum", std::to_string(i + 1)},
            {"total", 81.5},
            {"createdAt", created}};
        if (i > 0)
            answer += ',';
        answer += QByteArray::fromStdString(order.dump());
    }
    answer += "]}";
    return answer;
}

void row(QTextStream &out, const char *what, const tavlo::bench::Figures &f,
         const tavlo::bench::Figures &baseline)
{
    out << QStringLiteral("| %1 | %2 | %3 | %4 | %5× |\n")
               .arg(QLatin1String(what))
               .arg(f.median, 0, 'f', 1)
               .arg(f.p90, 0, 'f', 1)
               .arg(baseline.median, 0, 'f', 1)
               .arg(f.median / baseline.median, 0, 'f', 2);
}

/** The processor time of the whole process so far (every thread), in ms. */
double processorMs()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) * 1e3 + double(t.tv_nsec) / 1e6;
}

} // namespace

int main(int argc, char **argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const int linesWanted = args.size() > 1 ? args[1].toInt() : 100000;
    const int runs = args.size() > 2 ? args[2].toInt() : 5;
    // "table": the table's runs alone (for a profile of the reading).
    const bool tableOnly = args.size() > 3 && args[3] == QLatin1String("table");
    QTextStream out(stdout);

    QByteArray bytes = salesAnswer(linesWanted / 2);
    out << "answer: " << linesWanted << " lines, " << QString::number(bytes.size() / 1e6, 'f', 1)
        << " MB; peak so far " << QString::number(memoryMb("VmHWM:"), 'f', 0) << " MB\n";
    // The answer as it arrives: each table run reads it from this file into the
    // application's own buffer, so that no copy of the benchmark's is counted.
    QTemporaryDir dir;
    const QString answerPath = dir.filePath(QStringLiteral("answer.json"));
    {
        QFile file(answerPath);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            std::abort();
    }

    // Baseline: simdjson parsing the same bytes, nothing built.
    const auto rawParse = tavlo::bench::measure(runs, 120, [&bytes] {
        simdjson::dom::parser parser;
        const simdjson::padded_string padded(bytes.constData(),
                                             static_cast<std::size_t>(bytes.size()));
        simdjson::dom::element root;
        if (parser.parse(padded).get(root) != simdjson::SUCCESS)
            std::abort();
        return qint64(bytes.size());
    });

    // For comparison (one run): the tree library parsing the same bytes.
    const auto treeParse = tavlo::bench::measure(tableOnly ? 0 : 1, 120, [&bytes] {
        const Json tree = Json::parse(bytes.constData(), bytes.constData() + bytes.size());
        return qint64(tree.size());
    });
    bytes = QByteArray();
    malloc_trim(0);
    const double residentBefore = memoryMb("VmRSS:");

    // The table ready: records and rows (what the worker does), then the model's
    // grid (the page opening). The previous run's report is dropped before the
    // clock starts and its memory given back, so that each run's peak is its own.
    std::shared_ptr<const ReportRows> rows;
    ReportTableModel model;
    std::vector<double> decodeMs, gridMs, readyMs, processorReadyMs, peakMb;
    for (int run = 0; run < runs; ++run) {
        model.setGrid({});
        rows.reset();
        malloc_trim(0);
        // The answer's bytes, fed to the reader in pieces as the network hands
        // them over. The application never holds them whole; this benchmark
        // does, so they are part of its peak (77 MB for 100,000 lines).
        QByteArray received;
        {
            QFile file(answerPath);
            if (!file.open(QIODevice::ReadOnly))
                std::abort();
            received = file.readAll();
        }
        resetPeak();
        QElapsedTimer timer;
        const double processorAtStart = processorMs();
        timer.start();
        const auto decoded = reportdecoder::decode(ReportType::sale, received);
        // Every entry read by the fast reader, none by the tree library.
        if (!decoded.ok() || decoded.entriesReadByRecords != 0)
            std::abort();
        const double decodedAt = double(timer.nsecsElapsed()) / 1e6;
        rows = decoded.rows;
        model.setGrid(rows->grid({}, ReportTarget::screen));
        const double readyAt = double(timer.nsecsElapsed()) / 1e6;
        peakMb.push_back(memoryMb("VmHWM:"));
        decodeMs.push_back(decodedAt);
        gridMs.push_back(readyAt - decodedAt);
        readyMs.push_back(readyAt);
        processorReadyMs.push_back(processorMs() - processorAtStart);
    }
    const auto figures = [](std::vector<double> ms) {
        std::sort(ms.begin(), ms.end());
        tavlo::bench::Figures f;
        f.runs = int(ms.size());
        f.median = ms[ms.size() / 2];
        f.p90 = ms[std::min(ms.size() - 1, ms.size() * 9 / 10)];
        f.min = ms.front();
        return f;
    };
    const auto tableReady = figures(readyMs);
    const auto processorReady = figures(processorReadyMs);
    const auto decodeOnly = figures(decodeMs);
    const auto gridOnly = figures(gridMs);
    const double peakWithTable = *std::max_element(peakMb.begin(), peakMb.end());
    if (tableOnly) {
        out << "table ready " << QString::number(tableReady.median, 'f', 1)
            << " ms (processor time of all threads "
            << QString::number(processorReady.median, 'f', 1) << " ms), simdjson parse "
            << QString::number(rawParse.median, 'f', 1) << " ms, peak "
            << QString::number(peakWithTable, 'f', 0) << " MB\n";
        return 0;
    }
    const double residentWithTable = memoryMb("VmRSS:");

    // The export against libxlsxwriter writing the same cells with no logic.
    const ReportGrid grid = rows->grid({}, ReportTarget::file);
    std::vector<std::vector<std::string>> cells;
    cells.reserve(static_cast<std::size_t>(grid.rowCount()) + 1);
    cells.emplace_back();
    for (const QString &title : grid.titles)
        cells.back().push_back(title.toStdString());
    for (int r = 0; r < grid.rowCount(); ++r) {
        cells.emplace_back();
        for (int c = 0; c < grid.columnCount(); ++c)
            cells.back().push_back(grid.cell(r, c).toStdString());
    }
    const QByteArray rawPath = QFile::encodeName(dir.filePath(QStringLiteral("raw.xlsx")));
    const auto rawWrite = tavlo::bench::measure(runs, 300, [&] {
        lxw_workbook_options options{};
        options.constant_memory = LXW_TRUE;
        lxw_workbook *book = workbook_new_opt(rawPath.constData(), &options);
        lxw_worksheet *sheet = workbook_add_worksheet(book, nullptr);
        for (std::size_t r = 0; r < cells.size(); ++r)
            for (std::size_t c = 0; c < cells[r].size(); ++c)
                if (!cells[r][c].empty())
                    worksheet_write_string(sheet, lxw_row_t(r), lxw_col_t(c), cells[r][c].c_str(),
                                           nullptr);
        workbook_close(book);
        return QFile(QString::fromLocal8Bit(rawPath)).size();
    });
    cells.clear();
    cells.shrink_to_fit();
    const QString path = dir.filePath(QStringLiteral("Sale.xlsx"));
    const auto exportWrite = tavlo::bench::measure(runs, 300, [&] {
        const auto result = tavlo::documents::writeReportWorkbook(grid, path);
        if (!result.ok)
            std::abort();
        return QFile(path).size();
    });

    out << "\n| Step | median ms | p90 ms | baseline median ms | ratio |\n|---|---|---|---|---|\n";
    row(out, "answer bytes → table ready (baseline: simdjson parse only)", tableReady, rawParse);
    row(out, "export, file of every row (baseline: raw libxlsxwriter, same cells)", exportWrite,
        rawWrite);
    out << "of which: records and rows " << QString::number(decodeOnly.median, 'f', 1)
        << " ms, the screen's grid " << QString::number(gridOnly.median, 'f', 1) << " ms\n";
    out << "processor time of all threads until the table is ready: "
        << QString::number(processorReady.median, 'f', 1) << " ms (median)\n";
    out << "\ntree library (nlohmann) parsing the same bytes, one run: "
        << QString::number(treeParse.median, 'f', 0) << " ms\n";
    out << "table rows: " << model.rowCount() - 1
        << "; file: " << QString::number(exportWrite.bytes / 1e6, 'f', 1) << " MB (raw "
        << QString::number(rawWrite.bytes / 1e6, 'f', 1) << " MB)\n";
    out << "peak memory with the table ready (highest of the runs; the answer's bytes fed to the "
           "reader are part of it): "
        << QString::number(peakWithTable, 'f', 0) << " MB; resident with the table open "
        << QString::number(residentWithTable, 'f', 0) << " MB; resident before reading "
        << QString::number(residentBefore, 'f', 0) << " MB\n";
    out << "runs: " << tableReady.runs << " / " << exportWrite.runs << "\n";
    return 0;
}
