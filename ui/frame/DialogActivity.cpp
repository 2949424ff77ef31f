/*
 * Keeps two process-wide values in file-scope variables behind static accessors: the time of the
 * last touch and a flag. Neither accessor locks.
 */
#include "ui/frame/DialogActivity.h"

namespace tavlesrv {

namespace {
// A null QDateTime until TouchLastFormActivity first runs.
QDateTime g_lastFormActivity;
bool g_menuFromDialog = false;
}  // namespace

QDateTime DialogActivity::LastFormActivity() { return g_lastFormActivity; }

void DialogActivity::TouchLastFormActivity() { g_lastFormActivity = QDateTime::currentDateTime(); }

bool DialogActivity::MenuFromDialog() { return g_menuFromDialog; }

void DialogActivity::SetMenuFromDialog(bool value) { g_menuFromDialog = value; }

}  // namespace tavlesrv
