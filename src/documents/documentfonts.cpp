/*
 * Builds the ordered fallback list of font families once, then derives each document font from it.
 * A run's script can put one Noto family ahead of that list; size and weight come from the text
 * style.
 */
#include "documentfonts.h"

#include "core/logging.h"

#include <QFontDatabase>

namespace tavlo::documents {

namespace {

struct ScriptFamily
{
    QChar::Script script;
    const char *family;
};

constexpr ScriptFamily kIndianScripts[] = {
    {QChar::Script_Devanagari, "Noto Sans Devanagari"},
    {QChar::Script_Bengali, "Noto Sans Bengali"},
    {QChar::Script_Tamil, "Noto Sans Tamil"},
    {QChar::Script_Telugu, "Noto Sans Telugu"},
    {QChar::Script_Kannada, "Noto Sans Kannada"},
    {QChar::Script_Malayalam, "Noto Sans Malayalam"},
    {QChar::Script_Gujarati, "Noto Sans Gujarati"},
    {QChar::Script_Gurmukhi, "Noto Sans Gurmukhi"},
    {QChar::Script_Oriya, "Noto Sans Oriya"},
};

QStringList loadFamilies()
{
    QStringList families;
    // The id is -1 when the font cannot be loaded.
    const int id = QFontDatabase::addApplicationFont(QString::fromLatin1(kDocumentFontAsset));
    if (id >= 0)
        families += QFontDatabase::applicationFontFamilies(id);
    else
        qCWarning(lcDocuments) << "the bundled font" << kDocumentFontAsset
                               << "could not be loaded; using the system's Open Sans";
    // Skipped when the bundled font already supplied this name, so it is not listed twice.
    if (!families.contains(QLatin1String("Open Sans")))
        families += QStringLiteral("Open Sans");
    // Names, addresses and products in the shop's own script (fonts-noto-core).
    for (const auto &[script, family] : kIndianScripts)
        families += QLatin1String(family);
    families += {QStringLiteral("Noto Sans"), QStringLiteral("DejaVu Sans")};
    return families;
}

} // namespace

const QStringList &documentFontFamilies()
{
    // Initialised on the first call only; the returned reference stays valid until program exit.
    static const QStringList families = loadFamilies();
    return families;
}

QString indianScriptFamily(QChar::Script script)
{
    for (const auto &[known, family] : kIndianScripts) {
        if (known == script)
            return QLatin1String(family);
    }
    // documentFont() reads the empty string as "no leading family".
    return QString();
}

QFont documentFont(const TextStyle &style, QChar::Script script)
{
    QFont font;
    const QString lead = indianScriptFamily(script);
    // Script_Tamil gives "Noto Sans Tamil", "Open Sans" and so on, with the Tamil family occurring
    // again further down; Script_Common gives the plain list.
    font.setFamilies(lead.isEmpty() ? documentFontFamilies()
                                    : QStringList{lead} + documentFontFamilies());
    // Points, not pixels, so the size follows the device's resolution: 9 points at 203 dpi is 9 ×
    // 203 / 72, about 25 pixels.
    font.setPointSizeF(style.size);
    font.setBold(style.bold);
    // Outlines at their design size: the same widths on paper and on any raster.
    font.setHintingPreference(QFont::PreferNoHinting);
    font.setKerning(true);
    return font;
}

} // namespace tavlo::documents
