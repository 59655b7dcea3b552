#include "reporting/library_lock.h"

#if defined(_WIN32)
#include <windows.h>
#else
#include <mutex>
#endif

namespace nuv {

#if defined(_WIN32)
// A slim reader/writer lock needs no run-time initialisation, so it is ready
// before any constructor of the DLL has run.
static SRWLOCK g_libraryStateLock = SRWLOCK_INIT;

void LockLibraryState() { AcquireSRWLockExclusive(&g_libraryStateLock); }
void UnlockLibraryState() { ReleaseSRWLockExclusive(&g_libraryStateLock); }
#else
// std::mutex has a constexpr constructor: it is usable from static initialisation on.
static std::mutex g_libraryStateLock;

void LockLibraryState() { g_libraryStateLock.lock(); }
void UnlockLibraryState() { g_libraryStateLock.unlock(); }
#endif

}  // namespace nuv
