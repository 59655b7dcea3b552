#include "isolation/worker_sandbox.h"

#include <fcntl.h>
#include <linux/landlock.h>
#include <sched.h>
#include <seccomp.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <cstring>
#include <initializer_list>

#include "decoding/decode_limits.h"
#include "io/file_io.h"

namespace tool {

namespace {

// Landlock's rights by the version of its interface that brought them; the
// system's header may predate some of them.
constexpr uint64_t kFsRightsV1 = (uint64_t{1} << 13) - 1;  // execute ... make symbolic link
constexpr uint64_t kFsRefer = uint64_t{1} << 13;           // version 2
constexpr uint64_t kFsTruncate = uint64_t{1} << 14;        // version 3
constexpr uint64_t kFsIoctlDev = uint64_t{1} << 15;        // version 5
constexpr uint64_t kNetTcpRights = 3;                      // version 4: bind, connect
constexpr uint64_t kScopes = 3;                            // version 6: abstract sockets, signals

constexpr uint64_t kRead = LANDLOCK_ACCESS_FS_READ_FILE | LANDLOCK_ACCESS_FS_READ_DIR;
constexpr uint64_t kFileRights = LANDLOCK_ACCESS_FS_EXECUTE | LANDLOCK_ACCESS_FS_WRITE_FILE |
                                 LANDLOCK_ACCESS_FS_READ_FILE | kFsTruncate | kFsIoctlDev;

struct RulesetAttributes {
    uint64_t handledFs;
    uint64_t handledNet;
    uint64_t scoped;
};

int LandlockVersion() {
    long version = syscall(SYS_landlock_create_ruleset, nullptr, 0, LANDLOCK_CREATE_RULESET_VERSION);
    return version < 0 ? 0 : static_cast<int>(version);
}

uint64_t HandledFsRights(int version) {
    return kFsRightsV1 | (version >= 2 ? kFsRefer : 0) | (version >= 3 ? kFsTruncate : 0) |
           (version >= 5 ? kFsIoctlDev : 0);
}

// The folders every decoder may read: their libraries and modules, fonts,
// ImageMagick's and fontconfig's configuration, the time zone.
constexpr const char *kSystemReadable[] = {"/usr",
                                           "/lib",
                                           "/lib64",
                                           "/etc/fonts",
                                           "/etc/ImageMagick-6",
                                           "/etc/ImageMagick-7",
                                           "/etc/ld.so.cache",
                                           "/etc/localtime",
                                           "/var/cache/fontconfig",
                                           "/sys/devices/system/cpu",
                                           "/dev/urandom",
                                           "/dev/random"};

bool AddRule(int ruleset, const char *path, uint64_t rights) {
    int fd = open(path, O_PATH | O_CLOEXEC);
    if (fd < 0) {
        return errno == ENOENT;  // a folder this system lacks needs no rule
    }
    struct stat status;
    bool file = fstat(fd, &status) == 0 && !S_ISDIR(status.st_mode);
    landlock_path_beneath_attr rule{};
    rule.allowed_access = file ? rights & kFileRights : rights;
    rule.parent_fd = fd;
    bool ok = syscall(SYS_landlock_add_rule, ruleset, LANDLOCK_RULE_PATH_BENEATH, &rule, 0) == 0;
    close(fd);
    return ok;
}

// Only the system's folders to read and the scratch folder.
bool RestrictFileSystem(const std::string &scratchFolder) {
    const int version = LandlockVersion();
    if (version < 1) {
        return false;
    }
    const uint64_t handled = HandledFsRights(version);
    RulesetAttributes attributes{handled, version >= 4 ? kNetTcpRights : 0, version >= 6 ? kScopes : 0};
    size_t size = version >= 6 ? sizeof attributes : version >= 4 ? 2 * sizeof(uint64_t) : sizeof(uint64_t);
    int ruleset = static_cast<int>(syscall(SYS_landlock_create_ruleset, &attributes, size, 0));
    if (ruleset < 0) {
        return false;
    }
    char ownProc[32];
    std::snprintf(ownProc, sizeof ownProc, "/proc/%d", static_cast<int>(getpid()));
    const uint64_t scratch =
        handled & ~(LANDLOCK_ACCESS_FS_EXECUTE | LANDLOCK_ACCESS_FS_MAKE_CHAR | LANDLOCK_ACCESS_FS_MAKE_BLOCK |
                    LANDLOCK_ACCESS_FS_MAKE_SOCK | LANDLOCK_ACCESS_FS_MAKE_FIFO | LANDLOCK_ACCESS_FS_MAKE_SYM);
    bool ok = AddRule(ruleset, scratchFolder.c_str(), scratch) && AddRule(ruleset, ownProc, kRead) &&
              AddRule(ruleset, "/dev/null", LANDLOCK_ACCESS_FS_READ_FILE | LANDLOCK_ACCESS_FS_WRITE_FILE);
    for (const char *folder : kSystemReadable) {
        ok = ok && AddRule(ruleset, folder, kRead);
    }
    ok = ok && syscall(SYS_landlock_restrict_self, ruleset, 0) == 0;
    close(ruleset);
    return ok;
}

bool SeccompAvailable() { return prctl(PR_GET_SECCOMP, 0, 0, 0, 0) >= 0; }

// No program started, no socket made or reached (the channel exists
// already), no process traced, nothing mounted or loaded into the kernel.
bool FilterSystemCalls() {
    scmp_filter_ctx filter = seccomp_init(SCMP_ACT_ALLOW);
    if (filter == nullptr) {
        return false;
    }
    bool ok = true;
    for (int call : {SCMP_SYS(execve),       SCMP_SYS(execveat),         SCMP_SYS(socket),
                     SCMP_SYS(socketpair),   SCMP_SYS(connect),          SCMP_SYS(bind),
                     SCMP_SYS(listen),       SCMP_SYS(accept),           SCMP_SYS(accept4),
                     SCMP_SYS(ptrace),       SCMP_SYS(process_vm_readv), SCMP_SYS(process_vm_writev),
                     SCMP_SYS(mount),        SCMP_SYS(umount2),          SCMP_SYS(pivot_root),
                     SCMP_SYS(chroot),       SCMP_SYS(unshare),          SCMP_SYS(setns),
                     SCMP_SYS(bpf),          SCMP_SYS(perf_event_open),  SCMP_SYS(init_module),
                     SCMP_SYS(finit_module), SCMP_SYS(delete_module),    SCMP_SYS(kexec_load),
                     SCMP_SYS(keyctl),       SCMP_SYS(add_key),          SCMP_SYS(request_key),
                     SCMP_SYS(userfaultfd)}) {
        ok = ok && seccomp_rule_add(filter, SCMP_ACT_ERRNO(EPERM), call, 0) == 0;
    }
    // clone3 passes its flags in memory, out of the filter's sight: the C
    // library falls back to clone, whose new namespaces are refused here.
    ok = ok && seccomp_rule_add(filter, SCMP_ACT_ERRNO(ENOSYS), SCMP_SYS(clone3), 0) == 0;
    for (scmp_datum_t space :
         {CLONE_NEWNS, CLONE_NEWUTS, CLONE_NEWIPC, CLONE_NEWUSER, CLONE_NEWPID, CLONE_NEWNET, CLONE_NEWCGROUP}) {
        ok = ok && seccomp_rule_add(filter, SCMP_ACT_ERRNO(EPERM), SCMP_SYS(clone), 1,
                                    SCMP_A0(SCMP_CMP_MASKED_EQ, space, space)) == 0;
    }
    ok = ok && seccomp_load(filter) == 0;
    seccomp_release(filter);
    return ok;
}

// The worker's writable private memory, from /proc, at its first request.
int64_t DataBytes() {
    const std::string text = ReadSystemText("/proc/self/status");
    const size_t line = text.find("VmData:");
    return line != std::string::npos ? std::strtoll(text.c_str() + line + 7, nullptr, 10) * 1024 : 0;
}

}  // namespace

void EnterWorkerSandbox(pid_t parent, int keepUpTo, const std::string &scratchFolder) {
    // The tool may have ended before the worker could ask to end with it.
    if (prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || getppid() != parent) {
        _exit(1);
    }
    close_range(static_cast<unsigned>(keepUpTo) + 1, ~0U, 0);
    if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0) {
        _exit(1);
    }
    RestrictFileSystem(scratchFolder);
    // Under a sanitizer the runtime starts a symbolizer program and traces
    // its own threads (LeakSanitizer), and reserves terabytes of address
    // space: the system-call filter and the kernel's memory cap stay off.
    if (!kSanitizerBuild) {
        FilterSystemCalls();
    }
}

void CapWorkerResources(int64_t memoryBytes, int64_t cpuSeconds) {
    if (!kSanitizerBuild) {
        // Set once: the limits are the same for every request of a run, and
        // a hard limit, once lowered, cannot be raised again.
        static const bool capped = [memoryBytes] {
            rlim_t bytes = static_cast<rlim_t>(DataBytes() + memoryBytes + kHardMemorySlackBytes);
            rlimit data{bytes, bytes};
            return setrlimit(RLIMIT_DATA, &data) == 0;
        }();
        static_cast<void>(capped);
    }
    rusage used{};
    getrusage(RUSAGE_SELF, &used);
    rlimit cpu{};
    getrlimit(RLIMIT_CPU, &cpu);
    cpu.rlim_cur = static_cast<rlim_t>(used.ru_utime.tv_sec + used.ru_stime.tv_sec + cpuSeconds + 1);
    if (cpu.rlim_max != RLIM_INFINITY && cpu.rlim_cur > cpu.rlim_max) {
        cpu.rlim_cur = cpu.rlim_max;
    }
    setrlimit(RLIMIT_CPU, &cpu);
}

std::string SandboxReport() {
    const int landlock = LandlockVersion();
    auto line = [](const std::string &what, bool active, const std::string &why) {
        constexpr size_t kColumn = 38;
        return "  " + what + ":" + std::string(kColumn - std::min(kColumn, what.size()), ' ') +
               (active ? "yes" : "no") + " (" + why + ")\n";
    };
    std::string report = "decoding workers:\n";
    report += line("die with the tool", true, "PR_SET_PDEATHSIG");
    report += line("descriptors closed", true, "close_range");
    report += line("no new privileges", true, "PR_SET_NO_NEW_PRIVS");
    report += line("files limited (Landlock)", landlock >= 1,
                   landlock >= 1 ? "interface version " + std::to_string(landlock)
                                 : "the kernel has no Landlock; a worker may read any file the user may");
    report += line("system calls filtered (seccomp)", SeccompAvailable() && !kSanitizerBuild,
                   kSanitizerBuild      ? "off in a sanitizer build"
                   : SeccompAvailable() ? "no execve, sockets or ptrace"
                                        : "the kernel has no seccomp");
    report += line("memory capped (RLIMIT_DATA)", !kSanitizerBuild,
                   kSanitizerBuild ? "off in a sanitizer build; the tool's watch of resident memory only"
                                   : "--decode-memory plus " + std::to_string(kHardMemorySlackBytes >> 20) +
                                         " MiB, behind the tool's watch");
    report += line("processor time capped (RLIMIT_CPU)", true, "behind the tool's clock");
    report.pop_back();  // the caller ends the last line
    return report;
}

}  // namespace tool
