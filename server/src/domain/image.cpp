/*
 * Names a picture's type by comparing its opening bytes with known signatures; the size test in
 * the lambda makes short or empty input a plain mismatch.
 */
#include "domain/image.h"

#include <string_view>

namespace tavlo {

std::optional<std::string> imageType(const std::string &b)
{
    auto starts = [&](std::string_view magic, std::size_t at = 0) {
        return b.size() >= at + magic.size() && b.compare(at, magic.size(), magic) == 0;
    };
    if (starts("\xFF\xD8\xFF"))
        return "image/jpeg";
    if (starts("\x89PNG\r\n\x1A\n"))
        return "image/png";
    if (starts("GIF87a") || starts("GIF89a"))
        return "image/gif";
    // RIFF also opens WAV and AVI files, and a length fills bytes 4 to 7, so the deciding tag is
    // looked for at 8.
    if (starts("RIFF") && starts("WEBP", 8))
        return "image/webp";
    return std::nullopt;
}

} // namespace tavlo
