#pragma once

#include <QPointer>

namespace tavlesrv {

// Shows a dialog made for one showing until it closes, then deletes it. The program may
// delete the dialog itself during the wait (its end), so it is held by a guarded pointer.
template <typename Dialog>
void ShowModalThenDelete(Dialog* made) {
    QPointer<Dialog> dialog = made;
    dialog->ShowModal();
    delete dialog.data();
}

}  // namespace tavlesrv
