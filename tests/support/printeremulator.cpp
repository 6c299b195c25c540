/*
 * Plays an ESC/POS receipt printer on a loopback TCP port and on a pseudo-terminal, and checks the
 * commands strictly. PrinterEmulator hands incoming bytes to an EscPosReader, one for each TCP
 * connection and one for the device, which buffers them, decodes whole commands and collects jobs.
 * A job has to run in order: init, raster blocks, feed, cut; the first breach ends it with an
 * error text and stops that reader. After feeding, the emulator takes the finished jobs, stores
 * them and signals each one.
 */
#include "printeremulator.h"

#include "documents/escpos.h"

#include <QDir>
#include <QSocketNotifier>
#include <QTcpServer>
#include <QTcpSocket>

#include <cstring>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

namespace {

constexpr char kDle = 0x10;
constexpr char kEsc = 0x1b;
constexpr char kGs = 0x1d;
/** The widest row an 80 mm printer takes: 576 dots. */
constexpr int kMaxRowBytes = 72;

// The cast keeps bytes from 0x80 up from turning negative where char is signed; a line feed gives
// "0x0a".
QString hex(char byte)
{
    return QStringLiteral("0x%1").arg(static_cast<unsigned char>(byte), 2, 16, QLatin1Char('0'));
}

} // namespace

// Compares what would print, not exact colours: a pixel is black below grey 128, so 0 and 127
// count as equal while 127 and 128 differ. The search goes row by row from the top, and an empty
// text means no difference.
QString firstDifferentDot(const QImage &a, const QImage &b)
{
    if (a.size() != b.size())
        return QStringLiteral("sizes %1x%2 and %3x%4")
            .arg(a.width())
            .arg(a.height())
            .arg(b.width())
            .arg(b.height());
    // RGB32 stores one QRgb per pixel, which the scan line casts below rely on.
    const QImage left = a.convertToFormat(QImage::Format_RGB32);
    const QImage right = b.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < left.height(); ++y) {
        const auto *l = reinterpret_cast<const QRgb *>(left.constScanLine(y));
        const auto *r = reinterpret_cast<const QRgb *>(right.constScanLine(y));
        for (int x = 0; x < left.width(); ++x) {
            if ((qGray(l[x]) < 128) != (qGray(r[x]) < 128))
                return QStringLiteral("dot %1,%2").arg(x).arg(y);
        }
    }
    return QString();
}

// Commands may be split anywhere between calls: step() leaves an incomplete one in the buffer, and
// the next call tries it again with more bytes. After a failure no further command is decoded.
void EscPosReader::feed(const QByteArray &bytes, const std::function<void(int)> &onStatusQuery)
{
    m_buffer += bytes;
    while (!m_failed && step(onStatusQuery)) {
    }
    // Used bytes are removed once per call, after the loop, so m_at is a valid offset into the
    // buffer while step() runs.
    if (m_at > 0) {
        m_buffer.remove(0, m_at);
        m_at = 0;
    }
}

// To be called after the last bytes. An open job lacks its cut; without a job, leftover bytes are
// a partial command, such as a lone ESC. After a failure nothing is added, since fail() has
// already delivered a job.
void EscPosReader::end()
{
    if (m_job && !m_failed)
        fail(QStringLiteral("the stream ended before the cut"));
    else if (!m_failed && m_at < m_buffer.size())
        fail(QStringLiteral("the stream ended inside a command"));
}

// Leaves an empty list behind, so each job is handed out once.
std::vector<EscPosJob> EscPosReader::takeJobs()
{
    return std::exchange(m_done, {});
}

std::vector<EscPosJob> EscPosReader::read(const QByteArray &stream)
{
    EscPosReader reader;
    reader.feed(stream);
    reader.end();
    return reader.takeJobs();
}

// Opens a job if there is none, so that an error outside a job also reaches the caller through
// takeJobs(). Rows read before the error still become the job's image.
void EscPosReader::fail(const QString &what)
{
    m_failed = true;
    if (!m_job)
        m_job = std::make_unique<EscPosJob>();
    m_job->error = what;
    finishJob();
}

// Needs an open job. Moves it to the finished list and clears the row state, so the next job may
// use another width.
void EscPosReader::finishJob()
{
    EscPosJob job = std::move(*m_job);
    m_job.reset();
    if (m_rowBytes > 0 && !m_rows.empty()) {
        // Mono holds one bit per dot, so 72 bytes make a row of 576 dots. The colour table turns a
        // set bit black.
        QImage image(m_rowBytes * 8, static_cast<int>(m_rows.size()), QImage::Format_Mono);
        image.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});
        // Copied row by row because QImage pads its scan lines to four bytes: a 70-byte row takes
        // 72 in the image.
        for (int y = 0; y < image.height(); ++y)
            std::memcpy(image.scanLine(y), m_rows[size_t(y)].constData(), size_t(m_rowBytes));
        job.image = image;
    }
    m_rows.clear();
    m_rowBytes = 0;
    m_done.push_back(std::move(job));
}

// Decodes one command at m_at. True means it was consumed and the next may follow; false means
// that more bytes are needed or that fail() was called. m_at moves only past a complete command.
bool EscPosReader::step(const std::function<void(int)> &onStatusQuery)
{
    const qsizetype left = m_buffer.size() - m_at;
    if (left <= 0)
        return false;
    const char *at = m_buffer.constData() + m_at;
    // Counts from the oldest byte still buffered when the current feed() began; in read(), which
    // feeds once, that is the start of the stream.
    const QString where = QStringLiteral(" at byte %1").arg(m_at);
    const char first = at[0];

    // Status queries are accepted between any two commands, inside a job or not. A 0x10 within
    // raster data is not mistaken for one, because a raster block is consumed as a whole.
    if (first == kDle) {
        if (left < 3)
            return false;
        if (at[1] != 0x04 || at[2] < 1 || at[2] > 4) {
            fail(QStringLiteral("unknown DLE command %1 %2").arg(hex(at[1]), hex(at[2])) + where);
            return false;
        }
        ++m_statusQueries;
        if (onStatusQuery)
            onStatusQuery(at[2]);
        m_at += 3;
        return true;
    }

    if (first == kEsc) {
        if (left < 2)
            return false;
        if (at[1] == '@') {
            // A job is closed only by its cut or by an error, so a second init while one is open
            // means the cut is missing.
            if (m_job) {
                fail(QStringLiteral("ESC @ before the cut of the job before") + where);
                return false;
            }
            m_job = std::make_unique<EscPosJob>();
            m_job->commands << QStringLiteral("init");
            m_at += 2;
            return true;
        }
        if (at[1] == 'd') {
            if (left < 3)
                return false;
            if (!m_job || m_job->rasterBlocks == 0) {
                fail(QStringLiteral("ESC d before any raster block") + where);
                return false;
            }
            // Several feeds add up. A feed of 0 lines is accepted, but leaves fedLines at 0, which
            // the cut check treats as no feed.
            const int lines = static_cast<unsigned char>(at[2]);
            m_job->fedLines += lines;
            m_job->commands << QStringLiteral("feed %1").arg(lines);
            m_at += 3;
            return true;
        }
        fail(QStringLiteral("unknown ESC command %1").arg(hex(at[1])) + where);
        return false;
    }

    if (first == kGs) {
        if (left < 2)
            return false;
        if (at[1] == 'v') {
            if (left < 8)
                return false;
            const auto byte = [at](int i) {
                return static_cast<unsigned char>(at[i]);
            };
            // The mode may be given as the number 0 to 3 or as the digit '0' to '3', which is 48
            // to 51.
            if (at[2] != '0' || (byte(3) > 3 && (byte(3) < 48 || byte(3) > 51))) {
                fail(QStringLiteral("GS v with function %1 mode %2").arg(hex(at[2]), hex(at[3])) +
                     where);
                return false;
            }
            // Both sizes come low byte first: 72, 0 is 72 bytes per row, and 44, 1 is 44 + 256 =
            // 300 rows.
            const int rowBytes = byte(4) + byte(5) * 256;
            const int rows = byte(6) + byte(7) * 256;
            if (!m_job || m_job->fedLines > 0) {
                fail(QStringLiteral("raster block outside a job or after the feed") + where);
                return false;
            }
            if (rowBytes < 1 || rowBytes > kMaxRowBytes || rows < 1) {
                fail(QStringLiteral("raster block of %1 bytes x %2 rows").arg(rowBytes).arg(rows) +
                     where);
                return false;
            }
            // All blocks of a job are stacked into one image, so they must share one width.
            if (m_rowBytes != 0 && rowBytes != m_rowBytes) {
                fail(QStringLiteral("raster block %1 bytes wide after blocks %2 wide")
                         .arg(rowBytes)
                         .arg(m_rowBytes) +
                     where);
                return false;
            }
            // Eight header bytes plus the dots: 72 bytes by 24 rows makes 1736. Until all have
            // arrived nothing is stored, and the header is read again on the next feed, so no row
            // is added twice.
            const qsizetype size = 8 + qsizetype(rowBytes) * rows;
            if (left < size)
                return false;
            m_rowBytes = rowBytes;
            // Each row is copied, since feed() later removes these bytes from the buffer.
            for (int r = 0; r < rows; ++r)
                m_rows.emplace_back(at + 8 + qsizetype(r) * rowBytes, rowBytes);
            ++m_job->rasterBlocks;
            m_job->commands << QStringLiteral("raster %1x%2").arg(rowBytes).arg(rows);
            m_at += size;
            return true;
        }
        if (at[1] == 'V') {
            if (left < 3)
                return false;
            const auto mode = static_cast<unsigned char>(at[2]);
            // Modes 65 and 66 carry one more byte, which is skipped; size stays 0 for a mode that
            // is not accepted.
            qsizetype size = 0;
            if (mode == 0 || mode == 1 || mode == 48 || mode == 49)
                size = 3;
            else if (mode == 65 || mode == 66)
                size = 4;
            if (size == 0) {
                fail(QStringLiteral("GS V with mode %1").arg(hex(at[2])) + where);
                return false;
            }
            if (left < size)
                return false;
            if (!m_job || m_job->rasterBlocks == 0 || m_job->fedLines == 0) {
                fail(QStringLiteral("cut before raster blocks and feed") + where);
                return false;
            }
            m_job->cut = true;
            m_job->commands << QStringLiteral("cut");
            m_at += size;
            // No job is open after this, so only a status query or a new init can follow without
            // an error.
            finishJob();
            return true;
        }
        fail(QStringLiteral("unknown GS command %1").arg(hex(at[1])) + where);
        return false;
    }

    fail(QStringLiteral("unexpected byte %1").arg(hex(first)) + where);
    return false;
}

PrinterEmulator::PrinterEmulator(QObject *parent)
    : QObject(parent), m_server(std::make_unique<QTcpServer>())
{
    // Port 0 lets the system pick a free one, so several emulators can run side by side; port()
    // tells which it is.
    m_server->listen(QHostAddress::LocalHost, 0);
    connect(m_server.get(), &QTcpServer::newConnection, this, &PrinterEmulator::accept);
}

PrinterEmulator::~PrinterEmulator()
{
    // The notifier goes first, so that it never watches a closed descriptor. A negative descriptor
    // means not open.
    m_deviceNotifier.reset();
    if (m_master >= 0)
        ::close(m_master);
    if (m_slave >= 0)
        ::close(m_slave);
}

quint16 PrinterEmulator::port() const
{
    return m_server->serverPort();
}

QString PrinterEmulator::address() const
{
    return QStringLiteral("127.0.0.1:%1").arg(port());
}

void PrinterEmulator::accept()
{
    while (QTcpSocket *socket = m_server->nextPendingConnection()) {
        ++m_connections;
        socket->setParent(this);
        // Both handlers below share the reader, so the end of the connection can judge what the
        // reads left unfinished. Each connection starts with a fresh reader and byte count.
        auto reader = std::make_shared<EscPosReader>();
        auto count = std::make_shared<qsizetype>(0);
        connect(socket, &QTcpSocket::readyRead, this, [this, socket, reader, count] {
            QByteArray bytes = socket->readAll();
            // A negative limit turns dropping off. With a limit of 100, 80 bytes counted and 50
            // arriving, the first 20 are kept in m_received and the connection is dropped. These
            // last bytes do not reach the reader.
            if (m_dropAfter >= 0 && *count + bytes.size() >= m_dropAfter) {
                bytes.truncate(std::max<qsizetype>(0, m_dropAfter - *count));
                m_received += bytes;
                // A reset, not a goodbye: linger 0 makes close() send RST.
                const linger drop{1, 0};
                ::setsockopt(static_cast<int>(socket->socketDescriptor()), SOL_SOCKET, SO_LINGER,
                             &drop, sizeof drop);
                // Aborting raises the disconnected signal, whose handler below reports a job that
                // was already begun as ended before its cut.
                socket->abort();
                socket->deleteLater();
                return;
            }
            *count += bytes.size();
            m_received += bytes;
            // The reader's count runs over its whole life, so only the increase is added to the
            // emulator's total.
            const int before = reader->statusQueries();
            reader->feed(bytes, [this, socket](int n) {
                // Only query 4 is answered, at the moment it is decoded. Other queries, and those
                // to a silent printer, are counted but get no reply.
                if (n == 4 && m_paper != Paper::silent)
                    socket->write(QByteArray(1, tavlo::escpos::paperStatusReply(paperStatus())));
            });
            m_statusQueries += reader->statusQueries() - before;
            take(reader->takeJobs());
        });
        connect(socket, &QTcpSocket::disconnected, this, [this, socket, reader] {
            reader->end();
            take(reader->takeJobs());
            socket->deleteLater();
        });
    }
}

// Returns the path that the writer opens like a printer device, or an empty text on failure. While
// the device is open, another call returns the same path and ignores `line`.
QString PrinterEmulator::openDevice(Line line)
{
    if (m_master >= 0)
        return QString::fromLocal8Bit(ptsname(m_master));
    // The other end can be opened only after grantpt and unlockpt. O_NOCTTY keeps it from becoming
    // the controlling terminal of the test process.
    m_master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (m_master < 0 || ::grantpt(m_master) != 0 || ::unlockpt(m_master) != 0)
        return QString();
    const QString path = QString::fromLocal8Bit(ptsname(m_master));
    // Kept open, so the writer's close is no hang-up; in raw mode bytes pass unchanged.
    m_slave = ::open(QFile::encodeName(path).constData(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (m_slave < 0)
        return QString();
    // For any other value the terminal settings stay as the system made them.
    if (line == Line::raw) {
        termios mode{};
        ::tcgetattr(m_slave, &mode);
        ::cfmakeraw(&mode);
        ::tcsetattr(m_slave, TCSANOW, &mode);
    }
    ::fcntl(m_master, F_SETFL, ::fcntl(m_master, F_GETFL) | O_NONBLOCK);
    m_deviceReader = std::make_unique<EscPosReader>();
    m_deviceNotifier = std::make_unique<QSocketNotifier>(m_master, QSocketNotifier::Read);
    connect(m_deviceNotifier.get(), &QSocketNotifier::activated, this, [this] {
        char chunk[65536];
        // Reads until nothing is left. The master is non-blocking, so read() then returns -1 and
        // ends the loop instead of stalling the event loop.
        for (;;) {
            const ssize_t got = ::read(m_master, chunk, sizeof chunk);
            if (got <= 0)
                break;
            QByteArray bytes(chunk, got);
            // The limit works as for TCP, but the count runs over everything the device has
            // received, not over one connection.
            if (m_dropAfter >= 0 && m_deviceBytes + bytes.size() >= m_dropAfter) {
                bytes.truncate(std::max<qsizetype>(0, m_dropAfter - m_deviceBytes));
                m_received += bytes;
                // Unplugged: the writer's next write fails.
                m_deviceNotifier->setEnabled(false);
                // This code runs inside the notifier's own signal, so the notifier is released and
                // deleted later rather than at once.
                m_deviceNotifier.release()->deleteLater();
                ::close(m_master);
                // Marks the descriptor as closed, so that the destructor does not close it a
                // second time.
                m_master = -1;
                return;
            }
            m_deviceBytes += bytes.size();
            m_received += bytes;
            const int before = m_deviceReader->statusQueries();
            m_deviceReader->feed(bytes, [this](int n) {
                if (n == 4 && m_paper != Paper::silent) {
                    const char reply = tavlo::escpos::paperStatusReply(paperStatus());
                    const ssize_t written = ::write(m_master, &reply, 1);
                    Q_UNUSED(written)
                }
            });
            m_statusQueries += m_deviceReader->statusQueries() - before;
            take(m_deviceReader->takeJobs());
        }
    });
    return path;
}

// A silent printer would give Present here, but both callers check for silence before asking.
tavlo::escpos::PaperStatus PrinterEmulator::paperStatus() const
{
    using tavlo::escpos::PaperStatus;
    return m_paper == Paper::out       ? PaperStatus::Out
           : m_paper == Paper::nearEnd ? PaperStatus::NearEnd
                                       : PaperStatus::Present;
}

void PrinterEmulator::take(std::vector<EscPosJob> jobs)
{
    for (EscPosJob &job : jobs) {
        const QString folder = qEnvironmentVariable("TAVLOPOS_KEEP_DOCUMENTS");
        if (!folder.isEmpty() && !m_keepAs.isEmpty() && !job.image.isNull()) {
            // The first image gets the plain name and later ones a number: "receipt", "receipt-2",
            // "receipt-3". Jobs without an image are not saved and use up no number.
            const QString name =
                m_kept == 0 ? m_keepAs : QStringLiteral("%1-%2").arg(m_keepAs).arg(m_kept + 1);
            job.image.save(QDir(folder).filePath(name + QStringLiteral(".png")));
            ++m_kept;
        }
        // Stored before the signal, so a directly connected slot already finds the job in m_jobs.
        m_jobs.push_back(std::move(job));
        Q_EMIT jobReceived();
    }
}
