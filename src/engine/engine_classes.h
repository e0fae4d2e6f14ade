#pragma once
// The engine library's init list, generated at build time from its DH_COMPONENT and DH_PLAIN
// tables (tools/registry.py). An Engine calls it when it is made; a program that names classes
// before it has an Engine (the options naming a class in --field) calls it first. Later calls do
// nothing.

namespace dh {
void RegisterEngineClasses();
}  // namespace dh
