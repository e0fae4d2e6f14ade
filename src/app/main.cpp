// duskhouse: the desktop game, the headless autoplay and the script driver (docs/scripting.md).

#include "app/runner.h"

int main(int argc, char** argv) {
#ifdef DH_CONTENT_DIR
    return dh::AppMain(argc, argv, DH_CONTENT_DIR);
#else
    return dh::AppMain(argc, argv, "");
#endif
}
