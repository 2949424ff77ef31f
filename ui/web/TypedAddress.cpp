#include "ui/web/TypedAddress.h"

#include <QStringList>

namespace tavlesrv {

TypedAddress TypedAddress::From(const QString& typed) {
    TypedAddress result;
    result.boxText = typed.trimmed();
    // Blank input returns with url and error both empty, which Open treats as nothing to do.
    if (result.boxText.isEmpty()) return result;
    // Before the "http://" rule, which would hide them as host names: browsers drop leading
    // blanks and control characters too, so those cannot smuggle a script address past.
    const QString lower = result.boxText.toLower();
    // Compared in lower case, so "JavaScript:" is refused the same as "javascript:".
    for (const char* scheme : {"javascript:", "vbscript:", "data:"}) {
        if (lower.startsWith(QLatin1String(scheme))) {
            result.error = QStringLiteral("Adressa blir ikkje opna: «%1»-adresser kan køyre "
                                          "skript og er ikkje tillatne her.")
                               .arg(QString::fromLatin1(scheme));
            return result;
        }
    }
    if (!result.boxText.contains(QLatin1String("://")))
        result.boxText.prepend(QLatin1String("http://"));
    const QUrl url(result.boxText, QUrl::TolerantMode);
    const QString scheme = url.scheme().toLower();
    if (scheme != QLatin1String("http") && scheme != QLatin1String("https") &&
        scheme != QLatin1String("file")) {
        result.error = QStringLiteral("Adressa blir ikkje opna: berre http-, https- og "
                                      "fil-adresser kan opnast her (%1).")
                           .arg(result.boxText);
        return result;
    }
    if (!url.isValid() || (scheme != QLatin1String("file") && url.host().isEmpty())) {
        result.error = QStringLiteral("Ugyldig adresse: %1").arg(result.boxText);
        return result;
    }
    result.url = url;
    return result;
}

}  // namespace tavlesrv
