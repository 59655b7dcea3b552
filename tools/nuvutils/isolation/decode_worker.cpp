#include "isolation/decode_worker.h"

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <mutex>
#include <optional>
#include <vector>

#include "decoding/decode_limits.h"
#include "decoding/picture_decoder.h"
#include "format/checked_size.h"
#include "io/file_io.h"
#include "io/private_folder.h"
#include "io/temporary_folder.h"
#include "isolation/worker_requests.h"
#include "isolation/worker_sandbox.h"

extern char **environ;

namespace tool {

namespace {

// How often a decoding's memory and time are looked at.
constexpr int kWatchMilliseconds = 10;

// The running workers, so that an interrupted tool can end them first.
constexpr size_t kTrackedWorkers = 1024;
std::atomic<pid_t> g_workers[kTrackedWorkers];

void EndWorkersNow() {
    for (std::atomic<pid_t> &slot : g_workers) {
        pid_t pid = slot.exchange(0);
        if (pid > 0) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
        }
    }
}

void TrackWorker(pid_t pid, bool running) {
    static std::once_flag registered;
    std::call_once(registered, [] { CleanUpWhenInterrupted(EndWorkersNow); });
    for (std::atomic<pid_t> &slot : g_workers) {
        pid_t expected = running ? 0 : pid;
        if (slot.compare_exchange_strong(expected, running ? pid : 0)) {
            return;
        }
    }
}

// The worker's resident memory, from /proc; 0 when it cannot be read.
int64_t ResidentBytes(pid_t pid) {
    const std::string text = ReadSystemText("/proc/" + std::to_string(pid) + "/statm");
    // The program's size in pages, then its resident pages.
    char *end = nullptr;
    std::strtoll(text.c_str(), &end, 10);
    char *after = nullptr;
    const long long resident = std::strtoll(end, &after, 10);
    return after != end ? resident * sysconf(_SC_PAGESIZE) : 0;
}

std::atomic<unsigned> g_workerNumber{0};

// Whether this process runs one thread, so that a fork of it is sound.
bool RunsOneThread() {
    std::error_code failure;
    int threads = 0;
    for (auto it = std::filesystem::directory_iterator("/proc/self/task", failure);
         !failure && it != std::filesystem::directory_iterator(); it.increment(failure)) {
        ++threads;
    }
    return !failure && threads == 1;
}

// A request that throws fails its picture, not the worker; one that runs
// out of memory under its cap is told so by ServeRequest itself, which knows
// the request's limit.
bool ServeWithin(WorkerMessage type, MessageBody *request) {
    try {
        return ServeRequest(kDecodeWorkerSocket, type, request);
    } catch (const std::exception &e) {
        return SendOutcome(kDecodeWorkerSocket, false, std::string("out of memory or internal failure: ") + e.what(),
                           MessageBody());
    }
}

// The requests, one after the other, until the tool closes the socket.
int ServeRequests() {
    if (!StartPictureDecoder("nuvutils")) {
        return 1;
    }
    for (;;) {
        WorkerMessage type;
        MessageBody request;
        if (!ReceiveMessage(kDecodeWorkerSocket, &type, &request)) {
            return 0;  // the tool is done
        }
        if (!ServeWithin(type, &request)) {
            return 1;
        }
    }
}

// A time limit's message: the one given, or the one suited to the picture.
std::string TimeLimitText(int64_t seconds, bool suited) {
    return "the decoder took longer than " + std::to_string(seconds) + " s, the limit" +
           (suited ? " for a picture of its size" : "") + " (--decode-time); it was stopped";
}

}  // namespace

std::string MemoryLimitText(int64_t bytes) {
    return "the decoder took more than " + std::to_string(bytes / kMiB) +
           " MiB of memory, the limit (--decode-memory); it was stopped";
}

bool DeclarePictureSize(int socket, int64_t width, int64_t height) {
    int64_t pixels = 0;
    if (width <= 0 || height <= 0 || !nuvformat::CheckedMultiply(width, height, INT64_MAX, &pixels)) {
        return true;
    }
    MessageBody body;
    body.PutInt(pixels);
    return SendMessage(socket, WorkerMessage::Declared, body);
}

int RunDecodeWorker() {
    // Started anew by the tool, which tells its process id and then the
    // worker's folder, before any request.
    const char *parent = std::getenv(kWorkerParentVariable);
    WorkerMessage type;
    MessageBody setup;
    std::string folder;
    if (parent == nullptr || !ReceiveMessage(kDecodeWorkerSocket, &type, &setup) || type != WorkerMessage::Sandbox ||
        !setup.TakeText(&folder)) {
        return 1;
    }
    EnterWorkerSandbox(static_cast<pid_t>(std::strtol(parent, nullptr, 10)), kDecodeWorkerSocket, folder);
    TakeAsPrivateFolder(folder);
    return ServeRequests();
}

DecodeWorker::~DecodeWorker() { Stop(false); }

bool DecodeWorker::Start(std::string *error) {
    const std::string &privateFolder = PrivateFolder();
    if (privateFolder.empty()) {
        *error = TemporaryFolderTrouble();
        return false;
    }
    folder_ = privateFolder + "/worker-" + std::to_string(g_workerNumber++);
    int sockets[2];
    if (mkdir(folder_.c_str(), 0700) != 0 || socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, sockets) != 0) {
        *error = std::string("cannot start a decoding worker: ") + std::strerror(errno);
        return false;
    }
    // The worker reads no terminal and writes nothing where the tool's
    // output may go; its messages, if a decoder prints any, go to stderr.
    const pid_t tool = getpid();
    if (RunsOneThread()) {
        pid_t child = fork();
        if (child == 0) {
            BecomeWorker(sockets[1], tool);
        }
        close(sockets[1]);
        if (child < 0) {
            close(sockets[0]);
            *error = std::string("cannot start a decoding worker: ") + std::strerror(errno);
            return false;
        }
        pid_ = child;
        socket_ = sockets[0];
        TrackWorker(pid_, true);
        return true;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, sockets[1], kDecodeWorkerSocket);
    posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK);

    std::vector<std::string> environment;
    for (char **entry = environ; *entry != nullptr; ++entry) {
        if (std::strncmp(*entry, "TMPDIR=", 7) != 0 && std::strncmp(*entry, "MAGICK_TMPDIR=", 14) != 0) {
            environment.emplace_back(*entry);
        }
    }
    environment.push_back("TMPDIR=" + folder_);
    environment.push_back("MAGICK_TMPDIR=" + folder_);
    environment.push_back(std::string(kWorkerParentVariable) + "=" + std::to_string(tool));
    std::vector<char *> envp;
    for (std::string &entry : environment) {
        envp.push_back(entry.data());
    }
    envp.push_back(nullptr);
    std::string program = "nuvutils";
    std::string role = kDecodeWorkerArgument;
    char *argv[] = {program.data(), role.data(), nullptr};

    int failure = posix_spawn(&pid_, "/proc/self/exe", &actions, &attributes, argv, envp.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    close(sockets[1]);
    if (failure != 0) {
        close(sockets[0]);
        pid_ = -1;
        *error = std::string("cannot start a decoding worker: ") + std::strerror(failure);
        return false;
    }
    socket_ = sockets[0];
    TrackWorker(pid_, true);
    MessageBody setup;
    setup.PutText(folder_);
    if (!SendMessage(socket_, WorkerMessage::Sandbox, setup)) {
        *error = EndText();
        return false;
    }
    return true;
}

void DecodeWorker::BecomeWorker(int socket, pid_t tool) {
    dup2(socket, kDecodeWorkerSocket);
    int null = open("/dev/null", O_RDWR | O_CLOEXEC);
    dup2(null, STDIN_FILENO);
    dup2(null, STDOUT_FILENO);
    // The tool's handlers would remove its files; the tool ends the worker
    // itself. A broken pipe is the tool's to see, on its own output.
    for (int signal : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) {
        struct sigaction current;
        if (sigaction(signal, nullptr, &current) == 0 && current.sa_handler != SIG_IGN) {
            std::signal(signal, SIG_DFL);
        }
    }
    // Among the descriptors closed are the tool's ends of the other workers'
    // sockets: a worker holding one would keep that worker from seeing the
    // tool close it.
    EnterWorkerSandbox(tool, kDecodeWorkerSocket, folder_);
    TakeAsPrivateFolder(folder_);
    // No exit handler of the tool's may run here.
    _exit(ServeRequests());
}

void DecodeWorker::Prestart() {
    std::string ignored;
    if (pid_ <= 0) {
        Start(&ignored);
    }
}

void DecodeWorker::Stop(bool killNow) {
    if (pid_ <= 0) {
        return;
    }
    if (killNow) {
        kill(pid_, SIGKILL);
    }
    // A worker whose socket closes ends by itself.
    close(socket_);
    socket_ = -1;
    while (waitpid(pid_, &status_, 0) < 0 && errno == EINTR) {
    }
    TrackWorker(pid_, false);
    pid_ = -1;
    EmptyFolder(folder_.c_str());
    rmdir(folder_.c_str());
}

std::string DecodeWorker::EndText() {
    Stop(false);
    if (WIFSIGNALED(status_) && WTERMSIG(status_) == SIGXCPU) {
        return "the decoder took more processor time than its time limit allows (--decode-time); it was stopped";
    }
    if (WIFSIGNALED(status_)) {
        return std::string("the decoder crashed (") + strsignal(WTERMSIG(status_)) + ")";
    }
    return "the decoder stopped unexpectedly (exit status " + std::to_string(WEXITSTATUS(status_)) + ")";
}

bool DecodeWorker::Run(WorkerMessage type, const MessageBody &request, const DecodeLimits &limits, MemoryBudget *budget,
                       MessageBody *result, std::string *error) {
    if (pid_ <= 0 && !Start(error)) {
        return false;
    }
    if (!SendMessage(socket_, type, request)) {
        *error = EndText();
        return false;
    }
    using Clock = std::chrono::steady_clock;
    // One clock for the whole decoding, every phase of it; only the wait for
    // the batch's memory is left out.
    auto started = Clock::now();
    int64_t allowed = limits.seconds != 0 ? limits.seconds : SuitedDecodeSeconds(0);
    std::optional<BudgetShare> share;
    for (;;) {
        pollfd ready{socket_, POLLIN, 0};
        int polled = poll(&ready, 1, kWatchMilliseconds);
        if (polled > 0) {
            WorkerMessage reply;
            if (!ReceiveMessage(socket_, &reply, result)) {
                *error = EndText();
                return false;
            }
            if (reply == WorkerMessage::Result) {
                return true;
            }
            int64_t pixels = 0;
            if (reply == WorkerMessage::Declared && limits.seconds == 0 && result->TakeInt(&pixels)) {
                allowed = std::max(allowed, SuitedDecodeSeconds(pixels));
            }
            if (reply == WorkerMessage::Estimate) {
                int64_t bytes = 0;
                result->TakeInt(&bytes);
                if (budget != nullptr) {
                    auto waited = Clock::now();
                    share.emplace(budget, bytes);
                    started += Clock::now() - waited;
                }
                if (!SendMessage(socket_, WorkerMessage::Go, MessageBody())) {
                    *error = EndText();
                    return false;
                }
            }
            continue;
        }
        if (Clock::now() - started > std::chrono::seconds(allowed)) {
            Stop(true);
            *error = TimeLimitText(allowed, limits.seconds == 0);
            return false;
        }
        if (ResidentBytes(pid_) > limits.memoryBytes) {
            Stop(true);
            *error = MemoryLimitText(limits.memoryBytes);
            return false;
        }
    }
}

}  // namespace tool
