#pragma once

#include "server/PageFrame.h"
#include "server/SendableFile.h"
#include "settings/SettingsStore.h"

namespace tavlesrv {

// Writes DataRoot + "index.html": the header with the product and the company's name (setting
// Firma_Navn of the calling thread's current section, read at each call) and four buttons.
SendableFile BuildStartPage(const PageRoots& roots, const SettingsStore& store);

// Writes DataRoot + "finddocuments.html": the document search form.
SendableFile BuildSearchForm(const PageRoots& roots);

}  // namespace tavlesrv
