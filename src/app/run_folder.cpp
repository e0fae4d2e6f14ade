#include "app/run_folder.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <system_error>
#include <vector>

namespace dh {

namespace fs = std::filesystem;

namespace {

constexpr const char* kPrefix = "duskhouse-script-";
// Written once the folder is locked: a folder without it may be one whose run is only now
// taking its lock, and is left alone.
constexpr const char* kOwnerMark = "owner";
// What a run writes in its folder: the store and SQLite's side files.
constexpr const char* kFiles[] = {"owner", "prefs.db", "prefs.db-journal", "prefs.db-wal", "prefs.db-shm"};
constexpr std::size_t kFileCount = sizeof kFiles / sizeof kFiles[0];

// The folder a termination signal removes, as plain paths: only unlink and rmdir run in the
// handler, both safe there.
constexpr std::size_t kPathMax = 4096;
char gFiles[kFileCount][kPathMax];
char gFolder[kPathMax];
volatile std::sig_atomic_t gArmed = 0;
constexpr int kSignals[] = {SIGTERM, SIGINT, SIGHUP};
struct sigaction gPrevious[3];
bool gInstalled[3] = {};

extern "C" void RemoveOnSignal(int sig) {
    if (gArmed) {
        for (const char* f : gFiles) ::unlink(f);
        ::rmdir(gFolder);
    }
    // Then the run ends as the signal means it to.
    std::signal(sig, SIG_DFL);
    std::raise(sig);
}

void Arm(const std::string& folder) {
    if (gArmed || folder.size() + 32 >= kPathMax) return;  // one folder per process has a handler
    for (std::size_t i = 0; i < kFileCount; ++i)
        std::snprintf(gFiles[i], kPathMax, "%s/%s", folder.c_str(), kFiles[i]);
    std::snprintf(gFolder, kPathMax, "%s", folder.c_str());
    gArmed = 1;
    for (std::size_t i = 0; i < 3; ++i) {
        struct sigaction now {};
        // A handler somebody else set (a test harness, a debugger) is theirs to keep.
        if (::sigaction(kSignals[i], nullptr, &now) != 0 || now.sa_handler != SIG_DFL) continue;
        struct sigaction mine {};
        mine.sa_handler = RemoveOnSignal;
        sigemptyset(&mine.sa_mask);
        gInstalled[i] = ::sigaction(kSignals[i], &mine, &gPrevious[i]) == 0;
    }
}

void Disarm(const std::string& folder) {
    if (!gArmed || folder != gFolder) return;
    for (std::size_t i = 0; i < 3; ++i)
        if (gInstalled[i]) {
            ::sigaction(kSignals[i], &gPrevious[i], nullptr);
            gInstalled[i] = false;
        }
    gArmed = 0;
}

fs::path Base(const std::string& base) {
    if (!base.empty()) return base;
    std::error_code ec;
    fs::path p = fs::temp_directory_path(ec);
    return ec ? fs::path("/tmp") : p;
}

}  // namespace

RunFolder::RunFolder() {
    const fs::path base = Base("");
    RemoveAbandoned(base.string());
    std::string name = kPrefix;
    name += "XXXXXX";
    std::string pattern = (base / name).string();
    if (!::mkdtemp(pattern.data()))
        throw std::runtime_error("cannot make a temporary folder for the preference store in " + base.string() +
                                 ": " + std::strerror(errno));
    path_ = pattern;
    lock_ = ::open(path_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (lock_ >= 0 && ::flock(lock_, LOCK_EX | LOCK_NB) == 0) {
        const int mark = ::open((fs::path(path_) / kOwnerMark).c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
        if (mark >= 0) ::close(mark);
    }
    Arm(path_);
}

RunFolder::~RunFolder() {
    std::error_code ec;
    fs::remove_all(path_, ec);
    Disarm(path_);
    if (lock_ >= 0) ::close(lock_);
}

std::size_t RunFolder::RemoveAbandoned(const std::string& base) {
    std::size_t removed = 0;
    std::error_code ec;
    std::vector<fs::path> candidates;
    for (const auto& entry : fs::directory_iterator(Base(base), ec))
        if (entry.path().filename().string().rfind(kPrefix, 0) == 0) candidates.push_back(entry.path());
    for (const fs::path& folder : candidates) {
        struct stat st {};
        if (::lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != ::getuid()) continue;
        std::error_code markEc;
        if (!fs::exists(folder / kOwnerMark, markEc)) continue;
        const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0) continue;
        // The lock is free only once the run that held it has ended, however it ended.
        if (::flock(fd, LOCK_EX | LOCK_NB) == 0) {
            std::error_code rmEc;
            if (fs::remove_all(folder, rmEc) > 0 && !rmEc) ++removed;
        }
        ::close(fd);
    }
    return removed;
}

}  // namespace dh
