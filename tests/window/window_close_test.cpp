// Closing the game's window, by its close button or by SIGTERM, runs the quit path: what the game
// wrote to the preference store without committing it is there on the next start.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

// Last: Xlib's macros (None, Bool, Status) would clash with the headers above.
#include <X11/Xlib.h>

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// The top-level window whose name is `title`, or 0.
Window FindWindow(Display* d, Window under, const std::string& title) {
    char* name = nullptr;
    if (XFetchName(d, under, &name) && name) {
        const bool match = title == name;
        XFree(name);
        if (match) return under;
    }
    Window root = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(d, under, &root, &parent, &children, &count)) return 0;
    Window found = 0;
    for (unsigned i = 0; i < count && !found; ++i) found = FindWindow(d, children[i], title);
    if (children) XFree(children);
    return found;
}

// What a window manager sends when the player presses the close button.
void PressCloseButton(Display* d, Window w) {
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.window = w;
    e.xclient.message_type = XInternAtom(d, "WM_PROTOCOLS", False);
    e.xclient.format = 32;
    e.xclient.data.l[0] = static_cast<long>(XInternAtom(d, "WM_DELETE_WINDOW", False));
    e.xclient.data.l[1] = CurrentTime;
    XSendEvent(d, w, False, NoEventMask, &e);
    XFlush(d);
}

// The exit status, or -1 if the game is still running after `seconds` (it is then killed).
int WaitFor(pid_t pid, double seconds) {
    const auto end = Clock::now() + std::chrono::duration<double>(seconds);
    while (Clock::now() < end) {
        int status = 0;
        if (::waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : -2;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    return -1;
}

TEST(WindowClose, TheCloseButtonAndSigtermRunTheQuitPathAndKeepTheGamesWrites) {
    Display* d = XOpenDisplay(nullptr);
    if (!d) GTEST_SKIP() << "no X display";
    for (const bool button : {true, false}) {
        SCOPED_TRACE(button ? "close button" : "SIGTERM");
        char pattern[] = "/tmp/duskhouse-close-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        const fs::path dir = pattern;
        const std::string prefs = (dir / "prefs.db").string();
        const std::string log = (dir / "run.log").string();

        // Level 1's villain writes "MusicOn" (0) into the store at its start, without a commit.
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            const std::string cmd = std::string("exec ") + DH_BINARY + " --content " + DH_CONTENT_DIR +
                                    " --prefs " + prefs + " --scene GamePlay --pref level=1 > " + log + " 2>&1";
            ::execl("/bin/sh", "sh", "-c", cmd.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
        Window w = 0;
        for (const auto end = Clock::now() + std::chrono::seconds(60); !w && Clock::now() < end;) {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            w = FindWindow(d, DefaultRootWindow(d), "Duskhouse");
        }
        if (!w) WaitFor(pid, 0);
        ASSERT_NE(w, 0u) << "the game's window never showed";
        // Let the level's first frames run.
        std::this_thread::sleep_for(std::chrono::seconds(2));
        if (button)
            PressCloseButton(d, w);
        else
            ::kill(pid, SIGTERM);
        EXPECT_EQ(WaitFor(pid, 30), 0) << "the game did not quit cleanly";

        // The next start finds the write.
        const fs::path check = dir / "check.script";
        std::ofstream(check) << "expect pref MusicOn 0\nexpect pref level 1\n";
        const std::string cmd = std::string(DH_BINARY) + " --headless --content " + DH_CONTENT_DIR +
                                " --prefs " + prefs + " --script " + check.string() + " > " +
                                (dir / "check.log").string() + " 2>&1";
        const int raw = std::system(cmd.c_str());
        EXPECT_TRUE(WIFEXITED(raw) && WEXITSTATUS(raw) == 0)
            << std::ifstream(dir / "check.log").rdbuf() << std::ifstream(log).rdbuf();
        if (!::testing::Test::HasFailure()) fs::remove_all(dir);
    }
    XCloseDisplay(d);
}

}  // namespace
