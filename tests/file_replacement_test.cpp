// A file written by nuvUtilsBuffToFile or nuvUtilsTga2Ybr is complete or not
// there: the bytes go to a temporary file beside it, which takes its place
// only once whole. A replaced file keeps its mode, a symbolic link keeps
// naming the file that gets the new bytes.
#include <gtest/gtest.h>

#if !defined(_WIN32)
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "reporting/error_text.h"
#include "nuvUtils.h"
#include "support/last_error.h"
#include "support/pictures.h"
#include "support/platform_skips.h"
#include "support/file_bytes.h"
#include "support/temp_dir.h"

namespace {

// Lists the entries of the top folder without descending into subfolders. Hidden names are
// included, so a temporary file left there shows up in a comparison of two sets.
std::set<std::string> Names(const TempDir &dir) {
    std::set<std::string> names;
    for (const auto &entry : std::filesystem::directory_iterator(dir.path())) {
        names.insert(entry.path().filename().string());
    }
    return names;
}

// Follows symbolic links and keeps the permission, set-id and sticky bits without the file type. A
// file that cannot be examined gives 0, which differs from the modes the tests expect.
mode_t ModeOf(const std::string &name) {
    struct stat status {};
    return stat(name.c_str(), &status) == 0 ? status.st_mode & 07777 : 0;
}

// The process may write files of at most limit bytes while it lives; a write
// beyond fails with EFBIG instead of raising SIGXFSZ.
class FileSizeLimit {
public:
    // Lowers just the soft limit. The hard limit stays as it was, which is what lets the
    // destructor raise the soft one again without special rights. The signal is ignored before the
    // limit takes effect, because its default action ends the process.
    explicit FileSizeLimit(rlim_t limit) {
        getrlimit(RLIMIT_FSIZE, &saved_);
        previous_ = std::signal(SIGXFSZ, SIG_IGN);
        rlimit lowered = saved_;
        lowered.rlim_cur = limit;
        active_ = setrlimit(RLIMIT_FSIZE, &lowered) == 0;
    }
    // Undoes the steps in reverse: the limit goes back first, so that no write can meet the
    // lowered limit once the signal has its former handling again.
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &saved_);
        std::signal(SIGXFSZ, previous_);
    }
    // A copy would restore the limit and the signal handler a second time, possibly in the middle
    // of another object's life.
    FileSizeLimit(const FileSizeLimit &) = delete;
    FileSizeLimit &operator=(const FileSizeLimit &) = delete;
    bool active() const { return active_; }

private:
    rlimit saved_{};
    void (*previous_)(int) = SIG_DFL;
    bool active_ = false;
};

// A 32 by 8 picture with 24 bits per pixel, small enough to build for each case, as the bytes of a
// TGA file in a string ready for WriteBytes.
std::string SmallTga() {
    const std::vector<uint8_t> image =
        pictures::MakeTga(32, 8, 24, 0x20, [](int x, int y) { return pictures::PatternPixel(x, y, 3); });
    return std::string(image.begin(), image.end());
}

// Both writers are made to fail part way, once for a new name and once for an existing file. The
// 100000 bytes do not fit under the limit of 4096, and the converted picture is expected to hit it
// as well.
TEST(FileReplacement, AWriteBeyondTheFileSizeLimitLeavesNoPartialFile) {
    if (const char *why = platform_test::WhyMissing("WebAssembly under Node sets no file-size limit")) {
        GTEST_SKIP() << why;
    }
    const std::vector<char> big(100000, 'n');
    struct Case {
        const char *what;
        bool existing;
        bool throughConversion;
    };
    const Case cases[] = {
        {"nuvUtilsBuffToFile, new name", false, false},
        {"nuvUtilsBuffToFile, existing file", true, false},
        {"nuvUtilsTga2Ybr, new name", false, true},
        {"nuvUtilsTga2Ybr, existing file", true, true},
    };
    for (const Case &c : cases) {
        TempDir dir;
        const std::string tga = dir.File("in.tga");
        const std::string out = dir.File("out.bin");
        WriteBytes(tga, SmallTga());
        if (c.existing) {
            WriteBytes(out, "the old content");
            ASSERT_EQ(chmod(out.c_str(), 0640), 0);
        }
        // Taken after the inputs are in place, so an equal set afterwards means that neither a
        // temporary file nor a partial output was added and that the existing output is still
        // there.
        const std::set<std::string> before = Names(dir);
        nuv::SetLastErrorText("earlier text");
        UtilStatus status;
        {
            // The limit applies to the whole process. The inner block ends it before the
            // expectations run, so that reading files back and the test's own output happen under
            // the normal limit.
            FileSizeLimit limit(4096);
            ASSERT_TRUE(limit.active()) << c.what;
            status = c.throughConversion ? nuvUtilsTga2Ybr(tga.c_str(), out.c_str(), NUVUTILS_VIDEO_PAL, 0)
                                         : nuvUtilsBuffToFile(out.c_str(), big.data(), uint32_t(big.size()));
        }
        EXPECT_EQ(status, -1) << c.what;
        // The two services differ here: the conversion stores its own message, while
        // nuvUtilsBuffToFile returns -1 and leaves the text as it was.
        EXPECT_EQ(LastError(), c.throughConversion ? "Can't save file\n" : "earlier text") << c.what;
        EXPECT_EQ(Names(dir), before) << c.what << ": a file left behind";
        if (c.existing) {
            EXPECT_EQ(ReadBytes(out), "the old content") << c.what;
            EXPECT_EQ(ModeOf(out), 0640u) << c.what;
        }
    }
}

TEST(FileReplacement, AReplacedFileKeepsItsModeAndANewOneGetsTheUmasks) {
    if (const char *why = platform_test::WhyMissing("WebAssembly under Node keeps no file modes or umask of its own")) {
        GTEST_SKIP() << why;
    }
    TempDir dir;
    const std::string kept = dir.File("kept");
    WriteBytes(kept, "old");
    // An unusual mode, so that a replacement created with ordinary permissions would be noticed.
    ASSERT_EQ(chmod(kept.c_str(), 0604), 0);
    EXPECT_EQ(nuvUtilsBuffToFile(kept.c_str(), "new bytes", 9), 0);
    EXPECT_EQ(ReadBytes(kept), "new bytes");
    EXPECT_EQ(ModeOf(kept), 0604u);

    // The umask belongs to the process, so it is put back right after the one call that needs it.
    // With 027 a new file asked for with 0666 ends up as 0666 & ~027 = 0640, the mode expected
    // below.
    const mode_t mask = umask(027);
    const std::string fresh = dir.File("fresh");
    EXPECT_EQ(nuvUtilsBuffToFile(fresh.c_str(), "x", 1), 0);
    umask(mask);
    EXPECT_EQ(ModeOf(fresh), 0640u);
    EXPECT_EQ(Names(dir), (std::set<std::string>{"fresh", "kept"}));
}

// The cases share one folder and run in order: "second" points to "link", which the first case
// makes. The first three write the same target, so each writes a content of its own, which keeps a
// leftover from an earlier case from passing as the new bytes.
TEST(FileReplacement, ASymbolicLinkStaysAndTheFileItNamesIsReplaced) {
    TempDir dir;
    std::filesystem::create_directory(dir.path() / "files");
    WriteBytes(dir.File("files/target"), "old");
    struct Case {
        const char *what;
        std::string link, pointsTo, target;
    };
    const Case cases[] = {
        {"relative link", "link", "files/target", "files/target"},
        {"absolute link", "absolute", dir.File("files/target"), "files/target"},
        {"link to a link", "second", "link", "files/target"},
        {"link to no file yet", "dangling", "files/new", "files/new"},
    };
    for (const Case &c : cases) {
        ASSERT_EQ(symlink(c.pointsTo.c_str(), dir.File(c.link).c_str()), 0) << c.what;
        const std::string content = std::string("written through ") + c.what;
        ASSERT_EQ(nuvUtilsBuffToFile(dir.File(c.link).c_str(), content.data(), uint32_t(content.size())), 0) << c.what;
        EXPECT_TRUE(std::filesystem::is_symlink(dir.File(c.link))) << c.what;
        // The stored path is compared as well, since a link that was made anew with a resolved
        // path would still be a link.
        EXPECT_EQ(std::filesystem::read_symlink(dir.File(c.link)).string(), c.pointsTo) << c.what;
        EXPECT_EQ(ReadBytes(dir.File(c.target)), content) << c.what;
    }
    EXPECT_EQ(Names(dir), (std::set<std::string>{"absolute", "dangling", "files", "link", "second"}));
}

// Runs check as the unprivileged user "nobody" in a child process when this
// one runs as root: what a caller without root's rights sees. True when the
// child returned true.
bool AsUnprivileged(const std::function<bool()> &check) {
    if (geteuid() != 0) {
        return check();
    }
    const pid_t child = fork();
    if (child == 0) {
        // The group has to change first: once the user is no longer root, setgid would be refused.
        const bool dropped = setgid(65534) == 0 && setuid(65534) == 0;
        // _exit skips the exit handlers and stream flushing that the child inherited, which would
        // otherwise run or print a second time.
        _exit(dropped && check() ? 0 : 1);
    }
    int status = 0;
    return child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// Being able to create and rename files in the folder is not enough to replace a file there: its
// own write permission decides. Both writers must refuse and leave the content and the folder
// listing unchanged.
TEST(FileReplacement, AReadOnlyFileIsRefusedForWhoMayNotWriteIt) {
    if (const char *why = platform_test::WhyMissing("WebAssembly under Node has one user and starts no processes")) {
        GTEST_SKIP() << why;
    }
    TempDir dir;
    // A folder that everyone may write to, so that only the file says no.
    ASSERT_EQ(chmod(dir.path().c_str(), 01777), 0);
    const std::string locked = dir.File("locked");
    const std::string tga = dir.File("in.tga");
    WriteBytes(locked, "read only");
    WriteBytes(tga, SmallTga());
    ASSERT_EQ(chmod(locked.c_str(), 0444), 0);
    EXPECT_TRUE(AsUnprivileged([&] {
        return nuvUtilsBuffToFile(locked.c_str(), "new", 3) == -1 &&
               nuvUtilsTga2Ybr(tga.c_str(), locked.c_str(), NUVUTILS_VIDEO_PAL, 0) == -1 &&
               ReadBytes(locked) == "read only";
    }));
    EXPECT_EQ(Names(dir), (std::set<std::string>{"in.tga", "locked"}));
    if (geteuid() == 0) {
        // Root could always write it, and still can; it stays read-only.
        EXPECT_EQ(nuvUtilsBuffToFile(locked.c_str(), "new", 3), 0);
        EXPECT_EQ(ReadBytes(locked), "new");
        EXPECT_EQ(ModeOf(locked), 0444u);
    }
}

// A file of the unprivileged user "nobody" in a folder of root's.
TEST(FileReplacement, AnotherUsersFileStaysTheirsAndInAFolderTheyMayNotWriteIsWrittenInPlace) {
    if (const char *why = platform_test::WhyMissing("WebAssembly under Node has one user")) {
        GTEST_SKIP() << why;
    }
    if (geteuid() != 0) {
        GTEST_SKIP() << "needs root to give a file away";
    }
    TempDir dir;
    const std::string file = dir.File("theirs");
    WriteBytes(file, "old");
    ASSERT_EQ(chown(file.c_str(), 65534, 65534), 0);
    // With 0755 others may enter the folder and read its listing but not add a name, which is why
    // the attempt to create "new" below must fail.
    ASSERT_EQ(chmod(dir.path().c_str(), 0755), 0);

    // Replaced by root: still theirs.
    ASSERT_EQ(nuvUtilsBuffToFile(file.c_str(), "new", 3), 0);
    struct stat status {};
    ASSERT_EQ(stat(file.c_str(), &status), 0);
    EXPECT_EQ(status.st_uid, 65534u);
    EXPECT_EQ(status.st_gid, 65534u);

    // Written by them, who may write the file but not beside it.
    EXPECT_TRUE(AsUnprivileged([&] {
        return nuvUtilsBuffToFile(file.c_str(), "in place", 8) == 0 && ReadBytes(file) == "in place" &&
               nuvUtilsBuffToFile(dir.File("new").c_str(), "x", 1) == -1;
    }));
    EXPECT_EQ(Names(dir), (std::set<std::string>{"theirs"}));
}

}  // namespace
#endif
