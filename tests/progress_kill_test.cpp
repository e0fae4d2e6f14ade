// Progress that components write straight into the store (the opening's "Skip") is durable once
// the frame that wrote it has ended: the game, killed with no chance to save, finds it on its next
// start.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace dh {
namespace {

namespace fs = std::filesystem;

class ProgressKillTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/duskhouse-kill-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        dir_ = pattern;
    }
    void TearDown() override {
        if (pid_ > 0) Kill();
        std::error_code ec;
        if (!HasFailure()) fs::remove_all(dir_, ec);
    }

    std::string Script(const std::string& name, const std::string& text) const {
        const fs::path p = dir_ / name;
        std::ofstream(p) << text;
        return p.string();
    }
    std::string Prefs() const { return (dir_ / "prefs.db").string(); }

    // Starts level 1 under `script` with the engine log and the driver's lines on a pipe.
    void Start(const std::string& script) {
        int out[2];
        ASSERT_EQ(::pipe(out), 0);
        pid_ = ::fork();
        ASSERT_GE(pid_, 0);
        if (pid_ == 0) {
            ::prctl(PR_SET_PDEATHSIG, SIGKILL);
            ::dup2(out[1], STDERR_FILENO);
            ::dup2(out[1], STDOUT_FILENO);
            ::close(out[0]);
            ::close(out[1]);
            const std::string prefs = Prefs();
            ::execl(DH_BINARY, DH_BINARY, "--script", script.c_str(), "--scene", "GamePlay", "--pref", "level=1",
                    "--prefs", prefs.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(out[1]);
        out_ = out[0];
    }
    // Reads the run's output until a line holds `text`; false at its end.
    bool ReadUntil(const std::string& text) {
        char buf[4096];
        for (;;) {
            if (output_.find(text) != std::string::npos) return true;
            const ssize_t n = ::read(out_, buf, sizeof buf);
            if (n <= 0) return false;
            output_.append(buf, static_cast<std::size_t>(n));
        }
    }
    int Kill() {
        ::kill(pid_, SIGKILL);
        int status = 0;
        ::waitpid(pid_, &status, 0);
        ::close(out_);
        pid_ = -1;
        return status;
    }
    int Run(const std::string& script) {
        std::string cmd = DH_BINARY;
        cmd.append(" --script ").append(script).append(" --scene GamePlay --pref level=1 --prefs ");
        cmd.append(Prefs()).append(" > ").append((dir_ / "next.log").string()).append(" 2>&1");
        const int raw = std::system(cmd.c_str());
        return WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
    }

    fs::path dir_;
    pid_t pid_ = -1;
    int out_ = -1;
    std::string output_;
};

TEST_F(ProgressKillTest, SkipWrittenByTheOpeningSurvivesAKillAfterItsFrame) {
    // The dump is the marker: it runs between frames, after the frame that wrote "Skip" has ended.
    Start(Script("watch.script",
                 "until pref Skip 1 within 90\n"
                 "dump @GameManager.Skip\n"
                 "wait 86400\n"));
    ASSERT_TRUE(ReadUntil("script: btnSkip (")) << output_;
    const int status = Kill();
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << "the run ended by itself:\n" << output_;

    // The next start: the opening was watched, so level 1 offers its skip button.
    const std::string next = Script("next.script",
                                    "expect pref Skip 1\n"
                                    "frames 2\n"
                                    "expect active @GameManager.Skip\n");
    EXPECT_EQ(Run(next), 0) << std::ifstream(dir_ / "next.log").rdbuf();
}

}  // namespace
}  // namespace dh
