#pragma once
// The temporary folder of a run that keeps its preference store apart from the player's (a script
// run, the headless autoplay): made in the temp folder as duskhouse-script-XXXXXX, gone when the
// run ends, also when SIGTERM, SIGINT or SIGHUP end it. A run killed outright (SIGKILL, a crash)
// cannot clean up after itself: the next run that makes a folder removes every one whose run is
// gone. A folder is known to be in use by a lock on it that its run holds until it ends.

#include <cstddef>
#include <string>

namespace dh {

class RunFolder {
public:
    // Makes the folder and locks it; throws std::runtime_error when it cannot.
    RunFolder();
    ~RunFolder();
    RunFolder(const RunFolder&) = delete;
    RunFolder& operator=(const RunFolder&) = delete;

    const std::string& path() const { return path_; }

    // Removes the run folders in `base` (the temp folder when empty) that this user's runs left
    // behind when they were killed; folders of runs still going stay. Returns how many went.
    static std::size_t RemoveAbandoned(const std::string& base = "");

private:
    std::string path_;
    int lock_ = -1;  // the folder, opened and locked for as long as the run goes
};

}  // namespace dh
