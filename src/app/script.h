#pragma once
// The script driver: runs a parsed script against a prepared engine whose start scene is in
// place, between frames of a fixed frame time. docs/scripting.md is the command set.
//
// What it guarantees:
// - commands run between frames; invoke, button, set, activate, deactivate and the release of
//   `key press` go through Engine::Queue and take effect in the next frame, in script order;
//   `key down`/`key up` feed the input state, which the engine reads at the next frame start;
// - wait, frames and until run frames of `Options::fixedDt` unscaled seconds;
// - expectations read live state only, through the scene tree and the class tables;
// - once the game has asked to quit, no frame runs; only expectations and reading commands
//   (remember, log mark, dump) may follow.

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

#include "app/frame_loop.h"
#include "app/options.h"
#include "app/script_ext.h"
#include "app/script_parse.h"
#include "app/script_paths.h"
#include "app/script_value.h"
#include "platform/engine.h"

namespace dh::script {

class Driver final : public Context {
public:
    // Each call writes one line of the driver's own output (without the newline); standard
    // error when not given.
    using Print = std::function<void(const std::string&)>;

    Driver(Engine& engine, const Options& options, Script script, Print print = nullptr);

    // 0 when every command ran and every expectation held; 1 at the first failure, after
    // printing "FILE:LINE: expected ..., found ...".
    int Run();

    uint64_t framesRun() const { return frames_; }
    // Shows the run's frames on `frontEnd` (the window) instead of nothing; it must outlive Run().
    // Frames always advance by the fixed step of --fixed-dt.
    void ShowOn(FrontEnd& frontEnd) { frontEnd_ = &frontEnd; }
    // Expectations on the log read only what is written from now on (as `log mark` does): a script
    // that continues a run does not see the lines of what came before it.
    void MarkLog() { logCursor_ = engine_.log().Written(); }
    const Memory& memory() const { return memory_; }

    // ---- Context ----
    Engine& engine() override { return engine_; }
    const Options& options() const override { return options_; }
    GameObject& Object(const Word& path) override;
    std::vector<GameObject*> Objects(const Word& path) override;
    Json Value(const Word& value) override;
    double Number(const Word& value) override;
    std::string Text(const Word& text) override;
    bool Matches(const Json& actual, const Word& expected, std::string& shown,
                 const std::vector<std::string>* enumNames = nullptr) override;
    bool Frame() override;
    double frameSeconds() const override { return options_.fixedDt; }
    void Say(const std::string& text) override;

private:
    // The objects carrying each class an `@Class` path names, kept between frames.
    CarrierCache carriers_;
    void Execute(const Command& c);
    // Reads an expectation; `commit` applies its effect on the log cursor (only once it holds).
    Check Evaluate(const Command& c, bool commit);
    Check EvaluateLog(const Command& c, bool commit);
    Check EvaluateField(const Command& c);
    Check EvaluatePosition(const Command& c);
    void RunFrames(long long n);
    long long FramesFor(double seconds) const;
    void Until(const Command& c);
    void Remember(const Command& c);
    void QueueSet(const Command& c);
    void QueueInvoke(const Command& c);
    void QueueButton(const Command& c);
    void Dump(const Command& c);
    void DumpObject(const GameObject& o, int depth);
    void RunExtension(const Command& c);
    // Runs in a queued action: a failure is kept and reported after the frame, at its own line.
    void Queued(const Command& c, std::function<void()> action);

    Engine& engine_;
    const Options& options_;
    HeadlessFrontEnd headless_;
    FrontEnd* frontEnd_ = &headless_;
    Script script_;
    Print print_;
    Memory memory_;
    std::size_t logCursor_ = 0;
    uint64_t frames_ = 0;
    int pendingQueued_ = 0;
    struct LateFailure {
        std::string where;
        std::string message;
    };
    std::optional<LateFailure> late_;
};

}  // namespace dh::script
