// What the kernel holds a decoding worker to, set up before it reads a byte
// of a picture: it dies with the tool, keeps no descriptor but its channel
// (and standard error), gains no privilege, reads only the system folders its
// decoders need (each picture comes as an open descriptor), writes only its
// own scratch folder (Landlock), cannot execute a program, open a socket or
// trace a process (seccomp), and its memory and processor time are capped by the kernel
// (RLIMIT_DATA, RLIMIT_CPU) behind the tool's own watch. A protection the
// kernel lacks is left out, and the report says so.
#ifndef NUVUTILS_TOOL_WORKER_SANDBOX_H
#define NUVUTILS_TOOL_WORKER_SANDBOX_H

#include <sys/types.h>

#include <cstdint>
#include <string>

namespace tool {

// The environment variable in which a worker started anew finds the tool's
// process id, so that it can tell whether the tool already ended.
constexpr const char *kWorkerParentVariable = "NUVUTILS_WORKER_PARENT";

// Inside the worker, first thing: ends the process unless parent is still its
// parent (it must die with it), closes every descriptor above keepUpTo,
// forbids new privileges and confines it as far as the kernel allows. The
// worker may write only in scratchFolder and read only the system's folders:
// its pictures come as descriptors the tool opened.
void EnterWorkerSandbox(pid_t parent, int keepUpTo, const std::string &scratchFolder);

// Inside the worker, for each request: the kernel's own caps behind the
// tool's watch, memoryBytes above what the worker held at its start plus
// a slack, and cpuSeconds of processor time (all threads) from now.
void CapWorkerResources(int64_t memoryBytes, int64_t cpuSeconds);

// The slack above a decoding's memory limit that the kernel allows, for the
// watch to see the limit passed first and to name it.
constexpr int64_t kHardMemorySlackBytes = int64_t{96} << 20;

// One line per protection, whether it is active in this build on this
// machine, as `nuvutils --version --verbose` shows them.
std::string SandboxReport();

}  // namespace tool

#endif
