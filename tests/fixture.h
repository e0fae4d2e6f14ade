/*
 * Gives a test its own engine, to fill with objects and step by hand. The helpers move time in
 * fixed steps, so results do not depend on the speed of the machine, and the log queries then
 * search what the engine has written so far.
 */
#pragma once
// Small worlds built in code for tests.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/engine.h"

namespace dh::test {

class World {
public:
    World() = default;
    Engine& engine() { return engine_; }
    Engine* operator->() { return &engine_; }
    GameObject& Object(const std::string& name, GameObject* parent = nullptr) {
        return engine_.CreateObject(name, parent);
    }
    // Runs frames of 1/60 s.
    void Frames(int n, double dt = 1.0 / 60.0) {
        for (int i = 0; i < n; ++i) engine_.Frame(dt);
    }
    // Runs frames until `seconds` of unscaled time have passed.
    void Seconds(double seconds, double dt = 1.0 / 60.0) {
        // Adding 0.5 before the cast rounds to the nearest frame: 1.8 s gives 108 even if the
        // division lands just below it.
        const int n = static_cast<int>(seconds / dt + 0.5);
        Frames(n, dt);
    }
    const std::vector<std::string>& log() { return engine_.log().Lines(); }
    bool Logged(const std::string& line) {
        const auto& l = log();
        return std::find(l.begin(), l.end(), line) != l.end();
    }
    int CountLogged(const std::string& line) {
        const auto& l = log();
        return static_cast<int>(std::count(l.begin(), l.end(), line));
    }
    bool LoggedContaining(const std::string& part) {
        for (const auto& line : log())
            if (line.find(part) != std::string::npos) return true;
        return false;
    }

private:
    Engine engine_;
};

}  // namespace dh::test
