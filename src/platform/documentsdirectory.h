#pragma once

#include <QString>

namespace tavlo {

/**
 * The application's own documents directory, where generated files ("Invoice.pdf",
 * "KOT.pdf") are written under fixed names. It lies inside the application's data
 * directory, so a fixed name never overwrites a file of the user's.
 */
[[nodiscard]] QString applicationDocumentsDirectory();

} // namespace tavlo
