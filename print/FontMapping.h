#pragma once

#include <QFont>
#include <QString>

namespace tavlesrv {

// The printouts name Windows fonts. This is the one place that turns such a name into a font
// installed here: metric-compatible Liberation fonts for Arial, Times New Roman and Courier
// New, DejaVu Sans for Verdana and (at its heaviest weight) for Arial Black. Other names go
// to fontconfig unchanged; an empty name is the package's plain sans font.
struct MappedFont {
    QString family;
    QFont::Weight weight = QFont::Normal;  // the weight the Windows name implies
};
MappedFont MapFontName(const QString& windowsName);

// A printing font: mapped family, size in points, bold on request, no kerning (text widths
// are the sums of the characters' advances, as the Windows text measurement gives them) and
// no hinting (widths do not depend on the output resolution).
QFont PrintFont(const QString& windowsName, double points, bool bold);

}  // namespace tavlesrv
