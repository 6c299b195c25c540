#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace tavlo {

/**
 * Whether text is well-formed UTF-8 (no overlong forms, no surrogates,
 * nothing above U+10FFFF) and free of NUL characters: what every text the
 * server accepts, stores and answers must be.
 */
[[nodiscard]] bool isCleanText(std::string_view text);

/** The number of characters (code points) of well-formed UTF-8 text. */
[[nodiscard]] std::size_t characterCount(std::string_view text);

/**
 * Text folded for matching without regard to case: ASCII, Latin-1,
 * Latin Extended-A, Greek and Cyrillic letters to lower case; every other
 * character unchanged. Well-formed input gives well-formed output.
 */
[[nodiscard]] std::string foldedCase(std::string_view text);

} // namespace tavlo
