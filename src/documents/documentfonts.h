#pragma once

#include "doclayout.h"

#include <QChar>
#include <QFont>
#include <QStringList>

namespace tavlo::documents {

/** The bundled text font of every document. */
inline constexpr const char *kDocumentFontAsset = ":/assets/OpenSans-Regular.ttf";

/**
 * The font families of documents, in the order Qt tries them for each
 * character: the bundled Open Sans, then the packaged Noto fonts of the Indian
 * scripts (Devanagari, Bengali, Tamil, ...), which Open Sans lacks, then Noto
 * Sans and DejaVu Sans for anything else (the rupee sign). The bundled font is
 * loaded on the first call; make that call on the GUI thread.
 */
[[nodiscard]] const QStringList &documentFontFamilies();

/**
 * The font of a text style at its point size. For a run of an Indian script the
 * script's Noto font leads, so the whole run, its blanks and marks included, is
 * shaped by one font that knows the script.
 */
[[nodiscard]] QFont documentFont(const TextStyle &style,
                                 QChar::Script script = QChar::Script_Common);

/** The packaged Noto family of an Indian script; "" for any other script. */
[[nodiscard]] QString indianScriptFamily(QChar::Script script);

} // namespace tavlo::documents
