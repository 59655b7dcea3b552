// The host's progress callback, one per loaded library.
#ifndef NUVUTILS_REPORTING_PROGRESS_H
#define NUVUTILS_REPORTING_PROGRESS_H

namespace nuv {

// Calls the installed callback once with percent, on the calling thread; does
// nothing when none is installed. No library lock is held during the call.
void ReportProgress(int percent);

}  // namespace nuv

#endif
