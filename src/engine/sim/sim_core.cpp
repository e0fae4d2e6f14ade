// The stand-ins' shared state: units, decisions and the full-screen overlay.

#include "engine/sim/sim_core.h"

#include "platform/engine.h"

namespace dh::sim {

// Keeps one record per ad unit, draws the outcome of each request and runs the single full-screen
// overlay. A request first finds its record through UnitFor and then passes it to Decide, which
// counts it and picks the result; the services deliver that result later. None of these methods
// locks, so callers hold `mutex` around the unit methods and stay on the main thread for the
// overlay. The table is built here so that it exists before the first request.
Core::Core(Engine& e) : engine(e) {
    RebuildUnits();
}

// Builds a new table beside the old one, which is still needed for its figures. Generators start
// afresh from the seed, and references into the old table do not outlast the call.
void Core::RebuildUnits() {
    std::map<std::string, UnitState, std::less<>> next;
    for (const auto& [name, s] : settings.units) {
        UnitState u;
        u.name = name;
        char network = 0;
        ParseUnitName(name, network, u.kind);
        u.settings = s;
        u.random = UnitRandom(seed, name);
        if (auto old = units.find(name); old != units.end()) {
            u.figures = old->second.figures;
            u.heldAd = old->second.heldAd;
        }
        next.emplace(name, std::move(u));
    }
    // Identifiers nobody configured keep their figures too.
    for (auto& [name, u] : units)
        if (name.size() > 1 && name[1] == '?') next.emplace(name, std::move(u));
    units = std::move(next);
}

// An unconfigured identifier gets its own record: network 'A' with "xyz" becomes "A?xyz", which
// Decide recognises by the '?'.
UnitState& Core::UnitFor(char network, const std::string& id, UnitKind kind) {
    for (auto& [name, u] : units)
        if (name.front() == network && name[1] != '?' && u.settings.id == id) return u;
    const std::string name = std::string(1, network) + "?" + id;
    auto it = units.find(name);
    if (it == units.end()) {
        UnitState u;
        u.name = name;
        u.kind = kind;
        u.settings.id = id;
        u.settings.length = DefaultLength(kind);
        u.random = UnitRandom(seed, name);
        it = units.emplace(name, std::move(u)).first;
    }
    return it->second;
}

// Counts only the request; fills and failures are counted on delivery. The order of the tests is
// the priority, so an unknown identifier fails even when alwaysFill is set.
Decision Core::Decide(UnitState& unit, bool networkReady, bool alwaysFill) {
    anyRequest = true;
    ++unit.figures.requests;
    Decision d;
    d.latency = unit.settings.latency;
    // Two draws for every request, whatever the outcome, so one unit's stream never depends on
    // how its earlier requests ended.
    const double failDraw = unit.random.Next();
    const double fillDraw = unit.random.Next();
    if (unit.name[1] == '?') {
        d.outcome = Outcome::Error;
        d.error = {1, "no ad unit has the identifier \"" + unit.settings.id + "\""};
    } else if (!networkReady) {
        d.outcome = Outcome::Error;
        d.error = {2, "the network is not initialised"};
    } else if (alwaysFill || unit.name.starts_with("A.test.")) {
        d.outcome = Outcome::Fill;
    } else if (failDraw < unit.settings.failure) {
        // With failure 0.1 and fill 0.8, draws of 0.05 and 0.3 end here, 0.5 and 0.3 fill, and 0.5
        // and 0.9 give no fill.
        d.outcome = Outcome::Error;
        d.error = {0, "internal error"};
    } else if (fillDraw < unit.settings.fill) {
        d.outcome = Outcome::Fill;
    } else {
        d.outcome = Outcome::NoFill;
        d.error = {3, "no fill"};
    }
    return d;
}

bool Core::OpenOverlay(const char* kind, const std::string& unit, double length,
                       std::function<void(bool)> onClose) {
    if (overlay.showing) return false;
    overlay = AdOverlay{true, kind, unit, 0.0, length};
    onClose_ = std::move(onClose);
    engine.audio().SetAdPaused(true);
    return true;
}

void Core::CloseOverlay(bool finished) {
    if (!overlay.showing) return;
    // Cleared before the callback runs, so the callback may open the next overlay.
    overlay.showing = false;
    engine.audio().SetAdPaused(false);
    // Moved out first, because a callback that opens another overlay stores a new onClose_.
    auto onClose = std::move(onClose_);
    onClose_ = nullptr;
    if (onClose) onClose(finished);
}

void Core::AdvanceOverlay(double seconds) {
    if (!overlay.showing) return;
    overlay.elapsed += seconds;
    // The tolerance absorbs rounding: ten steps of 0.1 add up to just under 1.0 and still finish a
    // 1.0 second ad.
    if (overlay.elapsed + 1e-9 >= overlay.length) CloseOverlay(true);
}

}  // namespace dh::sim
