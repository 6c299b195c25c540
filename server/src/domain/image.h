#pragma once

#include <optional>
#include <string>

namespace tavlo {

/** A product picture as stored. */
struct StoredImage
{
    std::string contentType;
    std::string bytes;
};

/** The type of a picture from its first bytes: JPEG, PNG, GIF or WebP; nothing otherwise. */
[[nodiscard]] std::optional<std::string> imageType(const std::string &bytes);

} // namespace tavlo
