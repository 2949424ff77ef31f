#pragma once

namespace tavlesrv {

// What a thread of the server does, shown by top, ps and perf (the thread's name) and told to
// the scheduler: the database workers run long and may wait their turn for a core, the I/O
// threads answer at once.
enum class ThreadRole { Io, DatabaseWorker };

// Names the calling thread after its role and, for the workers, asks the scheduler to let a
// woken I/O thread go first (SCHED_BATCH: the same share of the processor, no priority
// lost, only never preferred at wake-up). Failures are harmless and ignored.
void TakeThreadRole(ThreadRole role);

}  // namespace tavlesrv
