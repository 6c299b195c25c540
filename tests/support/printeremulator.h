#pragma once

#include "documents/escpos.h"

#include <QByteArray>
#include <QHash>
#include <QImage>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <vector>

class QSocketNotifier;
class QTcpServer;
class QTcpSocket;

/**
 * The first dot where two pictures differ (dark: grey below 128), or "" when
 * they are the same size and the same dots.
 */
[[nodiscard]] QString firstDifferentDot(const QImage &a, const QImage &b);

/** One print job as a receipt printer read it: from ESC @ to the cut. */
struct EscPosJob
{
    /** "" when the job was well-formed ESC/POS; else what was wrong, and where. */
    QString error;
    /** The raster blocks stacked top to bottom: one bit a dot (colour 0 white, 1 black). */
    QImage image;
    int rasterBlocks = 0;
    /** Lines fed by ESC d before the cut. */
    int fedLines = 0;
    bool cut = false;
    /** The commands in order, as names ("init", "raster 72x128", "feed 3", "cut"). */
    QStringList commands;
};

/**
 * Reads an ESC/POS stream the way a receipt printer does and checks that it
 * is well-formed for printing pictures: a job is ESC @, then one or more
 * GS v 0 raster blocks of one width (each exactly as long as its header says),
 * then ESC d and GS V. DLE EOT status queries may come between commands. Any
 * other byte is an error, and the reader stops there.
 */
class EscPosReader
{
public:
    /**
     * Takes more bytes; `onStatusQuery` gets n of every DLE EOT n read (a
     * printer answers at once).
     */
    void feed(const QByteArray &bytes, const std::function<void(int)> &onStatusQuery = {});
    /** The stream ended: a job without its cut is kept with an error. */
    void end();
    [[nodiscard]] std::vector<EscPosJob> takeJobs();
    [[nodiscard]] int statusQueries() const { return m_statusQueries; }

    /** Every job of a whole stream (a file the print queue was given, say). */
    [[nodiscard]] static std::vector<EscPosJob> read(const QByteArray &stream);

private:
    /** Reads one command at the cursor; false when more bytes are needed or after an error. */
    bool step(const std::function<void(int)> &onStatusQuery);
    void fail(const QString &what);
    void finishJob();

    QByteArray m_buffer;
    qsizetype m_at = 0;
    bool m_failed = false;
    int m_statusQueries = 0;
    std::unique_ptr<EscPosJob> m_job;
    int m_rowBytes = 0;
    std::vector<QByteArray> m_rows;
    std::vector<EscPosJob> m_done;
};

/**
 * A receipt printer on loopback for tests: a TCP server on 127.0.0.1 (raw
 * printing, as port 9100) and, for the USB path, a pseudo-terminal standing for
 * the printer's device file. It reads every stream with `EscPosReader`, answers
 * the paper query as told, and keeps the jobs. With TAVLOPOS_KEEP_DOCUMENTS set
 * to a folder, each decoded raster is saved there as a PNG (`keepAs`).
 */
class PrinterEmulator final : public QObject
{
    Q_OBJECT

public:
    /** What the paper sensor says; `silent` never answers (a printer without status). */
    enum class Paper { present, nearEnd, out, silent };

    explicit PrinterEmulator(QObject *parent = nullptr);
    ~PrinterEmulator() override;

    [[nodiscard]] quint16 port() const;
    /** "127.0.0.1:port", as typed into the printer preference. */
    [[nodiscard]] QString address() const;

    void setPaper(Paper paper) { m_paper = paper; }
    /**
     * Resets each connection once it has received `bytes` bytes, and hangs up
     * the device at that count (a printer that fails mid-job).
     */
    void dropAfter(qsizetype bytes) { m_dropAfter = bytes; }
    /** Saves the next jobs' rasters as `name` (".png" added; a counter after the first). */
    void keepAs(const QString &name) { m_keepAs = name; }

    /** The terminal line of the device: raw, or as a new serial line starts (newlines made CR LF, echo). */
    enum class Line { raw, cooked };

    /**
     * Opens a pseudo-terminal and reads from it like a USB (or serial) printer;
     * returns the device file to print to ("" when none could be made).
     */
    [[nodiscard]] QString openDevice(Line line = Line::raw);

    [[nodiscard]] const std::vector<EscPosJob> &jobs() const { return m_jobs; }
    /** Every byte received, on every connection and the device, in order. */
    [[nodiscard]] const QByteArray &received() const { return m_received; }
    [[nodiscard]] int connections() const { return m_connections; }
    [[nodiscard]] int statusQueries() const { return m_statusQueries; }

Q_SIGNALS:
    void jobReceived();

private:
    void accept();
    void take(std::vector<EscPosJob> jobs);
    [[nodiscard]] tavlo::escpos::PaperStatus paperStatus() const;

    std::unique_ptr<QTcpServer> m_server;
    Paper m_paper = Paper::present;
    qsizetype m_dropAfter = -1;
    QString m_keepAs;
    int m_kept = 0;
    std::vector<EscPosJob> m_jobs;
    QByteArray m_received;
    int m_connections = 0;
    int m_statusQueries = 0;
    int m_master = -1;
    int m_slave = -1;
    qsizetype m_deviceBytes = 0;
    std::unique_ptr<QSocketNotifier> m_deviceNotifier;
    std::unique_ptr<EscPosReader> m_deviceReader;
};
