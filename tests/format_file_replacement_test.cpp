// The one writer of whole files under each caller's rules: the library's
// (never waiting, the file's own permission), the tool's for a name it is
// given (links followed, a FIFO waited for) and for a name it makes itself
// (nothing but a regular file replaced); and its steps, which show the
// temporary file before any byte goes in.
#include <gtest/gtest.h>

#if !defined(_WIN32)
#include <cerrno>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "format/file_replacement.h"
#include "support/file_bytes.h"
#include "support/platform_skips.h"
#include "support/temp_dir.h"

namespace {

using nuvformat::FoundFile;
using nuvformat::LinkRule;
using nuvformat::ReplacementRule;
using nuvformat::SpecialFileRule;
using nuvformat::WriteRules;

// A FIFO without a reader ends in ENXIO under these rules instead of waiting, and a folder in
// EISDIR.
constexpr WriteRules kLibrary = {LinkRule::kFollow, SpecialFileRule::kWriteThroughNow,
                                 ReplacementRule::kAsWritingTheFile};
// Differs from the library's rules on a FIFO, where the writer waits for a reader, and in the rule
// for replacing.
constexpr WriteRules kNamedByUser = {LinkRule::kFollow, SpecialFileRule::kWriteThroughWaiting,
                                     ReplacementRule::kAsRenamingInTheFolder};
// Links, FIFOs and folders all end in kRefusedByRules here, so a folder gives that value and not
// EISDIR.
constexpr WriteRules kMadeByRun = {LinkRule::kRefuse, SpecialFileRule::kRefuse,
                                   ReplacementRule::kAsRenamingInTheFolder};

// Runs the four steps in the order they need: Examine, Open, Write, Finish. After the first error
// the later steps are skipped and that error is returned. What was found is copied straight after
// Examine, because refused names must report it too. On an early return the destructor of file
// does the cleaning up.
int Write(const std::string &name, const WriteRules &rules, const std::string &bytes, FoundFile *found) {
    nuvformat::FileReplacement file;
    int error = file.Examine(name.c_str(), rules);
    *found = file.found();
    error = error != 0 ? error : file.Open();
    error = error != 0 ? error : file.Write(bytes.data(), bytes.size());
    return error != 0 ? error : file.Finish();
}

// Each case gets a fresh folder, sets up what the name holds, writes "new" and then checks the
// name, the neighbouring file and the number of entries. A FIFO under the user's rules is absent
// from the table, because that write would wait for a reader; it has a test of its own below.
TEST(FormatFileReplacement, WhatTheNameHoldsUnderEachCallersRules) {
    if (const char *why = platform_test::WhyMissing("no FIFOs or file modes under WebAssembly")) {
        GTEST_SKIP() << why;
    }
    enum class Held { kNothing, kFile, kLink, kDanglingLink, kFifo, kFolder };
    struct Case {
        const char *what;
        Held held;
        const WriteRules *rules;
        int error;  // 0, kRefusedByRules or errno
        // What Examine reports depends on whether links are followed: a dangling link counts as
        // nothing when it is followed and as a symbolic link when it is refused.
        FoundFile found;
    };
    const Case cases[] = {
        {"nothing, library", Held::kNothing, &kLibrary, 0, FoundFile::kNothing},
        {"nothing, made", Held::kNothing, &kMadeByRun, 0, FoundFile::kNothing},
        {"a file, library", Held::kFile, &kLibrary, 0, FoundFile::kRegularFile},
        {"a file, named", Held::kFile, &kNamedByUser, 0, FoundFile::kRegularFile},
        {"a file, made", Held::kFile, &kMadeByRun, 0, FoundFile::kRegularFile},
        {"a link, library", Held::kLink, &kLibrary, 0, FoundFile::kRegularFile},
        {"a link, named", Held::kLink, &kNamedByUser, 0, FoundFile::kRegularFile},
        {"a link, made", Held::kLink, &kMadeByRun, nuvformat::kRefusedByRules, FoundFile::kSymbolicLink},
        {"a dangling link, named", Held::kDanglingLink, &kNamedByUser, 0, FoundFile::kNothing},
        {"a dangling link, made", Held::kDanglingLink, &kMadeByRun, nuvformat::kRefusedByRules,
         FoundFile::kSymbolicLink},
        {"a FIFO no one reads, library", Held::kFifo, &kLibrary, ENXIO, FoundFile::kNamedPipe},
        {"a FIFO, made", Held::kFifo, &kMadeByRun, nuvformat::kRefusedByRules, FoundFile::kNamedPipe},
        {"a folder, library", Held::kFolder, &kLibrary, EISDIR, FoundFile::kFolder},
        {"a folder, named", Held::kFolder, &kNamedByUser, EISDIR, FoundFile::kFolder},
        {"a folder, made", Held::kFolder, &kMadeByRun, nuvformat::kRefusedByRules, FoundFile::kFolder},
    };
    for (const Case &test : cases) {
        SCOPED_TRACE(test.what);
        TempDir dir;
        const std::string name = dir.File("out.ybr");
        const std::string linked = dir.File("linked.ybr");
        switch (test.held) {
        case Held::kNothing:
            break;
        case Held::kFile:
            WriteBytes(name, "old");
            ASSERT_EQ(chmod(name.c_str(), 0640), 0);
            // A second hard link to the same file. Writing into the file would change the bytes
            // under both names, while putting a new file in its place changes one.
            ASSERT_EQ(link(name.c_str(), linked.c_str()), 0);
            break;
        case Held::kLink:
            WriteBytes(linked, "old");
            // The relative path is resolved from the folder of the link, so it names the file
            // beside it whatever the working directory is.
            ASSERT_EQ(symlink("linked.ybr", name.c_str()), 0);
            break;
        case Held::kDanglingLink:
            ASSERT_EQ(symlink("linked.ybr", name.c_str()), 0);
            break;
        case Held::kFifo:
            ASSERT_EQ(mkfifo(name.c_str(), 0600), 0);
            break;
        case Held::kFolder:
            ASSERT_EQ(mkdir(name.c_str(), 0700), 0);
            break;
        }
        FoundFile found = FoundFile::kNothing;
        EXPECT_EQ(Write(name, *test.rules, "new", &found), test.error);
        EXPECT_EQ(found, test.found);
        struct stat named {};
        // lstat looks at the name itself. With stat a link would be followed, and a link replaced
        // by a plain file could not be told from one that was kept.
        ASSERT_EQ(lstat(name.c_str(), &named), 0);
        const bool written = test.error == 0;
        switch (test.held) {
        case Held::kNothing:
            EXPECT_EQ(ReadBytes(name), "new");
            break;
        case Held::kFile:
            // Replaced, not written into: the other name keeps the old bytes.
            EXPECT_EQ(ReadBytes(name), "new");
            EXPECT_EQ(ReadBytes(linked), "old");
            EXPECT_EQ(named.st_mode & 07777, 0640u);
            break;
        case Held::kLink:
        case Held::kDanglingLink:
            EXPECT_TRUE(S_ISLNK(named.st_mode));
            // The file behind the link exists if the test made it or if the write went through.
            // For a dangling link that means it appears under the user's rules and stays absent
            // when the link is refused.
            EXPECT_EQ(std::filesystem::exists(linked), written || test.held == Held::kLink);
            if (std::filesystem::exists(linked)) {
                EXPECT_EQ(ReadBytes(linked), written ? "new" : "old");
            }
            break;
        case Held::kFifo:
            EXPECT_TRUE(S_ISFIFO(named.st_mode));
            break;
        case Held::kFolder:
            EXPECT_TRUE(S_ISDIR(named.st_mode));
            break;
        }
        // Nothing but what each case made: no temporary file stays behind.
        std::size_t entries = 0;
        for (const auto &entry : std::filesystem::directory_iterator(dir.path())) {
            // Temporary files have names that begin with a dot, and none of the names made here
            // do.
            EXPECT_NE(entry.path().filename().string()[0], '.') << entry.path();
            ++entries;
        }
        // Two entries are expected where a file has its hard link, where a link has its target,
        // and where writing through a dangling link created the target. Otherwise the name stands
        // alone: a refused dangling link leaves 1 entry, a written one 2.
        const bool twoNames =
            test.held == Held::kFile || test.held == Held::kLink || (test.held == Held::kDanglingLink && written);
        EXPECT_EQ(entries, twoNames ? 2u : 1u);
    }
}

// Under the library's rules a FIFO without a reader fails with ENXIO; here the writer has to wait
// for one and then deliver all 7 bytes.
TEST(FormatFileReplacement, AFifoNamedByTheUserIsWrittenOnceItsReaderComes) {
    if (const char *why = platform_test::WhyMissing("no FIFOs under WebAssembly")) {
        GTEST_SKIP() << why;
    }
    TempDir dir;
    const std::string fifo = dir.File("pipe");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    std::string received;
    std::thread reader([&] {
        // The delay gives the writer time to arrive first, so that it meets a FIFO nobody has
        // opened yet.
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        received = ReadBytes(fifo);
    });
    EXPECT_EQ(nuvformat::WriteWholeFile(fifo.c_str(), kNamedByUser, "through", 7), 0);
    // The text is filled in by the reader thread, so it may be looked at only after the join.
    reader.join();
    EXPECT_EQ(received, "through");
}

// The temporary file is there, hidden beside the target, before any byte
// goes in, and holds them until Finish puts it in the target's place; left
// unfinished, it is removed and the target is as it was.
TEST(FormatFileReplacement, TheTemporaryFileIsKnownBeforeTheBytesAndGoneAfter) {
    for (const bool finished : {true, false}) {
        SCOPED_TRACE(finished ? "finished" : "left unfinished");
        TempDir dir;
        const std::string name = dir.File("frame.ybr");
        WriteBytes(name, "old");
        std::string temporary;
        {
            // The inner block sets the end of the object's life. In the unfinished round its
            // destructor is what removes the temporary file, so the checks on what remains come
            // after the block.
            nuvformat::FileReplacement file;
            ASSERT_EQ(file.Examine(name.c_str(), kLibrary), 0);
            // Examine merely looks at the target; the temporary file and its name come into being
            // with Open.
            EXPECT_EQ(file.temporaryName(), nullptr);
            ASSERT_EQ(file.Open(), 0);
            ASSERT_NE(file.temporaryName(), nullptr);
            // Copied into a string, because the name is gone from the object after Finish and the
            // checks below outlive the object itself.
            temporary = file.temporaryName();
            const std::filesystem::path path(temporary);
            // Being in the target's own folder keeps both on one file system, which a rename into
            // place requires.
            EXPECT_EQ(path.parent_path(), dir.path());
            // rfind with position 0 can match at the start alone, so this tests for the prefix.
            // What follows the last dot is left open.
            EXPECT_EQ(path.filename().string().rfind(".frame.ybr.", 0), 0u) << temporary;
            EXPECT_EQ(ReadBytes(temporary), "");
            ASSERT_EQ(file.Write("new", 3), 0);
            // The bytes can be read back through the name right after Write, so they are not held
            // in a buffer until Finish, and the target still has its old content.
            EXPECT_EQ(ReadBytes(temporary), "new");
            EXPECT_EQ(ReadBytes(name), "old");
            if (finished) {
                ASSERT_EQ(file.Finish(), 0);
                EXPECT_EQ(file.temporaryName(), nullptr);
            }
        }
        EXPECT_FALSE(std::filesystem::exists(temporary));
        EXPECT_EQ(ReadBytes(name), finished ? "new" : "old");
    }
}

}  // namespace
#endif
