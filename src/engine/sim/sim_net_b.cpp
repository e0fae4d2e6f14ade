// The second stand-in network: interstitial and rewarded placements, one ad held per placement.

#include "engine/sim/sim_core.h"

namespace dh::sim {

namespace {

// Error codes the second network reports.
enum BError {
    // Listeners get these numbers as they stand. Initialize and Show pick them directly, while
    // Load translates the core's own codes into them, so a new code here may also need a branch in
    // Load.
    kInternal = 0,
    kNotInitialized = 1,
    kInvalidPlacement = 2,
    kNoFill = 3,
    kNotReady = 4,
    kShowing = 5
};

// Each call reads or changes the shared core under its mutex, then queues the listener's answer on
// workerB. Load puts an ad into a unit's heldAd and Show takes it out again. The result of
// Initialize reaches later loads through bReady, which Load hands to Decide.
class SimNetB : public NetBService {
public:
    explicit SimNetB(std::shared_ptr<Core> core) : core_(std::move(core)) {}

    void Initialize(const std::string& gameId, bool testMode,
                    std::shared_ptr<NetBInitializationListener> listener) override {
        // The settings are copied under the lock, so a change made while the answer is waiting
        // does not alter its delay or result.
        NetworkSettings s;
        {
            std::lock_guard lock(core_->mutex);
            s = core_->settings.b;
            // The test mode is stored even when initialisation then holds or fails.
            core_->bTestMode = testMode;
        }
        // On hold the listener hears nothing and bReady keeps its value.
        if (s.init == InitMode::Hold) return;
        const bool ok = s.init == InitMode::Ok && !gameId.empty();
        // The task holds the core weakly, because a shared pointer inside a task queued on the
        // core's own worker would keep the core alive until the task ran.
        std::weak_ptr<Core> weak = core_;
        core_->workerB.After(s.latency, [weak, listener, ok, noGame = gameId.empty()] {
            auto core = weak.lock();
            // A null listener ends the task here, before bReady is written.
            if (!core || !listener) return;
            {
                std::lock_guard lock(core->mutex);
                core->bReady = ok;
            }
            // The listener is called after the lock is released, since it may call Load or Show,
            // which take the mutex themselves. An empty game identifier wins over a configured
            // failure: with both, the listener gets kInvalidPlacement.
            if (ok)
                listener->OnInitializationComplete();
            else
                listener->OnInitializationFailed(noGame ? kInvalidPlacement : kInternal,
                                                 noGame ? "no game identifier" : "initialisation failed");
        });
    }

    void Load(const std::string& placementId, std::shared_ptr<NetBLoadListener> listener) override {
        Decision d;
        std::string unit;
        {
            std::lock_guard lock(core_->mutex);
            UnitState& u = core_->UnitFor('B', placementId, UnitKind::Interstitial);
            unit = u.name;
            // The outcome is fixed when the request is made, not when it is answered. A load sent
            // before initialisation completes is judged with the old bReady, even if its latency
            // ends later.
            d = core_->Decide(u, core_->bReady, core_->bTestMode);
            // The core's codes (1 unknown unit, 2 not initialised) in this network's numbering.
            if (d.outcome == Outcome::Error)
                d.error.code = d.error.code == 1   ? kInvalidPlacement
                               : d.error.code == 2 ? kNotInitialized
                                                   : kInternal;
        }
        std::weak_ptr<Core> weak = core_;
        core_->workerB.After(d.latency, [weak, d, unit, placementId, listener] {
            auto core = weak.lock();
            if (!core || !listener) return;
            {
                std::lock_guard lock(core->mutex);
                // The unit is found again by name, as the reference taken above was only used
                // under the first lock.
                UnitState& u = core->units[unit];
                if (d.outcome == Outcome::Fill) {
                    ++u.figures.fills;
                    // This is a flag, not a count: two fills before a show add 2 to fills but
                    // still allow one show.
                    u.heldAd = true;
                } else {
                    // No fill and errors count alike as failures; only the code given to the
                    // listener tells them apart.
                    ++u.figures.failures;
                }
            }
            if (d.outcome == Outcome::Fill)
                listener->OnAdLoaded(placementId);
            else
                listener->OnFailedToLoad(placementId, d.outcome == Outcome::NoFill ? kNoFill : d.error.code,
                                         d.error.message);
        });
    }

    void Show(const std::string& placementId, std::shared_ptr<NetBShowListener> listener) override {
        std::string unit, kind;
        double length = 0.0;
        // Zero is a real error code (kInternal), so -1 stands for a show that may go ahead.
        int refused = -1;
        {
            std::lock_guard lock(core_->mutex);
            UnitState* u = nullptr;
            // Units are keyed by name, but the caller gives the network's identifier, so the whole
            // map is searched. The first letter must be checked because network A may use the same
            // identifier.
            for (auto& [name, state] : core_->units)
                if (name.front() == 'B' && name[1] != '?' && state.settings.id == placementId) u = &state;
            // The order decides which error is reported: a placement without an ad answers
            // kNotReady even while another ad is on screen. A refused show leaves the held ad in
            // place.
            if (!u)
                refused = kInvalidPlacement;
            else if (!u->heldAd)
                refused = kNotReady;
            else if (core_->overlay.showing)
                refused = kShowing;
            else {
                // The held ad is used up by this show; the placement needs a new load to show again.
                u->heldAd = false;
                ++u->figures.impressions;
                unit = u->name;
                kind = KindName(u->kind);
                length = u->settings.length;
            }
        }
        std::weak_ptr<Core> weak = core_;
        if (refused >= 0) {
            // The messages are string literals, so the bare pointer is still valid when the queued
            // task runs.
            const char* message = refused == kNotReady  ? "the placement has no ad ready"
                                  : refused == kShowing ? "another full-screen ad is on screen"
                                                        : "no such placement";
            core_->workerB.After(0.0, [listener, placementId, refused, message] {
                if (listener) listener->OnShowFailure(placementId, refused, message);
            });
            return;
        }
        // The overlay is opened outside the lock, using the copies taken above. When it closes,
        // the callback queues the completion on workerB instead of calling the listener directly.
        core_->OpenOverlay(kind == "rewarded" ? "rewarded" : "interstitial", unit, length,
                           [weak, listener, placementId](bool finished) {
                               auto core = weak.lock();
                               if (!core) return;
                               core->workerB.After(0.0, [listener, placementId, finished] {
                                   if (listener)
                                       listener->OnShowComplete(placementId,
                                                                finished ? NetBCompletionState::Completed
                                                                         : NetBCompletionState::Skipped);
                               });
                           });
        core_->workerB.After(0.0, [listener, placementId] {
            if (listener) listener->OnShowStart(placementId);
        });
    }

private:
    std::shared_ptr<Core> core_;
};

}  // namespace

std::unique_ptr<NetBService> MakeNetB(std::shared_ptr<Core> core) {
    return std::make_unique<SimNetB>(std::move(core));
}

}  // namespace dh::sim
