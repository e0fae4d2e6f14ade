#pragma once
// The script driver's commands beyond its own (walking, looking, animation, prompts, ads) and the
// run set-up hooks of the application and the ad stand-ins. They call the platform API only; the
// engine and the game know nothing of them.

namespace dh::commands {

// Adds every module below to the script tables and the run set-up hooks, in this order, once per
// process (later calls do nothing). The app calls it before it reads a script or starts a run.
void RegisterAll();

void RegisterApplicationSetup();  // store pages, the quit commit
void RegisterAdCommands();        // the ad stand-ins' set-up; `ads set`, `ad close`, `expect ads`...
void RegisterPlayerCommands();    // `walk to`, `look at`, `expect near`
void RegisterAnimatorCommands();  // `expect anim`
void RegisterPromptCommands();    // `expect prompt`

}  // namespace dh::commands
