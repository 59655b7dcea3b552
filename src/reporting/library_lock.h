// The one lock that guards the library-wide state: the last-error text, the
// compose line and the progress callback. Held only for short copies, never
// while host code runs.
#ifndef NUVUTILS_REPORTING_LIBRARY_LOCK_H
#define NUVUTILS_REPORTING_LIBRARY_LOCK_H

namespace nuv {

void LockLibraryState();
void UnlockLibraryState();

class LibraryStateGuard {
public:
    LibraryStateGuard() { LockLibraryState(); }
    ~LibraryStateGuard() { UnlockLibraryState(); }
    LibraryStateGuard(const LibraryStateGuard &) = delete;
    LibraryStateGuard &operator=(const LibraryStateGuard &) = delete;
};

}  // namespace nuv

#endif
