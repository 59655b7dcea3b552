#include "io/private_folder.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <mutex>

#include "io/file_io.h"

namespace tool {

namespace {

// Filled once, then only read, also by the signal handler.
char g_folder[4096];
std::once_flag g_made;
std::string g_folderPath;

// The entries of a folder, by the system call itself: opendir and readdir
// may allocate, which a signal handler must not.
struct LinuxDirent64 {
    ino64_t inode;
    off64_t next;
    unsigned short length;
    unsigned char type;
    char name[1];
};

void EmptyDescriptor(int folder, int depth) {
    alignas(8) char buffer[4096];
    for (bool removed = true; removed;) {
        removed = false;
        long got = syscall(SYS_getdents64, folder, buffer, sizeof buffer);
        if (got <= 0) {
            return;
        }
        for (long at = 0; at < got;) {
            const auto *entry = reinterpret_cast<const LinuxDirent64 *>(buffer + at);
            at += entry->length;
            if (std::strcmp(entry->name, ".") == 0 || std::strcmp(entry->name, "..") == 0) {
                continue;
            }
            if (entry->type == DT_DIR && depth > 0) {
                int inner = openat(folder, entry->name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
                if (inner >= 0) {
                    EmptyDescriptor(inner, depth - 1);
                    close(inner);
                }
                removed = unlinkat(folder, entry->name, AT_REMOVEDIR) == 0 || removed;
            } else {
                removed = unlinkat(folder, entry->name, 0) == 0 || removed;
            }
        }
        // Removing entries while reading may skip some: read the folder
        // again from its start until a reading removes nothing.
        lseek(folder, 0, SEEK_SET);
    }
}

void RemovePrivateFolder() {
    if (g_folder[0] != '\0') {
        EmptyFolder(g_folder);
        rmdir(g_folder);
    }
}

// When a process started, in clock ticks after the boot (the 22nd field of
// /proc/PID/stat); 0 when it is gone.
unsigned long long StartTime(long pid) {
    const std::string text = ReadSystemText("/proc/" + std::to_string(pid) + "/stat");
    // The command's name, in parentheses, may hold spaces: count after it,
    // from the process's state, the third field.
    size_t at = text.rfind(')');
    for (int field = 3; field <= 22 && at != std::string::npos; ++field) {
        at = text.find(' ', at + 1);
    }
    return at == std::string::npos ? 0 : std::strtoull(text.c_str() + at + 1, nullptr, 10);
}

// The name's owner: nuvutils-PID.START-XXXXXX; false for any other name.
bool ParseOwner(const char *name, long *pid, unsigned long long *start) {
    constexpr char kPrefix[] = "nuvutils-";
    if (std::strncmp(name, kPrefix, sizeof kPrefix - 1) != 0) {
        return false;
    }
    const char *digits = name + sizeof kPrefix - 1;
    char *dot = nullptr;
    *pid = std::strtol(digits, &dot, 10);
    if (dot == digits || *dot != '.' || *pid <= 0) {
        return false;
    }
    char *dash = nullptr;
    *start = std::strtoull(dot + 1, &dash, 10);
    return dash != dot + 1 && *dash == '-' && std::strlen(dash + 1) == 6;
}

// The folders of this user's runs of the tool that ended without removing
// theirs (killed, or out of power): their process is gone, or the process id
// now belongs to another process, started at another time.
void RemoveStaleFolders(const std::filesystem::path &temporary) {
    DIR *folder = opendir(temporary.c_str());
    if (folder == nullptr) {
        return;
    }
    while (const dirent *entry = readdir(folder)) {
        long pid = 0;
        unsigned long long start = 0;
        struct stat status;
        if (!ParseOwner(entry->d_name, &pid, &start) ||
            fstatat(dirfd(folder), entry->d_name, &status, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISDIR(status.st_mode) ||
            status.st_uid != geteuid() || StartTime(pid) == start) {
            continue;
        }
        const std::string stale = (temporary / entry->d_name).string();
        EmptyFolder(stale.c_str());
        rmdir(stale.c_str());
    }
    closedir(folder);
}

}  // namespace

void EmptyFolder(const char *folder) {
    int descriptor = open(folder, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (descriptor >= 0) {
        EmptyDescriptor(descriptor, 2);
        close(descriptor);
    }
}

const std::string &PrivateFolder() {
    std::call_once(g_made, [] {
        std::error_code failure;
        const std::filesystem::path temporary = std::filesystem::temp_directory_path(failure);
        if (failure) {
            return;
        }
        RemoveStaleFolders(temporary);
        // The owner's process id and start time in the name, for the runs
        // after it to tell whether it still runs.
        const long pid = static_cast<long>(getpid());
        std::string pattern =
            (temporary / ("nuvutils-" + std::to_string(pid) + "." + std::to_string(StartTime(pid)) + "-XXXXXX"))
                .string();
        if (pattern.size() >= sizeof g_folder || mkdtemp(pattern.data()) == nullptr) {
            return;
        }
        g_folderPath = pattern;
        std::memcpy(g_folder, g_folderPath.c_str(), g_folderPath.size() + 1);
        setenv("MAGICK_TMPDIR", g_folder, 1);
        std::atexit(RemovePrivateFolder);
        CleanUpWhenInterrupted(RemovePrivateFolder);
    });
    return g_folderPath;
}

void TakeAsPrivateFolder(const std::string &folder) {
    std::call_once(g_made, [] {});
    g_folderPath = folder;
    setenv("TMPDIR", folder.c_str(), 1);
    setenv("MAGICK_TMPDIR", folder.c_str(), 1);
}

}  // namespace tool
