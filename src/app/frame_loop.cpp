/*
 * Runs one frame in order, skipping whatever follows a closed front end or a quit request.
 */
#include "app/frame_loop.h"

#include "platform/engine.h"

namespace dh {

bool RunFrame(Engine& engine, FrontEnd& frontEnd) {
    if (!frontEnd.BeginFrame()) return false;
    engine.Frame(frontEnd.FrameSeconds());
    if (engine.app().quitRequested()) return false;
    frontEnd.EndFrame();
    return true;
}

}  // namespace dh
