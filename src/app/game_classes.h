#pragma once
// The game library's init list, generated at build time from the DH_COMPONENT and DH_PLAIN tables
// of the five game folders (tools/registry.py). Whoever runs the game calls it once before a
// scene is read or an option names a class; later calls do nothing.

namespace dh {
void RegisterGameClasses();
}  // namespace dh
