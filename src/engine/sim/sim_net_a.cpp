// The first stand-in network: interstitials, rewarded videos, banner views and app-open ads.

#include <optional>

#include "engine/sim/sim_core.h"

namespace dh::sim {

namespace {

// Calls `listener` (copied under the lock) on the worker with the lock released.
template <class F, class... Args>
void Call(const F& listener, Args&&... args) {
    // A listener that was not set is an empty function, and calling that would throw.
    if (listener) listener(std::forward<Args>(args)...);
}

// One interstitial or rewarded object: loads once, shows once.
class SimFullScreenAd : public NetAInterstitialAd,
                        public NetARewardedAd,
                        public std::enable_shared_from_this<SimFullScreenAd> {
public:
    // The ad holds the core weakly, so an ad the game still keeps does not prolong the core's
    // life. Each method locks the pointer first and does nothing once the core is gone.
    SimFullScreenAd(std::weak_ptr<Core> core, std::string id, UnitKind kind)
        : core_(std::move(core)), id_(std::move(id)), kind_(kind) {}

    // The four setters may be called at any time before the notice: the slot is read when the
    // notice is sent, so the latest listener gets it.
    void OnAdLoaded(std::function<void()> l) override { Keep(loaded_, std::move(l)); }
    void OnAdFailedToLoad(std::function<void(const AdError&)> l) override { Keep(failed_, std::move(l)); }
    void OnAdClosed(std::function<void()> l) override { Keep(closed_, std::move(l)); }
    void OnUserEarnedReward(std::function<void(const AdReward&)> l) override { Keep(reward_, std::move(l)); }

    // Decides the outcome at once and only delays the news of it. Whether the network is ready
    // therefore counts at the moment of the call, not when the answer arrives.
    void LoadAd(const AdRequest&) override {
        auto core = core_.lock();
        if (!core) return;
        Decision d;
        {
            std::lock_guard lock(core->mutex);
            // Test and change happen under one lock, so a second call returns here and is not
            // counted as a request.
            if (state_ != State::Fresh) return;  // an object loads once
            state_ = State::Loading;
            UnitState& unit = core->UnitFor('A', id_, kind_);
            // The name is kept rather than the reference, because RebuildUnits replaces the whole
            // table. The length is fixed now too, so later settings do not change this ad.
            unit_ = unit.name;
            length_ = unit.settings.length;
            d = core->Decide(unit, core->aReady, false);
        }
        // The shared pointer keeps the ad alive until its answer, even if the caller lets go of
        // it.
        core->workerA.After(d.latency, [self = shared_from_this(), d] { self->Deliver(d); });
    }

    // Does nothing unless the ad is loaded and the screen is free. If another ad is up, the state
    // stays Loaded and Show can be tried again later.
    void Show() override {
        auto core = core_.lock();
        if (!core) return;
        {
            std::lock_guard lock(core->mutex);
            if (state_ != State::Loaded || core->overlay.showing) return;
            state_ = State::Shown;
            ++core->units[unit_].figures.impressions;
        }
        const char* kind = kind_ == UnitKind::Rewarded ? "rewarded" : "interstitial";
        // The overlay belongs to the main thread, as does this call, so it cannot have been taken
        // since the check above although the lock is released.
        core->OpenOverlay(kind, unit_, length_,
                          [self = shared_from_this()](bool finished) { self->Closed(finished); });
    }

private:
    // Moves one way: Fresh, Loading, then Loaded or Failed, and Loaded to Shown. Loading again
    // takes a new object.
    enum class State { Fresh, Loading, Loaded, Failed, Shown };

    template <class L>
    void Keep(L& slot, L listener) {
        // Slots are written under the mutex because the worker copies them from its own thread.
        auto core = core_.lock();
        if (!core) return;
        std::lock_guard lock(core->mutex);
        slot = std::move(listener);
    }

    // Worker thread.
    void Deliver(const Decision& d) {
        auto core = core_.lock();
        if (!core) return;
        std::function<void()> loaded;
        std::function<void(const AdError&)> failed;
        {
            std::lock_guard lock(core->mutex);
            UnitState& unit = core->units[unit_];
            if (d.outcome == Outcome::Fill) {
                ++unit.figures.fills;
                // Set before the listener is called, so a Show that follows the notice finds the
                // ad ready.
                state_ = State::Loaded;
                loaded = loaded_;
            } else {
                // No fill and an error both count as failures; the listener can tell them apart by
                // the error.
                ++unit.figures.failures;
                state_ = State::Failed;
                failed = failed_;
            }
        }
        if (d.outcome == Outcome::Fill)
            Call(loaded);
        else
            Call(failed, d.error);
    }

    // Main thread, when the overlay closes: a rewarded video that ran its length pays out first.
    void Closed(bool finished) {
        auto core = core_.lock();
        if (!core) return;
        // An ad closed early skips this step and sends only the closed notice. The reward is
        // queued first, with the same zero delay on the same worker, to put it ahead of the closed
        // notice.
        if (kind_ == UnitKind::Rewarded && finished)
            core->workerA.After(0.0, [self = shared_from_this()] {
                auto c = self->core_.lock();
                if (!c) return;
                std::function<void(const AdReward&)> reward;
                {
                    std::lock_guard lock(c->mutex);
                    // Read when the job runs, so a listener set after the overlay closed but
                    // before this point is the one called.
                    reward = self->reward_;
                }
                Call(reward, AdReward{"reward", 1.0});
            });
        core->workerA.After(0.0, [self = shared_from_this()] {
            auto c = self->core_.lock();
            if (!c) return;
            std::function<void()> closed;
            {
                std::lock_guard lock(c->mutex);
                closed = self->closed_;
            }
            Call(closed);
        });
    }

    std::weak_ptr<Core> core_;
    const std::string id_;
    const UnitKind kind_;
    // Guarded by the core's mutex.
    State state_ = State::Fresh;
    // Empty until LoadAd has found the unit.
    std::string unit_;
    double length_ = 0.0;
    std::function<void()> loaded_, closed_;
    std::function<void(const AdError&)> failed_;
    std::function<void(const AdReward&)> reward_;
};

// An app-open ad that has already been filled: LoadAppOpen creates it only on success, so there is
// no loading state, just a single use. Unlike SimFullScreenAd, it reports a refused Show to a
// listener.
class SimAppOpenAd : public NetAAppOpenAd, public std::enable_shared_from_this<SimAppOpenAd> {
public:
    SimAppOpenAd(std::weak_ptr<Core> core, std::string unit, double length)
        : core_(std::move(core)), unit_(std::move(unit)), length_(length) {}

    void OnAdDidPresentFullScreenContent(std::function<void()> l) override { Keep(presented_, std::move(l)); }
    void OnAdDidDismissFullScreenContent(std::function<void()> l) override { Keep(dismissed_, std::move(l)); }
    void OnAdFailedToPresentFullScreenContent(std::function<void(const AdError&)> l) override {
        Keep(failed_, std::move(l));
    }

    void Show() override {
        auto core = core_.lock();
        if (!core) return;
        // The refusal is picked under the lock and reported later from the worker, so no listener
        // runs inside Show.
        std::optional<AdError> refused;
        {
            std::lock_guard lock(core->mutex);
            // Tested first, so a second Show gets error 4 even while this ad's own overlay is
            // still up.
            if (used_)
                refused = AdError{4, "the app-open ad was already shown"};
            else if (core->overlay.showing)
                refused = AdError{5, "another full-screen ad is on screen"};
            else {
                // Set only when the ad really goes up; after error 5 the same ad can be shown
                // later.
                used_ = true;
                ++core->units[unit_].figures.impressions;
            }
        }
        auto self = shared_from_this();
        if (refused) {
            core->workerA.After(0.0,
                                [self, error = *refused] { self->Notify(&SimAppOpenAd::failed_, error); });
            return;
        }
        // The dismissed notice goes out whether or not the ad ran its length. The core is locked
        // again at that point because `self` does not keep it alive.
        core->OpenOverlay("appopen", unit_, length_, [self](bool) {
            if (auto c = self->core_.lock())
                c->workerA.After(0.0, [self] { self->Notify(&SimAppOpenAd::dismissed_); });
        });
        // Queued before the overlay can close, since closing also happens on the main thread; the
        // presented notice thus enters the queue ahead of the dismissed one.
        core->workerA.After(0.0, [self] { self->Notify(&SimAppOpenAd::presented_); });
    }

private:
    template <class L>
    void Keep(L& slot, L listener) {
        auto core = core_.lock();
        if (!core) return;
        std::lock_guard lock(core->mutex);
        slot = std::move(listener);
    }
    // Worker thread.
    template <class L, class... Args>
    void Notify(L SimAppOpenAd::*slot, Args... args) {
        // Takes the slot as a member pointer, so the listener is looked up when the job runs and
        // not when it was queued. It is copied under the lock and called outside it.
        auto core = core_.lock();
        if (!core) return;
        L listener;
        {
            std::lock_guard lock(core->mutex);
            listener = this->*slot;
        }
        Call(listener, args...);
    }

    std::weak_ptr<Core> core_;
    const std::string unit_;
    const double length_;
    bool used_ = false;  // guarded by the core's mutex
    std::function<void()> presented_, dismissed_;
    std::function<void(const AdError&)> failed_;
};

}  // namespace

// A banner view: created visible and empty; each fill shows in it; the network reloads it every
// `refresh` seconds when the unit asks for that.
class SimBannerView : public NetABannerView, public std::enable_shared_from_this<SimBannerView> {
public:
    SimBannerView(std::weak_ptr<Core> core, std::string id, AdSize size, AdPosition position)
        : core_(std::move(core)), id_(std::move(id)), size_(size), position_(position) {}

    void OnAdLoaded(std::function<void()> l) override { Keep(loaded_, std::move(l)); }
    void OnAdFailedToLoad(std::function<void(const AdError&)> l) override { Keep(failed_, std::move(l)); }

    // Unlike a full-screen ad, a view may load again and again; each call is a request of its own.
    void LoadAd(const AdRequest&) override {
        auto core = core_.lock();
        if (!core) return;
        {
            std::lock_guard lock(core->mutex);
            if (unit_.empty()) {
                // Which unit a view draws from is fixed with its first load; its kind comes from the unit.
                UnitState& unit = core->UnitFor('A', id_, UnitKind::Banner);
                unit_ = unit.name;
            }
        }
        // Called after the block above has released the mutex, because Request locks it again.
        Request(*core);
    }
    void Show() override { SetVisible(true); }
    void Hide() override { SetVisible(false); }

    // Before the first load the raw identifier stands in for the unit name. Without a core only
    // size and position are filled in.
    AdBannerRect Describe() const {
        auto core = core_.lock();
        AdBannerRect r;
        r.size = size_;
        r.position = position_;
        if (!core) return r;
        std::lock_guard lock(core->mutex);
        r.unit = unit_.empty() ? id_ : unit_;
        r.visible = visible_;
        r.loaded = hasAd_;
        return r;
    }

private:
    template <class L>
    void Keep(L& slot, L listener) {
        auto core = core_.lock();
        if (!core) return;
        std::lock_guard lock(core->mutex);
        slot = std::move(listener);
    }

    // Any thread: one load of the view.
    void Request(Core& core) {
        Decision d;
        {
            std::lock_guard lock(core.mutex);
            // Each reload draws anew and checks readiness again, so a view that failed before
            // initialisation can fill on a later refresh.
            d = core.Decide(core.units[unit_], core.aReady, false);
        }
        core.workerA.After(d.latency, [self = shared_from_this(), d] { self->Deliver(d); });
    }

    // Worker thread.
    void Deliver(const Decision& d) {
        auto core = core_.lock();
        if (!core) return;
        std::function<void()> loaded;
        std::function<void(const AdError&)> failed;
        double refresh = 0.0;
        {
            std::lock_guard lock(core->mutex);
            UnitState& unit = core->units[unit_];
            // Read at each delivery, so a changed refresh setting takes effect from the next
            // answer on.
            refresh = unit.settings.refresh;
            if (d.outcome == Outcome::Fill) {
                ++unit.figures.fills;
                hasAd_ = true;
                // A fill in a hidden view is not yet an impression; SetVisible counts it when the
                // view is shown.
                if (visible_) ++unit.figures.impressions;
                loaded = loaded_;
            } else {
                // A failed reload leaves the ad the view already shows.
                ++unit.figures.failures;
                failed = failed_;
            }
        }
        if (d.outcome == Outcome::Fill)
            Call(loaded);
        else
            Call(failed, d.error);
        // Failed loads are retried as well, and zero or less ends the cycle. The wait starts at
        // delivery, so with a refresh of 30 and a latency of 0.5 answers come about 30.5 seconds
        // apart.
        if (refresh > 0.0)
            core->workerA.After(refresh, [self = shared_from_this()] {
                if (auto c = self->core_.lock()) self->Request(*c);
            });
    }

    void SetVisible(bool on) {
        auto core = core_.lock();
        if (!core) return;
        std::lock_guard lock(core->mutex);
        // Only a change from hidden to visible with an ad in place counts. Fill while hidden,
        // Show, Show, Hide, Show gives two impressions.
        if (on && !visible_ && hasAd_ && !unit_.empty()) ++core->units[unit_].figures.impressions;
        visible_ = on;
    }

    std::weak_ptr<Core> core_;
    const std::string id_;
    const AdSize size_;
    const AdPosition position_;
    // Guarded by the core's mutex.
    std::string unit_;
    // A view starts visible, so its first fill counts as an impression unless Hide came first.
    bool visible_ = true;
    bool hasAd_ = false;
    std::function<void()> loaded_;
    std::function<void(const AdError&)> failed_;
};

// Lets code that sees only the forward declaration of SimBannerView read a view's state.
AdBannerRect DescribeView(const SimBannerView& view) {
    return view.Describe();
}

namespace {

class SimNetA : public NetAService {
public:
    explicit SimNetA(std::shared_ptr<Core> core) : core_(std::move(core)) {}

    // Copies the settings under the lock and answers after the configured latency. In Hold mode no
    // answer comes and readiness stays as it was, so loads keep failing with error 2 if it was
    // false.
    void Initialize(std::function<void(const NetAInitStatus&)> onComplete) override {
        NetworkSettings s;
        {
            std::lock_guard lock(core_->mutex);
            s = core_->settings.a;
        }
        if (s.init == InitMode::Hold) return;
        // The core owns the worker and the worker owns its jobs, so a job holding the core
        // strongly could keep it alive through itself.
        std::weak_ptr<Core> weak = core_;
        core_->workerA.After(s.latency,
                             [weak, onComplete = std::move(onComplete), ok = s.init == InitMode::Ok] {
                                 auto core = weak.lock();
                                 if (!core) return;
                                 {
                                     std::lock_guard lock(core->mutex);
                                     // Set before onComplete is called, so a load started from
                                     // that callback already finds the network ready.
                                     core->aReady = ok;
                                 }
                                 Call(onComplete, NetAInitStatus{ok, ok ? "ready" : "initialisation failed"});
                             });
    }

    void SubscribeAppState(std::function<void(AppState)> listener) override {
        std::lock_guard lock(core_->mutex);
        core_->appStateListeners.push_back(std::move(listener));
    }

    std::shared_ptr<NetAInterstitialAd> CreateInterstitial(const std::string& id) override {
        // One class serves both kinds; the kind given here decides the overlay's name and whether
        // a reward is paid. It has to be made as a shared pointer, because LoadAd and Show call
        // shared_from_this.
        return std::make_shared<SimFullScreenAd>(core_, id, UnitKind::Interstitial);
    }
    std::shared_ptr<NetARewardedAd> CreateRewarded(const std::string& id) override {
        return std::make_shared<SimFullScreenAd>(core_, id, UnitKind::Rewarded);
    }
    std::shared_ptr<NetABannerView> CreateBannerView(const std::string& id, AdSize size,
                                                     AdPosition position) override {
        auto view = std::make_shared<SimBannerView>(core_, id, size, position);
        // The list holds views weakly and is touched without the lock, so banner views must be
        // created on the main thread.
        core_->views.push_back(view);
        return view;
    }

    // Draws the outcome now and hands it over after the latency. The callback gets either an ad
    // and no error, or a null ad and the error.
    void LoadAppOpen(const std::string& id, ScreenOrientation, const AdRequest&,
                     AppOpenLoaded callback) override {
        Decision d;
        std::string unit;
        double length = 0.0;
        {
            std::lock_guard lock(core_->mutex);
            UnitState& u = core_->UnitFor('A', id, UnitKind::AppOpen);
            // Name and length are copied, because the reference is only good while the lock is
            // held.
            unit = u.name;
            length = u.settings.length;
            d = core_->Decide(u, core_->aReady, false);
        }
        std::weak_ptr<Core> weak = core_;
        core_->workerA.After(d.latency, [weak, d, unit, length, callback = std::move(callback)] {
            auto core = weak.lock();
            if (!core) return;
            {
                std::lock_guard lock(core->mutex);
                auto& f = core->units[unit].figures;
                // The conditional picks the counter itself, so exactly one of the two goes up for
                // each answer.
                ++(d.outcome == Outcome::Fill ? f.fills : f.failures);
            }
            if (d.outcome == Outcome::Fill)
                Call(callback, std::make_shared<SimAppOpenAd>(weak, unit, length), std::nullopt);
            else
                Call(callback, nullptr, d.error);
        });
    }

private:
    std::shared_ptr<Core> core_;
};

}  // namespace

std::unique_ptr<NetAService> MakeNetA(std::shared_ptr<Core> core) {
    return std::make_unique<SimNetA>(std::move(core));
}

}  // namespace dh::sim
