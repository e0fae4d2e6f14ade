#pragma once
// A scratch folder for a test, and the game binary run in it with its exit code and output.

#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace dh {

namespace testfs = std::filesystem;

class TempDir {
public:
    TempDir() {
        std::string pattern = (testfs::temp_directory_path() / "dh-driver-test-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
        path_ = pattern;
    }
    ~TempDir() {
        std::error_code ec;
        testfs::remove_all(path_, ec);
    }
    const testfs::path& path() const { return path_; }
    void Write(const std::string& rel, const std::string& text) const {
        testfs::create_directories((path_ / rel).parent_path());
        std::ofstream(path_ / rel, std::ios::binary) << text;
    }
    std::string Read(const std::string& rel) const {
        std::ifstream in(path_ / rel, std::ios::binary);
        std::ostringstream s;
        s << in.rdbuf();
        return s.str();
    }

private:
    testfs::path path_;
};

struct BinaryRun {
    int code = -1;  // the exit code, -1 when a signal ended the run
    std::string out, err;
};

// Quoted for /bin/sh.
inline std::string ShellQuote(const std::string& s) {
    std::string q = "'";
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

// DH_BINARY with `args`, its own preference store in `dir` (never the user's).
inline BinaryRun RunBinary(const TempDir& dir, const std::vector<std::string>& args) {
    std::string cmd = "DUSKHOUSE_PREFS=" + ShellQuote((dir.path() / "user-prefs.db").string()) + " " +
                      ShellQuote(DH_BINARY);
    for (const auto& a : args) cmd += " " + ShellQuote(a);
    cmd += " >" + ShellQuote((dir.path() / "stdout").string()) + " 2>" +
           ShellQuote((dir.path() / "stderr").string());
    const int status = std::system(cmd.c_str());
    BinaryRun r;
    r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    r.out = dir.Read("stdout");
    r.err = dir.Read("stderr");
    return r;
}

}  // namespace dh
