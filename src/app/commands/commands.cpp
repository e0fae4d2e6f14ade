/*
 * Fills the script tables and the run set-up hooks behind a once flag; SetUpApplication is
 * registered first and so runs ahead of the ad set-up.
 */
#include "app/commands/commands.h"

#include <mutex>

#include "app/app_hooks.h"
#include "engine/store_links.h"

namespace dh::commands {

void RegisterApplicationSetup() {
    RegisterRunSetup([](Engine& e, const Options&) { SetUpApplication(e); });
}

void RegisterAll() {
    static std::once_flag once;
    std::call_once(once, [] {
        RegisterApplicationSetup();
        RegisterAdCommands();
        RegisterPlayerCommands();
        RegisterAnimatorCommands();
        RegisterPromptCommands();
    });
}

}  // namespace dh::commands
