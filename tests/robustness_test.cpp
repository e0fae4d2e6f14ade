// Bad input from outside: files, scripts, options and signals. Every refusal says where and why
// in a short line, a run that cannot go as asked ends with a non-zero code, and nothing of it
// overflows, crashes or is left behind.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "app/options.h"
#include "app/run_folder.h"
#include "app/runner.h"
#include "app/script.h"
#include "app/script_parse.h"
#include "binary_run.h"
#include "engine/json_text.h"
#include "engine/prefs_store.h"
#include "engine/scene_loader.h"
#include "platform/assets.h"
#include "platform/engine.h"
#include "platform/log.h"
#include "platform/services.h"

namespace dh {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::StartsWith;

// ---- what an error line shows of outside text ---------------------------------------------------

TEST(Excerpt, CutsLongTextAndEscapesBytesThatAreNotPrintable) {
    struct Case {
        std::string text;
        std::string shown;
    };
    // The limit of 40 counts bytes of the input, not of what is shown, and the ending gives the
    // full length: 50 letters come out as 40 and "... (50 bytes)".
    const std::vector<Case> cases = {
        {"level01", "level01"},
        {"tab\there\x01\x7f", "tab\\x09here\\x01\\x7f"},
        {"Schl\xc3\xbcssel", "Schl\xc3\xbcssel"},         // well-formed UTF-8 stays as it is
        {"half \xc3 and \xe2\x82", "half \\xc3 and \\xe2\\x82"},  // broken sequences do not
        {"\xc2\x85", "\\xc2\\x85"},                         // a C1 control is no printable text
        {std::string(50, 'w'), std::string(40, 'w') + "... (50 bytes)"},
        {std::string(1 << 20, '\xff'), [] {
             // Each of the 40 kept bytes turns into the four characters of its escape, so the
             // shown part is 160 characters long although the input was cut at 40.
             std::string s;
             for (int i = 0; i < 40; ++i) s += "\\xff";
             return s + "... (1048576 bytes)";
         }()},
    };
    for (const Case& c : cases) EXPECT_EQ(Excerpt(c.text), c.shown);
}

// ---- JSON files ---------------------------------------------------------------------------------

TEST(JsonText, EveryRefusalNamesLineAndColumnAndStaysShort) {
    struct Case {
        std::string text;
        std::string place;
        std::string reason;
    };
    // The column is where the reader gave up. In the first case the 1 of 1e400 is the 24th
    // character; "tru}" breaks at the brace, column 10; "[1, 2," has six characters, so its end is
    // column 7. The unclosed string counts 100001 bytes because its opening quote belongs to the
    // token.
    const std::vector<Case> cases = {
        {R"({"defaults":{"latency":1e400}})", "line 1, column 24", "number overflow parsing '1e400'"},
        {"{\n  \"a\": 1,\n  \"b\": -1e999\n}", "line 3, column 8", "number overflow"},
        {"{\"a\": tru}", "line 1, column 10", "syntax error"},
        {"{\"a\": \"" + std::string(100000, 'x'), "line 1, column ", "... (100001 bytes)"},
        {"[1, 2,", "line 1, column 7", "unexpected end of input"},
    };
    for (const Case& c : cases) {
        try {
            ParseJsonText(c.text);
            // Reached only when nothing was thrown. The text is cut here as well, or one failing
            // case would print 100 kB.
            ADD_FAILURE() << "accepted " << c.text.substr(0, 40);
        } catch (const JsonTextError& e) {
            const std::string what = e.what();
            EXPECT_THAT(what, StartsWith(c.place)) << what;
            EXPECT_THAT(what, HasSubstr(c.reason)) << what;
            // The bound matters for the unclosed string: quoting that token whole would make a
            // message of over 100000 characters.
            EXPECT_LT(what.size(), 300u) << what.substr(0, 300);
        }
    }
    // A large exponent is no fault by itself: 1.5e38 fits a double and must come back unchanged.
    EXPECT_EQ(ParseJsonText(R"({"ok": [1.5e38]})")["ok"][0].get<double>(), 1.5e38);
}

// The text parser knows line and column but no file. ReadJsonFile has to put the path in front and
// throw the scene error type, so that callers handle a bad number like other scene faults.
TEST(JsonText, AFileWithANumberOutOfRangeIsASceneErrorNamingTheFile) {
    TempDir dir;
    dir.Write("content/scenes/Splash.json", R"({"objects": [{"name": "X", "position": [0, 1e400, 0]}]})");
    const std::string file = (dir.path() / "content/scenes/Splash.json").string();
    try {
        ReadJsonFile(file);
        ADD_FAILURE() << "read";
    } catch (const SceneError& e) {
        EXPECT_THAT(e.what(), StartsWith(file + ": line 1, column "));
        EXPECT_THAT(e.what(), HasSubstr("number overflow parsing '1e400'"));
    }
}

// The bad number stands on the second line of the file, so the expected place also shows that
// lines are counted across the newline.
TEST(JsonText, AConfigurationAssetOutOfRangeStopsTheRunCheckNamingFileAndPlace) {
    TempDir dir;
    dir.Write("content/config/MonetizationData.json", "{\n  \"x\": 1e400\n}\n");
    Engine engine;
    engine.SetContentDir((dir.path() / "content").string());
    try {
        engine.assets().CheckConfig();
        ADD_FAILURE() << "checked";
    } catch (const FieldError& e) {
        EXPECT_THAT(e.what(), HasSubstr("MonetizationData.json: line 2, column "));
        EXPECT_THAT(e.what(), HasSubstr("number overflow"));
    }
}

// The same text as in the first parser case, now through the real program: the column 24 must
// survive up to stderr. The scene is valid, so that the ads file is what stops the run.
TEST(JsonText, AnAdsFileOutOfRangeEndsTheRunWithCodeTwo) {
    TempDir dir;
    dir.Write("content/scenes/Splash.json", R"({"objects": [{"name": "Title"}]})");
    dir.Write("a.json", R"({"defaults":{"latency":1e400}})");
    const BinaryRun r = RunBinary(dir, {"--headless", "--seconds", "0", "--content",
                                        (dir.path() / "content").string(), "--ads", (dir.path() / "a.json").string()});
    EXPECT_EQ(r.code, 2) << r.err;
    EXPECT_THAT(r.err, HasSubstr("a.json: line 1, column 24: number overflow parsing '1e400'"));
}

// ---- fields -------------------------------------------------------------------------------------

class NoObjects : public ResolveContext {
public:
    // The number fields below refer to no objects, so a context that finds nothing is enough to
    // call the codecs without a scene.
    GameObject* FindObject(std::string_view, GameObject*) const override { return nullptr; }
};

// A float ends near 3.4028e38. Both 1e39 and -3.5e38 fit a double, so the JSON parser lets them
// through and the narrowing in the codec is the place that must refuse them; 3.4e38 is just
// inside.
TEST(FloatFields, NumbersPastTheFloatRangeAreRefusedNotStoredAsInfinity) {
    NoObjects none;
    float f = 2.0f;
    EXPECT_THROW(Codec<float>::Set(f, Json(1e39), none), FieldError);
    EXPECT_THROW(Codec<float>::Set(f, Json(-3.5e38), none), FieldError);
    // A refused value leaves the field as it was, here the 2 it started with.
    EXPECT_EQ(f, 2.0f);
    Codec<float>::Set(f, Json(3.4e38), none);
    EXPECT_FLOAT_EQ(f, 3.4e38f);
    Vec3 v{1, 2, 3};
    try {
        Codec<Vec3>::Set(v, Json::array({0, 1e39, 0}), none);
        ADD_FAILURE() << "set";
    } catch (const FieldError& e) {
        // The pointer is relative to the value being set: element 1 of the array is the one out of
        // range, and a caller can put its own path in front.
        EXPECT_EQ(e.pointer(), "/1");
    }
}

// ---- scripts and options ------------------------------------------------------------------------

TEST(ScriptFile, AScriptThatCannotBeReadSaysWhy) {
    TempDir dir;
    // Writing a file below it makes folder.script a folder, although its name looks like a script.
    dir.Write("folder.script/x", "");
    dir.Write("plain", "frames 1\n");
    struct Case {
        std::string path;
        std::string reason;
    };
    // The last path goes through a regular file as if it were a folder. The system has its own
    // error for that, but the reader is told the same as for a missing file.
    std::vector<Case> cases = {
        {(dir.path() / "missing.script").string(), "cannot read the script: no such file"},
        {(dir.path() / "folder.script").string(), "cannot read the script: it is a folder, not a file"},
        {(dir.path() / "plain/under").string(), "cannot read the script: no such file"},
    };
    if (::geteuid() != 0) {  // root reads any file
        dir.Write("locked.script", "frames 1\n");
        ::chmod((dir.path() / "locked.script").c_str(), 0);
        cases.push_back({(dir.path() / "locked.script").string(), "cannot read the script: Permission denied"});
    }
    for (const Case& c : cases) {
        try {
            script::ReadScript(c.path);
            ADD_FAILURE() << c.path << " was read";
        } catch (const script::ParseError& e) {
            EXPECT_EQ(std::string(e.what()), c.path + ":0: " + c.reason);
        }
    }
    // The content is valid, so that code 2 comes from the script path. The word "passed" must not
    // appear, since a folder read as an empty script would have nothing to fail at.
    dir.Write("content/scenes/Splash.json", R"({"objects": []})");
    const BinaryRun r = RunBinary(dir, {"--script", (dir.path() / "folder.script").string(), "--content",
                                        (dir.path() / "content").string()});
    EXPECT_EQ(r.code, 2);
    EXPECT_THAT(r.err, HasSubstr("it is a folder, not a file"));
    EXPECT_THAT(r.err, Not(HasSubstr("passed")));
}

// 5 << 20 is 5242880 bytes. The count in the message covers the offending word alone, without the
// " now" after it.
TEST(ScriptFile, ErrorLinesShowALongOrBinaryWordCutShort) {
    const std::string word = std::string(5 << 20, 'z');
    try {
        script::ParseScript(word + " now\n", "big.script");
        ADD_FAILURE() << "parsed";
    } catch (const script::ParseError& e) {
        EXPECT_EQ(std::string(e.what()), "big.script:1: unknown command \"" + std::string(40, 'z') +
                                             "... (5242880 bytes)\"");
    }
    try {
        script::ParseScript("frames \x1b[2J\xff\n", "bin.script");
        ADD_FAILURE() << "parsed";
    } catch (const script::ParseError& e) {
        // Byte by byte: the escape character and 0xff are written out as hex, while "[2J" between
        // them is printable and stays. A terminal showing the message therefore gets no control
        // sequence.
        EXPECT_THAT(e.what(), HasSubstr("\"\\x1b[2J\\xff\" is not"));
    }
    try {
        // The digits overflow a seed and the BEL stands after the thousandth of them, so this asks
        // for both the short message and the absence of the raw control byte.
        ParseOptions({"--seed", std::string(1000, '9') + "\x07"});
        ADD_FAILURE() << "parsed";
    } catch (const OptionsError& e) {
        EXPECT_LT(std::string(e.what()).size(), 120u);
        EXPECT_THAT(e.what(), Not(HasSubstr("\x07")));
    }
}

TEST(ScriptNumbers, CountsPastWhatARunCanHoldAreRefusedNotWrapped) {
    // Each line on its own: the run fails at it (1) with the reason, and nothing is stored wrong.
    struct Case {
        std::string line;
        std::string found;
    };
    // The numbers sit on the edges where a cast would wrap: 18446744073709551615 is 2^64 - 1 and
    // would become -1, and 2147483648 is 2^31, one past the largest 32-bit value. In the last case
    // n is 1, so adding 9223372036854775807 passes the 64-bit limit by one.
    const std::vector<Case> cases = {
        {"pref set K 18446744073709551615", "expected a whole number within 32 bits for pref K"},
        {"pref set K 2147483648", "expected a whole number within 32 bits for pref K"},
        {"wait 1e300", "expected at most 1000000000 frames"},
        {"frames 10000000000", "expected a whole number of frames from 0 to 1000000000"},
        {"until pref K 1 within 1e300", "expected at most 1000000000 frames"},
        {"pref set K $n+9223372036854775807", "within 64-bit whole numbers"},
    };
    for (const Case& c : cases) {
        Engine engine;
        Options options;
        std::vector<std::string> said;
        script::Driver driver(engine, options, script::ParseScript("remember n pref One\n" + c.line + "\n", "n.script"),
                              [&](const std::string& line) { said.push_back(line); });
        // The script reads One when it runs, not when it is parsed, so setting it here, before
        // Run, is early enough.
        engine.prefs().SetInt("One", 1);
        EXPECT_EQ(driver.Run(), 1) << c.line;
        ASSERT_FALSE(said.empty()) << c.line;
        EXPECT_THAT(said.back(), HasSubstr("n.script:2: ")) << c.line;
        EXPECT_THAT(said.back(), HasSubstr(c.found)) << c.line;
        EXPECT_FALSE(engine.prefs().HasKey("K")) << c.line;
        // The refused waits must fail before their first frame, not partway through.
        EXPECT_EQ(engine.time().frameCount, 0u) << c.line;
    }
    // An offset that fits no signed 64-bit number is refused while parsing. The one in the table
    // above fits, so it can fail only when the sum is made.
    EXPECT_THROW(script::ParseScript("pref set K $n+18446744073709551615\n", "o.script"), script::ParseError);
}

TEST(ScriptNumbers, SecondsPastWhatARunCanHoldAreAnOptionError) {
    // The second pair is out of range through its step: 1e9 seconds in steps of 0.001 are 1e12
    // frames.
    for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
             {"--seconds", "1e300"}, {"--seconds", "1e9", "--fixed-dt", "0.001"}}) {
        try {
            ParseOptions(args);
            ADD_FAILURE() << args[1];
        } catch (const OptionsError& e) {
            EXPECT_THAT(e.what(), StartsWith("--seconds: at most ")) << e.what();
        }
    }
    EXPECT_EQ(*ParseOptions({"--seconds", "86400"}).seconds, 86400.0);
    // 1.0 / 60.0 is not exact in binary, yet one second has to give 60 frames, neither 59 nor 61.
    // Past the limit the result is empty, not a clamped number.
    EXPECT_EQ(FramesIn(1.0, 1.0 / 60.0), 60);
    EXPECT_EQ(FramesIn(0.0, 1.0 / 60.0), 0);
    EXPECT_EQ(FramesIn(1e300, 1.0 / 60.0), std::nullopt);
}

// ---- the engine log -----------------------------------------------------------------------------

TEST(EngineLog, KeepsItsLatestLinesOnlyAndCountsTheRest) {
    Log log;
    std::size_t heard = 0;
    log.AddSink([&](const std::string&) { ++heard; });
    // Well past the point where old lines are dropped, and 17 off a multiple of the limit so that
    // the end does not fall on a round count.
    const std::size_t total = 5 * Log::kKeptLines + 17;
    for (std::size_t i = 0; i < total; ++i) log.Write("line " + std::to_string(i));
    EXPECT_EQ(heard, total);
    EXPECT_EQ(log.Written(), total);
    // The log may hold between one and two times kKeptLines, which leaves it room to drop old
    // lines in batches rather than one at each write.
    EXPECT_GE(log.Lines().size(), Log::kKeptLines);
    EXPECT_LE(log.Lines().size(), 2 * Log::kKeptLines);
    // Lines are numbered from 0, so the number of dropped lines is also the number of the oldest
    // one kept: with D dropped, the front is "line D".
    EXPECT_EQ(log.Lines().front(), "line " + std::to_string(log.Dropped()));
    EXPECT_EQ(log.Lines().back(), "line " + std::to_string(total - 1));
}

TEST(EngineLog, TheScriptLogCursorHoldsAcrossLinesThatAreNoLongerKept) {
    Engine engine;
    Options options;
    std::vector<std::string> said;
    script::Driver driver(engine, options, script::ParseScript(R"(log mark
expect no log "old"
expect log "fresh"
expect log count "fresh" 0
)",
                                                           "c.script"),
                          [&](const std::string& line) { said.push_back(line); });
    engine.log().Write("old");
    // Three times the limit is more than the log ever holds, so "old" is dropped before the script
    // starts. A cursor kept as an index into the held lines would point at the wrong place
    // afterwards.
    for (std::size_t i = 0; i < 3 * Log::kKeptLines; ++i) engine.log().Write("filler");
    engine.log().Write("fresh");
    driver.MarkLog();
    engine.log().Write("fresh");
    // The mark in the script sets the cursor to the end again: "old" and the first "fresh" are
    // before it, the second "fresh" after it is not (the mark came after it).
    EXPECT_EQ(driver.Run(), 1);
    ASSERT_FALSE(said.empty());
    EXPECT_THAT(said.back(), HasSubstr("c.script:3: expected a log line \"fresh\" after the log cursor"));
}

// ---- the run's scenes and store -----------------------------------------------------------------

TEST(RunSetup, ARunWithoutItsPersistentSceneDoesNotStart) {
    TempDir dir;
    dir.Write("content/scenes/Splash.json", R"({"objects": [{"name": "Title"}]})");
    // Only this scene is at fault: its unknown class makes the loader refuse it, while Splash
    // beside it is valid.
    dir.Write("content/scenes/Persistent.json", R"({"objects": [{"name": "Keeper", "components": [{"type": "NoSuchClass"}]}]})");
    Options o;
    o.contentDir = (dir.path() / "content").string();
    Session s(o, RunKind::Script);
    try {
        s.Start();
        ADD_FAILURE() << "started";
    } catch (const SetupError& e) {
        EXPECT_THAT(e.what(), StartsWith("the scene Persistent could not be loaded: scene Persistent was not loaded: "));
        EXPECT_THAT(e.what(), HasSubstr("NoSuchClass"));
    }
    // The tour's scripts exist, so that the program is stopped by the scene and not by a missing
    // walkthrough.
    dir.Write("content/walkthroughs/autoplay.script", "frames 1\n");
    dir.Write("content/walkthroughs/level01.script", "frames 1\n");
    const BinaryRun tour = RunBinary(dir, {"--headless", "--content", (dir.path() / "content").string()});
    EXPECT_EQ(tour.code, 2);
    EXPECT_THAT(tour.err, HasSubstr("duskhouse: the scene Persistent could not be loaded: "));
}

TEST(RunSetup, TheAutoplayRefusesAStoreWithAGameInIt) {
    TempDir dir;
    dir.Write("content/scenes/Splash.json", R"({"objects": [{"name": "Title"}]})");
    dir.Write("content/walkthroughs/autoplay.script", "frames 1\n");
    // This line passes only on a new game; the store written further down has levelUnlock set.
    dir.Write("content/walkthroughs/level01.script", "expect pref levelUnlock absent\n");
    const std::string content = (dir.path() / "content").string();
    const std::string store = (dir.path() / "played.db").string();
    // A new file is a new game: the tour plays and leaves its store behind for a look.
    const BinaryRun fresh = RunBinary(dir, {"--headless", "--content", content, "--prefs", store});
    EXPECT_EQ(fresh.code, 0) << fresh.out;
    {
        // The inner block closes the store before the program opens the same file.
        Log log;
        auto s = OpenSqlitePrefStore(store, log);
        s->SetInt("levelUnlock", 5);
        s->Commit();
    }
    const BinaryRun played = RunBinary(dir, {"--headless", "--content", content, "--prefs", store});
    EXPECT_EQ(played.code, 2);
    EXPECT_THAT(played.err, HasSubstr("the autoplay plays a new game and needs a store without one"));
    // No level01 in the output means that the refusal came before the tour reached that
    // walkthrough.
    EXPECT_THAT(played.out, Not(HasSubstr("level01")));
}

// ---- the run's temporary folder -----------------------------------------------------------------

std::vector<fs::path> RunFolders(const fs::path& base) {
    std::vector<fs::path> out;
    // rfind with position 0 matches at the start of the name only, so it works as a prefix test
    // and never searches further.
    for (const auto& e : fs::directory_iterator(base))
        if (e.path().filename().string().rfind("duskhouse-script-", 0) == 0) out.push_back(e.path());
    return out;
}

// Starts the game on a script that runs for long, with TMPDIR=`tmp`; returns its pid once its
// run folder exists.
pid_t StartLongRun(const TempDir& dir, const fs::path& tmp) {
    dir.Write("content/scenes/Splash.json", R"({"objects": [{"name": "Title"}]})");
    dir.Write("long.script", "wait 1000000\n");  // headless frames run as fast as they can
    // Both paths are built before the fork, so the child has little left to do but set its
    // environment and exec.
    const std::string content = (dir.path() / "content").string(), script = (dir.path() / "long.script").string();
    const pid_t pid = ::fork();
    // The child leaves through _exit if the exec fails, so it neither returns into the test runner
    // nor flushes the parent's copied buffers.
    if (pid == 0) {
        ::setenv("TMPDIR", tmp.c_str(), 1);
        ::freopen("/dev/null", "w", stderr);
        ::execl(DH_BINARY, DH_BINARY, "--script", script.c_str(), "--content", content.c_str(), nullptr);
        ::_exit(127);
    }
    // Waits at most 500 times 10 ms, about five seconds, and then goes on either way. Callers
    // check that the folder is there.
    for (int i = 0; i < 500 && RunFolders(tmp).empty(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // The store is open once the first frame runs; a moment more makes sure.
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    return pid;
}

TEST(RunFolder, GoesWithARunEndedBySigtermAndAfterSigkillWithTheNextRun) {
    TempDir dir;
    // A temporary folder of its own keeps other runs on the machine out of the count.
    const fs::path tmp = dir.path() / "tmp";
    fs::create_directories(tmp);

    pid_t pid = StartLongRun(dir, tmp);
    ASSERT_EQ(RunFolders(tmp).size(), 1u);
    ::kill(pid, SIGTERM);
    int status = 0;
    ::waitpid(pid, &status, 0);
    // The run must tidy up and still die of the signal, so that its parent sees SIGTERM and not an
    // ordinary exit code. Having waited for it, the test can look at the folder without a race.
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGTERM);
    EXPECT_TRUE(RunFolders(tmp).empty());

    pid = StartLongRun(dir, tmp);
    ASSERT_EQ(RunFolders(tmp).size(), 1u);
    ::kill(pid, SIGKILL);
    ::waitpid(pid, &status, 0);
    ASSERT_EQ(RunFolders(tmp).size(), 1u);  // nothing can run on SIGKILL
    // A folder of a run still going stays; the killed run's goes.
    ::setenv("TMPDIR", tmp.c_str(), 1);
    {
        RunFolder live;
        // One again, but not the same one: the new folder was added and the killed run's was
        // removed when the object was made.
        EXPECT_EQ(RunFolders(tmp).size(), 1u);
        // It returns how many folders it removed: none, as the one left belongs to a live run.
        EXPECT_EQ(RunFolder::RemoveAbandoned(tmp.string()), 0u);
        EXPECT_EQ(RunFolders(tmp).size(), 1u);
        EXPECT_EQ(RunFolders(tmp).front().string(), live.path());
    }
    ::unsetenv("TMPDIR");
    // The folder goes with its object at the end of the block above.
    EXPECT_TRUE(RunFolders(tmp).empty());
}

}  // namespace
}  // namespace dh
