#pragma once

#include <QString>

#include "base/LogSink.h"

namespace tavlesrv {

class WebViewFactory;

// The web view module, loaded at run time from the program's library folder.
struct WebViewModule {
    static constexpr const char* kFileName = "tavlesrv-webview.so";
    static constexpr const char* kPackage = "tavlesrv-webreader";
    // Said where a web page would be, and when the module is asked for and cannot be loaded.
    static constexpr const char* kMissingMessage =
        "Nettlesaren treng pakken tavlesrv-webreader, som ikkje er installert eller ikkje kunne "
        "lastast.\nInstaller han (apt install tavlesrv-webreader) og opna vindauget på nytt.";

    WebViewFactory* factory = nullptr;  // null when the module could not be loaded
    QString error;                      // the loader's reason then

    // The folder the module is looked for in: $TAVLESRV_WEBVIEW_DIR when set, else
    // ../lib/<multiarch>/tavlesrv from the program's folder (installed:
    // /usr/lib/x86_64-linux-gnu/tavlesrv; in the build tree the module's output folder).
    static QString DefaultFolder();
    // Loads the module from folder (empty: DefaultFolder). A failure is logged as a "FEIL:"
    // line with the loader's reason. The module, once loaded, stays for the process: the
    // engine cannot be unloaded.
    static WebViewModule Load(const QString& folder, const LogSink& log);
};

}  // namespace tavlesrv
