// Every heap block of the library comes from here, so that a test build can
// make the Nth allocation fail and check that each failure is handled.
#ifndef NUVUTILS_MEMORY_ALLOCATION_H
#define NUVUTILS_MEMORY_ALLOCATION_H

#include <cstddef>

namespace nuv {

// A block of size bytes (a zero-byte request still gives a distinct block), or
// null when memory runs out or a planned failure is due.
void *AllocateBytes(std::size_t size);

// Releases a block of AllocateBytes; null is ignored.
void ReleaseBytes(void *block);

// Test control: the allocation after `successes` further successful ones fails,
// and so do all after it while `failAll` is set; a negative count switches
// planned failures off. Counting is library-wide.
void PlanAllocationFailure(long successes, bool failAll = false);

// Number of blocks handed out and not yet released; tests check it for leaks.
long LiveAllocationCount();

// Number of planned failures that have happened so far.
long PlannedFailuresHappened();

}  // namespace nuv

#endif
