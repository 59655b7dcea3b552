// What the operating system gives a test that WebAssembly under Node does
// not: the module reaches the real files through Node, but its process
// limits, file modes, users and FIFOs are stand-ins that change nothing, and
// it starts no processes. A test that needs one of these skips there, saying
// which.
#ifndef NUVUTILS_TESTS_PLATFORM_SKIPS_H
#define NUVUTILS_TESTS_PLATFORM_SKIPS_H

namespace platform_test {

// The reason for a test that needs what (such as "no FIFOs under WebAssembly")
// to skip here, or null where the system has it.
#if defined(__EMSCRIPTEN__)
inline const char *WhyMissing(const char *what) { return what; }
#else
inline const char *WhyMissing(const char *) { return nullptr; }
#endif

}  // namespace platform_test

#endif
