/*
 * Turns a Windows font name from a printout into a family installed here, with the weight that
 * name implies, and builds the QFont used for all printing. MapFontName trims the name and looks
 * it up case-insensitively in a fixed table; names not in the table pass through with normal
 * weight. PrintFont then applies the size and bold request to that result.
 */
#include "print/FontMapping.h"

namespace tavlesrv {

namespace {

// One table row: the Windows name as written in printouts, the local family and the weight that
// name carries.
struct FontRow {
    const char* windowsName;
    const char* family;
    QFont::Weight weight;
};

// Files (Debian): Liberation Sans/Serif/Mono from fonts-liberation2, DejaVu Sans from
// fonts-dejavu-core.
const FontRow kFonts[] = {
    {"Arial", "Liberation Sans", QFont::Normal},
    {"Arial Black", "DejaVu Sans", QFont::Bold},
    {"Times New Roman", "Liberation Serif", QFont::Normal},
    {"Times", "Liberation Serif", QFont::Normal},
    {"Courier New", "Liberation Mono", QFont::Normal},
    {"Courier", "Liberation Mono", QFont::Normal},
    {"Verdana", "DejaVu Sans", QFont::Normal},
    {"Comic Sans MS", "DejaVu Sans", QFont::Normal},
    {"", "Liberation Sans", QFont::Normal},
};

}  // namespace

// Rows are tried in table order and the first case-insensitive match wins, so " arial " and
// "ARIAL" both give Liberation Sans.
MappedFont MapFontName(const QString& windowsName) {
    const QString name = windowsName.trimmed();
    for (const FontRow& row : kFonts) {
        if (name.compare(QLatin1String(row.windowsName), Qt::CaseInsensitive) == 0)
            return {QString::fromLatin1(row.family), row.weight};
    }
    // No row matched: the trimmed name itself goes on as the family, at normal weight.
    return {name, QFont::Normal};
}

QFont PrintFont(const QString& windowsName, double points, bool bold) {
    const MappedFont mapped = MapFontName(windowsName);
    QFont font(mapped.family);
    // A zero or negative size becomes 1 point, so the font always gets a positive size.
    font.setPointSizeF(points > 0 ? points : 1);
    // Bold only raises a lighter weight to Bold. It never lowers a weight, so Arial Black stays
    // Bold even when bold is false.
    font.setWeight(bold && mapped.weight < QFont::Bold ? QFont::Bold : mapped.weight);
    font.setKerning(false);
    font.setHintingPreference(QFont::PreferNoHinting);
    font.setStyleStrategy(QFont::PreferOutline);
    return font;
}

}  // namespace tavlesrv
