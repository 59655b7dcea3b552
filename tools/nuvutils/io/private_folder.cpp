#include "io/private_folder.h"

#include <dirent.h>
#include <fcntl.h>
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
        std::string pattern = (std::filesystem::temp_directory_path(failure) / "nuvutils-XXXXXX").string();
        if (failure || pattern.size() >= sizeof g_folder || mkdtemp(pattern.data()) == nullptr) {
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
