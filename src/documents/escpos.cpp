/*
 * Turns a picture into the byte stream of a receipt print job, and translates the paper sensor's
 * one-byte answer in both directions. rasterImage packs the whole picture into dots first, then
 * cuts that buffer into blocks, each with its own header, so the row size must be the same in both
 * steps. The functions share only constants and send nothing themselves.
 */
#include "escpos.h"

#include <algorithm>
#include <initializer_list>

namespace tavlo::escpos {

namespace {

constexpr char kEsc = 0x1b;
constexpr char kGs = 0x1d;
constexpr char kDle = 0x10;
constexpr char kEot = 0x04;

/** Bits of the paper sensor answer: fixed 0 and 1 bits, near-end and end sensors. */
constexpr unsigned char kFixedMask = 0x93;
constexpr unsigned char kFixedBits = 0x12;
constexpr unsigned char kNearEndBits = 0x0c;
constexpr unsigned char kEndBits = 0x60;

QByteArray bytes(std::initializer_list<char> list)
{
    // The length is passed explicitly because commands may contain zero bytes, which would end a C
    // string early.
    return QByteArray(list.begin(), static_cast<qsizetype>(list.size()));
}

bool isDark(QRgb colour)
{
    return qGray(colour) < 128;
}

/** The image as rows of packed dots, most significant bit leftmost, 1 for a dot. */
QByteArray packedDots(const QImage &image, int bytesPerRow)
{
    QByteArray dots(qsizetype(bytesPerRow) * image.height(), '\0');
    auto *out = reinterpret_cast<unsigned char *>(dots.data());
    // The fast path needs exactly one dark colour in the palette. If both are dark or both are
    // light, the pixel loop below decides.
    if (image.format() == QImage::Format_Mono && image.colorCount() == 2) {
        // The renderer's one-bit strips: copy the rows, inverted when index 0 is the dark one.
        const bool oneIsDark = isDark(image.color(1)) && !isDark(image.color(0));
        const bool zeroIsDark = isDark(image.color(0)) && !isDark(image.color(1));
        if (oneIsDark || zeroIsDark) {
            const int fullBytes = image.width() / 8;
            const int rest = image.width() % 8;
            // Clears the unused low bits of a row's last byte so that inverting does not print
            // them as dots. For a width of 10, rest is 2 and the mask is 0xC0.
            const auto lastMask = static_cast<unsigned char>(0xff << (8 - rest));
            for (int y = 0; y < image.height(); ++y) {
                const uchar *row = image.constScanLine(y);
                unsigned char *target = out + qsizetype(y) * bytesPerRow;
                for (int x = 0; x < fullBytes; ++x)
                    target[x] = zeroIsDark ? static_cast<unsigned char>(~row[x]) : row[x];
                if (rest > 0) {
                    const unsigned char last =
                        zeroIsDark ? static_cast<unsigned char>(~row[fullBytes]) : row[fullBytes];
                    target[fullBytes] = last & lastMask;
                }
            }
            return dots;
        }
    }
    const QImage rgb = image.convertToFormat(QImage::Format_RGB32);
    for (int y = 0; y < rgb.height(); ++y) {
        const auto *row = reinterpret_cast<const QRgb *>(rgb.constScanLine(y));
        unsigned char *target = out + qsizetype(y) * bytesPerRow;
        for (int x = 0; x < rgb.width(); ++x) {
            // Only dark pixels set a bit. The buffer starts as zeros, so the padding stays blank.
            if (isDark(row[x]))
                target[x / 8] |= static_cast<unsigned char>(0x80 >> (x % 8));
        }
    }
    return dots;
}

// Appends a 16-bit value with the low byte first: 300 (0x012C) goes out as 2C 01.
void appendWord(QByteArray &out, int value)
{
    out.append(static_cast<char>(value & 0xff));
    out.append(static_cast<char>((value >> 8) & 0xff));
}

} // namespace

QByteArray initialize()
{
    return bytes({kEsc, '@'});
}

QByteArray rasterImage(const QImage &image, int blockRows)
{
    if (image.isNull() || image.width() <= 0 || image.height() <= 0)
        return {};
    // At least one row keeps the loop below advancing, and the upper limit keeps the row count
    // within its two header bytes.
    blockRows = std::clamp(blockRows, 1, 2047);
    const int bytesPerRow = (image.width() + 7) / 8;
    const QByteArray dots = packedDots(image, bytesPerRow);
    QByteArray out;
    // Each block adds an 8-byte header. An image of 300 rows at 128 per block gives blocks of 128,
    // 128 and 44 rows, so three headers.
    out.reserve(dots.size() + (image.height() / blockRows + 1) * 8);
    for (int top = 0; top < image.height(); top += blockRows) {
        const int rows = std::min(blockRows, image.height() - top);
        // GS v 0 m xL xH yL yH: normal density, bytes per row, rows.
        out.append(kGs);
        out.append('v');
        out.append('0');
        out.append('\0');
        appendWord(out, bytesPerRow);
        appendWord(out, rows);
        out.append(dots.constData() + qsizetype(top) * bytesPerRow, qsizetype(rows) * bytesPerRow);
    }
    return out;
}

QByteArray feedLines(int lines)
{
    // The count travels in one byte, and clamping stops a larger number from wrapping round to a
    // small one.
    return bytes({kEsc, 'd', static_cast<char>(std::clamp(lines, 0, 255))});
}

QByteArray partialCut()
{
    return bytes({kGs, 'V', 66, 0});
}

QByteArray printJob(const QImage &image)
{
    // The reset must come first, as it would clear anything sent before it. An empty image still
    // feeds and cuts.
    return initialize() + rasterImage(image) + feedLines(kFeedLinesBeforeCut) + partialCut();
}

QByteArray paperStatusQuery()
{
    return bytes({kDle, kEot, 4});
}

std::optional<PaperStatus> paperStatus(char reply)
{
    const auto bits = static_cast<unsigned char>(reply);
    // The fixed bits tell a sensor answer from other bytes: 0x00 fails here, while 0x12 passes as
    // Present.
    if ((bits & kFixedMask) != kFixedBits)
        return std::nullopt;
    // The end sensor is tested before the near-end one because both can be set at once: 0x7E means
    // Out, 0x1E means NearEnd.
    if (bits & kEndBits)
        return PaperStatus::Out;
    if (bits & kNearEndBits)
        return PaperStatus::NearEnd;
    return PaperStatus::Present;
}

char paperStatusReply(PaperStatus status)
{
    switch (status) {
    case PaperStatus::Present:
        return static_cast<char>(kFixedBits);
    case PaperStatus::NearEnd:
        return static_cast<char>(kFixedBits | kNearEndBits);
    case PaperStatus::Out:
        return static_cast<char>(kFixedBits | kEndBits);
    }
    return static_cast<char>(kFixedBits);
}

} // namespace tavlo::escpos
