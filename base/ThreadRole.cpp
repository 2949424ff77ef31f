#include "base/ThreadRole.h"

#include <pthread.h>
#include <sched.h>

namespace tavlesrv {

void TakeThreadRole(ThreadRole role) {
    // At most 15 characters: the kernel's limit for a thread name.
    ::pthread_setname_np(::pthread_self(),
                         role == ThreadRole::Io ? "tavlesrv-io" : "tavlesrv-db");
    if (role == ThreadRole::DatabaseWorker) {
        sched_param none{};
        ::sched_setscheduler(0, SCHED_BATCH, &none);
    }
}

}  // namespace tavlesrv
