#pragma once

#include <QByteArray>
#include <QImage>

#include <optional>

/**
 * The few ESC/POS commands a receipt printer needs to print a picture of a
 * document: reset, raster image blocks, feed and cut, and the paper sensor
 * query. Pure byte building, no I/O; every roll printer of the ESC/POS family
 * (Epson, Xprinter, TVS, Rugtek, ...) understands them.
 *
 * A job is `initialize()`, `rasterImage()` (one or more GS v 0 blocks), then
 * `feedLines()` and `partialCut()`; `printJob()` puts them together.
 */
namespace tavlo::escpos {

/** Rows per raster block: small enough for the input buffer of cheap printers. */
inline constexpr int kBlockRows = 128;

/** ESC @: clears the printer's buffer and modes. */
[[nodiscard]] QByteArray initialize();

/**
 * GS v 0 blocks of the image, top to bottom, `blockRows` rows each (the last
 * may be shorter). A dark pixel (grey below 128, or the dark colour of a
 * one-bit image) is a printed dot; the width is padded with blank dots to whole
 * bytes. An empty image gives no bytes.
 */
[[nodiscard]] QByteArray rasterImage(const QImage &image, int blockRows = kBlockRows);

/** ESC d n: prints what is buffered and feeds `lines` lines (0–255). */
[[nodiscard]] QByteArray feedLines(int lines);

/** GS V 66 0: feeds the paper to the cutter and cuts it, leaving a hinge. */
[[nodiscard]] QByteArray partialCut();

/** The lines fed after the picture, before the cut. */
inline constexpr int kFeedLinesBeforeCut = 3;

/** The whole job for one picture: initialise, raster blocks, feed, cut. */
[[nodiscard]] QByteArray printJob(const QImage &image);

/** DLE EOT 4: asks for the roll paper sensor; the printer answers one byte at once. */
[[nodiscard]] QByteArray paperStatusQuery();

enum class PaperStatus { Present, NearEnd, Out };

/** The meaning of the printer's answer to `paperStatusQuery()`; nothing when the byte is not such an answer. */
[[nodiscard]] std::optional<PaperStatus> paperStatus(char reply);

/** The answer a printer gives for `status` (the emulator of the tests sends it). */
[[nodiscard]] char paperStatusReply(PaperStatus status);

} // namespace tavlo::escpos
