// duskhouse: the desktop game, the headless autoplay and the script driver (docs/scripting.md).
// Built with the window (DH_WITH_WINDOW), main hands the app the window's runs; without, the app
// runs headless only.

#include "app/runner.h"

#ifdef DH_WITH_WINDOW
#include "app/window/window_main.h"

int main(int argc, char** argv) {
    dh::RegisterWindowModule();
    return dh::AppMain(argc, argv, &dh::WindowMain);
}
#else
int main(int argc, char** argv) { return dh::AppMain(argc, argv, nullptr); }
#endif
