#pragma once
// Work that may take minutes but is wanted by nobody in particular (the start-up
// backup, its check) runs behind what the user waits for: the calling thread
// alone is put at a lower processor priority and, where the disk's scheduler
// heeds it, at the idle class of disk access. Other threads keep theirs.

// Lowers the calling thread's processor and disk priority; what the system refuses
// is left as it was.
void LowerThisThreadsPriority();
