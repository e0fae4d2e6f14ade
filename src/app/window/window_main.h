#pragma once
// The desktop window's runs: the player's game, a script shown in the window (--window,
// --screenshot) and the frame-rate bench (--bench-frames).

namespace dh {

struct Options;

// The window's share of every run, called once by main() before AppMain: the bench house scene
// (a run-setup hook) and the script commands `screenshot` and `tap` (which fail in a headless run).
void RegisterWindowModule();

// Runs the game in a window and returns the exit status; AppMain calls it when a display is
// there and the run asks for a window (docs/window.md).
int WindowMain(const Options& options);

}  // namespace dh
