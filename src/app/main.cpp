// duskhouse: the desktop game, the headless autoplay and the script driver (docs/scripting.md).

#include "app/runner.h"

int main(int argc, char** argv) { return dh::AppMain(argc, argv); }
