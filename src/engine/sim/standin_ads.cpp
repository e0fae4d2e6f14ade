// The stand-ins as one AdServices: the frame's pump, the overlay, the clock, the knobs.

#include "engine/sim/standin_ads.h"

#include <chrono>
#include <filesystem>

#include "engine/scene_loader.h"
#include "engine/sim/sim_core.h"
#include "platform/engine.h"

namespace dh {

namespace {

using sim::Core;

// Scripted runs start their UTC clock here (2025-01-01 00:00 UTC), so expiry replays exactly.
constexpr double kScriptEpoch = 1735689600.0;

// The settings files are JSON files like any other the game reads, refused the same way.
sim::Json ReadSettingsJson(const std::string& path) {
    try {
        return ReadJsonFile(path);
    } catch (const SceneError& e) {
        // LoadContentSettings catches AdSettingsError, so a file that can't be read ends there as
        // a log line instead of leaving the constructor as a SceneError.
        throw AdSettingsError(e.what());
    }
}

// Joins the two networks and the settings service around one shared Core, which holds the
// settings, the units, the overlay, the workers and the queue. Each frame Pump ticks the workers,
// advances the overlay and then runs the queued actions. Settings, seed and figures are touched
// here only under core_->mutex, and the log is written with the mutex released. The UTC time is
// worked out on demand, not stored.
class StandInAds : public AdServices {
public:
    explicit StandInAds(Engine& engine)
        : engine_(engine),
          core_(std::make_shared<Core>(engine)),
          netA_(sim::MakeNetA(core_)),
          netB_(sim::MakeNetB(core_)),
          remote_(sim::MakeRemote(core_)),
          clock_(*this) {
        // Comes after every member has its initial value, since both loaders write into core_.
        // Until then clock_ has only kept a reference to this object.
        LoadContentSettings();
    }

    ~StandInAds() override {
        // The summary goes to engine_'s log, so that log must outlive this object. One already
        // written is not repeated.
        WriteSummary();
        // The threads stop first, so no network thread holds the core when it goes.
        core_->workerA.Stop();
        core_->workerB.Stop();
        core_->workerRemote.Stop();
    }

    NetAService& netA() override { return *netA_; }
    NetBService& netB() override { return *netB_; }
    RemoteSettingsService& remote() override { return *remote_; }
    MainThreadQueue& mainThread() override { return core_->queue; }
    const UtcClock& utc() const override { return clock_; }

    void Pump(const Time& time) override {
        // Unscaled time, so the ads go on while the game's time scale is zero. In a scripted run
        // the UTC clock moves on only here and stands still between two pumps.
        gameNow_ = time.unscaledTime;
        // Fixed order: the first network's notices, then the second's, then the settings service's.
        core_->workerA.Tick(gameNow_);
        core_->workerB.Tick(gameNow_);
        core_->workerRemote.Tick(gameNow_);
        // An ad that has run its length closes now; its notices come with the next frame's, as
        // those of a close by the button do.
        core_->AdvanceOverlay(time.unscaledDeltaTime);
        // Each action has a try of its own: one that throws a std::exception costs a log line with
        // its label, and the rest still run.
        for (auto& entry : core_->queue.Take()) {
            try {
                entry.action();
            } catch (const std::exception& e) {
                engine_.log().Write(std::string("error: ") + e.what() + " (" + entry.label + ")");
            }
        }
    }

    const AdOverlay& overlay() const override { return core_->overlay; }
    void CloseOverlay() override { core_->CloseOverlay(false); }

    std::vector<AdBannerRect> banners() const override {
        std::vector<AdBannerRect> out;
        // The list holds weak pointers and keeps no view alive. A view that is gone is skipped,
        // and lock() holds the others while they are described.
        for (const auto& weak : core_->views)
            if (auto view = weak.lock()) out.push_back(sim::DescribeView(*view));
        return out;
    }

    void OnFocusChanged(bool focused) override {
        std::vector<std::function<void(AppState)>> listeners;
        {
            std::lock_guard lock(core_->mutex);
            listeners = core_->appStateListeners;
        }
        const AppState state = focused ? AppState::Foreground : AppState::Background;
        // No listener is called from here. Each goes to workerA with no delay, with its own copy
        // of the function and the state, so a later change to the list does not touch it.
        for (auto& l : listeners) core_->workerA.After(0.0, [l, state] { l(state); });
    }

    // Moves add up: two calls with 3600 put the UTC clock 7200 seconds on. The workers' ticks
    // follow gameNow_ and are not shifted.
    void AdvanceClock(double seconds) override { offset_ += seconds; }
    void SetUtcClock(std::unique_ptr<UtcClock> clock) override { injected_ = std::move(clock); }

    void LoadSettingsFile(const std::string& path) override { LoadAds(path); }

    void Set(std::string_view unit, std::string_view key, const std::string& value) override {
        std::lock_guard lock(core_->mutex);
        core_->settings.Set(unit, key, value);
        // A unit already built holds settings of its own, so the change has to reach it as well as
        // the table.
        if (auto it = core_->units.find(unit); it != core_->units.end())
            it->second.settings = core_->settings.units.find(unit)->second;
    }

    void SetSeed(uint64_t seed) override {
        std::lock_guard lock(core_->mutex);
        core_->seed = seed;
        for (auto& [name, u] : core_->units) u.random = sim::UnitRandom(seed, name);
    }

    void SetRealTime(bool realTime) override {
        // The clock reads this flag and the workers keep their own, so all four are switched
        // together.
        realTime_ = realTime;
        core_->workerA.SetRealTime(realTime);
        core_->workerB.SetRealTime(realTime);
        core_->workerRemote.SetRealTime(realTime);
    }

    AdUnitFigures Figures(std::string_view unit) const override {
        std::lock_guard lock(core_->mutex);
        auto it = core_->units.find(unit);
        if (it == core_->units.end()) throw AdSettingsError("no ad unit is named " + std::string(unit));
        return it->second.figures;
    }

    void WriteSummary() override {
        if (summaryWritten_) return;
        std::vector<std::string> lines;
        {
            std::lock_guard lock(core_->mutex);
            // Returns with summaryWritten_ still false, so a call before the first request does
            // not use up the one summary.
            if (!core_->anyRequest) return;
            for (const auto& [name, u] : core_->units) {
                const AdUnitFigures& f = u.figures;
                if (f.requests == 0 && f.impressions == 0) continue;
                lines.push_back("ads: " + name + " requests " + std::to_string(f.requests) + " fills " +
                                std::to_string(f.fills) + " failures " + std::to_string(f.failures) +
                                " impressions " + std::to_string(f.impressions));
            }
        }
        summaryWritten_ = true;
        for (const auto& line : lines) engine_.log().Write(line);
    }

private:
    // Frame time plus the epoch in scripted runs, the system clock in the window; plus whatever
    // the tests and scripts moved it by.
    class Clock : public UtcClock {
    public:
        explicit Clock(const StandInAds& owner) : owner_(owner) {}
        double Now() const override {
            // An injected clock wins over the system clock, and that over the script's. For
            // example, 90 seconds into a scripted run, after AdvanceClock(3600), this gives
            // 1735689600 + 90 + 3600 = 1735693290.
            double base = 0.0;
            if (owner_.injected_)
                base = owner_.injected_->Now();
            else if (owner_.realTime_)
                base = std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch())
                           .count();
            else
                base = kScriptEpoch + owner_.gameNow_;
            return base + owner_.offset_;
        }

    private:
        const StandInAds& owner_;
    };

    void LoadAds(const std::string& path) {
        const sim::Json j = ReadSettingsJson(path);
        std::lock_guard lock(core_->mutex);
        // Starts again from the built-in settings, so a second ads file does not pile up on the
        // first; only the remote part is carried over. The file is applied to this copy, so if it
        // throws, the settings in use stay as they were.
        sim::Settings next = sim::Settings::BuiltIn();
        next.remote = core_->settings.remote;
        next.ApplyAdsFile(j, path);
        core_->settings = std::move(next);
        core_->RebuildUnits();
    }

    void LoadRemote(const std::string& path) {
        const sim::Json j = ReadSettingsJson(path);
        std::lock_guard lock(core_->mutex);
        core_->settings.ApplyRemoteFile(j, path);
    }

    void LoadContentSettings() {
        if (engine_.contentDir().empty()) return;
        namespace fs = std::filesystem;
        const fs::path dir = fs::path(engine_.contentDir()) / "config";
        std::error_code ec;
        try {
            if (fs::exists(dir / "ads.json", ec)) LoadAds((dir / "ads.json").string());
        } catch (const AdSettingsError& e) {
            engine_.log().Write(std::string("error: ") + e.what());
        }
        // A separate try, so a bad ads.json does not keep remote.json from being loaded.
        try {
            if (fs::exists(dir / "remote.json", ec)) LoadRemote((dir / "remote.json").string());
        } catch (const AdSettingsError& e) {
            engine_.log().Write(std::string("error: ") + e.what());
        }
    }

    Engine& engine_;
    std::shared_ptr<Core> core_;
    std::unique_ptr<NetAService> netA_;
    std::unique_ptr<NetBService> netB_;
    std::unique_ptr<RemoteSettingsService> remote_;
    Clock clock_;
    std::unique_ptr<UtcClock> injected_;
    double offset_ = 0.0;
    double gameNow_ = 0.0;
    bool realTime_ = false;
    bool summaryWritten_ = false;
};

}  // namespace

std::unique_ptr<AdServices> MakeStandInAds(Engine& engine) {
    return std::make_unique<StandInAds>(engine);
}

void ApplyFocus(Engine& engine, bool focused) {
    // Repeated reports of the same state stop here, so listeners hear only of changes.
    if (engine.app().focused == focused) return;
    engine.app().focused = focused;
    engine.ads().OnFocusChanged(focused);
}

}  // namespace dh
