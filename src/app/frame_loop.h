#pragma once
// One frame of any run, from input to drawing. What the frame is fed from and shown on is the
// run's front end: nothing for the headless autoplay and scripts, the window for the player's
// game, a script shown in the window and the frame-rate bench.
//
//   front end's BeginFrame (events, keys)  ->  Engine::Frame (fixed steps, Update, routines,
//   end of frame)  ->  front end's EndFrame (drawing, the picture shown)

namespace dh {

class Engine;

class FrontEnd {
public:
    virtual ~FrontEnd() = default;
    // This frame's input into the engine. False when the player closed the front end.
    virtual bool BeginFrame() { return true; }
    // The game time this frame advances, in seconds.
    virtual double FrameSeconds() = 0;
    // Draws the frame and shows it.
    virtual void EndFrame() {}
};

// A fixed step and nothing shown: the autoplay, scripts, tests.
class HeadlessFrontEnd final : public FrontEnd {
public:
    explicit HeadlessFrontEnd(double seconds) : seconds_(seconds) {}
    double FrameSeconds() override { return seconds_; }

private:
    double seconds_;
};

// Runs one frame on `frontEnd`. False when the run ends here: the front end was closed before
// the frame, or the game asked to quit during it (then nothing is drawn).
bool RunFrame(Engine& engine, FrontEnd& frontEnd);

}  // namespace dh
