#pragma once
// The ad networks and the remote settings service, as the monetization code sees them.
//
// Two ad networks and one settings service sit behind these interfaces. Like the real thing, they
// answer on threads of their own: every listener and callback below may run on a network thread,
// never on the main thread. Game code hands the work to the main thread through `mainThread()`
// (the network layer's main-thread queue), which the engine drains at a fixed point of each frame,
// so nothing a notice changes is ever touched by two threads.
//
// The engine's own implementation (engine/sim) is a set of stand-ins with configurable latency,
// fill and failure per ad unit; `AdServices` also carries the knobs that the script driver, the
// window and the tests turn (the full-screen overlay, focus, the UTC clock, per-unit figures).

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace dh {

class Engine;
class Log;
struct Time;

// ---- shared vocabulary -----------------------------------------------------------------------------

// The first network's named positions, in its own numbering (top 0 ... centre 6).
enum class AdPosition { Top, Bottom, TopLeft, TopRight, BottomLeft, BottomRight, Center };

// The engine's screen orientation; Unknown (0) names no particular orientation.
enum class ScreenOrientation {
    Unknown,
    Portrait,
    PortraitUpsideDown,
    LandscapeLeft,
    LandscapeRight,
    AutoRotation
};

enum class AppState { Background, Foreground };

struct AdError {
    int code = 0;
    std::string message;
};

// A size in the network's size units (density-independent pixels).
struct AdSize {
    int width = 0;
    int height = 0;
};

// An ad request without keywords or extras: the only kind the game builds.
struct AdRequest {};

struct AdReward {
    std::string type;
    double amount = 0.0;
};

// ---- the main-thread queue -------------------------------------------------------------------------

// Actions posted from any thread, run in post order on the main thread when the engine drains the
// queue (once per frame, at a fixed point). An action posted while the queue drains waits for the
// next drain, so a handler that posts again never runs twice in one frame.
class MainThreadQueue {
public:
    // Any thread. `label` names the handler in the error line if the action throws.
    void Post(std::string label, std::function<void()> action) {
        std::lock_guard lock(mutex_);
        actions_.push_back({std::move(label), std::move(action)});
    }
    std::size_t pending() const {
        std::lock_guard lock(mutex_);
        return actions_.size();
    }
    // Main thread: takes everything posted so far, in order.
    struct Entry {
        std::string label;
        std::function<void()> action;
    };
    std::vector<Entry> Take() {
        std::lock_guard lock(mutex_);
        std::vector<Entry> out;
        out.swap(actions_);
        return out;
    }

private:
    mutable std::mutex mutex_;
    std::vector<Entry> actions_;
};

// Lets network threads hand work for `owner` to the main thread. The owner detaches (on the main
// thread, in its destructor) and every action still on its way then falls on the floor instead of
// reaching a dead object. Network threads only read the queue pointer, which never changes.
template <class T>
class MainThreadRelay : public std::enable_shared_from_this<MainThreadRelay<T>> {
public:
    MainThreadRelay(MainThreadQueue& queue, T& owner) : queue_(&queue), owner_(&owner) {}
    // Any thread.
    void Post(std::string label, std::function<void(T&)> action) {
        auto self = this->shared_from_this();
        queue_->Post(std::move(label), [self, action = std::move(action)] {
            if (self->owner_) action(*self->owner_);
        });
    }
    // Main thread.
    void Detach() { owner_ = nullptr; }

private:
    MainThreadQueue* const queue_;
    T* owner_;  // main thread only
};

// ---- the UTC clock ---------------------------------------------------------------------------------

// Seconds since 1970-01-01 00:00 UTC. Injectable, so tests and scripts move it without waiting.
class UtcClock {
public:
    virtual ~UtcClock() = default;
    virtual double Now() const = 0;
};

// ---- first network ---------------------------------------------------------------------------------

// The ad units the first network publishes for testing: they fill every request with a test ad.
// (In test mode big banners load the banner test unit at the big-banner size.)
struct NetATestUnits {
    static constexpr const char* kInterstitial = "pub-0000000000000000/1000000001";
    static constexpr const char* kRewarded = "pub-0000000000000000/1000000002";
    static constexpr const char* kBanner = "pub-0000000000000000/1000000003";
    static constexpr const char* kAppOpen = "pub-0000000000000000/1000000004";
};

class NetAInterstitialAd {
public:
    virtual ~NetAInterstitialAd() = default;
    virtual void OnAdLoaded(std::function<void()> listener) = 0;
    virtual void OnAdFailedToLoad(std::function<void(const AdError&)> listener) = 0;
    virtual void OnAdClosed(std::function<void()> listener) = 0;
    virtual void LoadAd(const AdRequest& request) = 0;
    // Shows the ad if it has loaded and nothing else covers the screen; otherwise does nothing.
    virtual void Show() = 0;
};

class NetARewardedAd {
public:
    virtual ~NetARewardedAd() = default;
    virtual void OnAdLoaded(std::function<void()> listener) = 0;
    virtual void OnAdFailedToLoad(std::function<void(const AdError&)> listener) = 0;
    virtual void OnUserEarnedReward(std::function<void(const AdReward&)> listener) = 0;
    virtual void OnAdClosed(std::function<void()> listener) = 0;
    virtual void LoadAd(const AdRequest& request) = 0;
    virtual void Show() = 0;
};

// A banner view: created visible, loads into its rectangle; the network may refresh it on its own.
class NetABannerView {
public:
    virtual ~NetABannerView() = default;
    virtual void OnAdLoaded(std::function<void()> listener) = 0;
    virtual void OnAdFailedToLoad(std::function<void(const AdError&)> listener) = 0;
    virtual void LoadAd(const AdRequest& request) = 0;
    virtual void Show() = 0;
    virtual void Hide() = 0;
};

class NetAAppOpenAd {
public:
    virtual ~NetAAppOpenAd() = default;
    virtual void OnAdDidPresentFullScreenContent(std::function<void()> listener) = 0;
    virtual void OnAdDidDismissFullScreenContent(std::function<void()> listener) = 0;
    virtual void OnAdFailedToPresentFullScreenContent(std::function<void(const AdError&)> listener) = 0;
    // An app-open ad shows once; a second show fails to present.
    virtual void Show() = 0;
};

struct NetAInitStatus {
    bool ready = false;
    std::string description;
};

class NetAService {
public:
    virtual ~NetAService() = default;
    virtual void Initialize(std::function<void(const NetAInitStatus&)> onComplete) = 0;
    // Foreground and background notices for the rest of the run.
    virtual void SubscribeAppState(std::function<void(AppState)> listener) = 0;
    virtual std::shared_ptr<NetAInterstitialAd> CreateInterstitial(const std::string& adUnitId) = 0;
    virtual std::shared_ptr<NetARewardedAd> CreateRewarded(const std::string& adUnitId) = 0;
    virtual std::shared_ptr<NetABannerView> CreateBannerView(const std::string& adUnitId, AdSize size,
                                                             AdPosition position) = 0;
    // The callback receives the ad, or no ad and an error.
    using AppOpenLoaded = std::function<void(std::shared_ptr<NetAAppOpenAd>, std::optional<AdError>)>;
    virtual void LoadAppOpen(const std::string& adUnitId, ScreenOrientation orientation,
                             const AdRequest& request, AppOpenLoaded callback) = 0;
};

// ---- second network --------------------------------------------------------------------------------

enum class NetBCompletionState { Completed, Skipped, Unknown };

class NetBInitializationListener {
public:
    virtual ~NetBInitializationListener() = default;
    virtual void OnInitializationComplete() = 0;
    virtual void OnInitializationFailed(int error, const std::string& message) = 0;
};

class NetBLoadListener {
public:
    virtual ~NetBLoadListener() = default;
    virtual void OnAdLoaded(const std::string& placementId) = 0;
    virtual void OnFailedToLoad(const std::string& placementId, int error, const std::string& message) = 0;
};

class NetBShowListener {
public:
    virtual ~NetBShowListener() = default;
    virtual void OnShowFailure(const std::string& placementId, int error, const std::string& message) = 0;
    virtual void OnShowStart(const std::string& placementId) = 0;
    virtual void OnShowClick(const std::string& placementId) = 0;
    virtual void OnShowComplete(const std::string& placementId, NetBCompletionState state) = 0;
};

// The listeners are shared with the network, which keeps them as long as it may still call them.
class NetBService {
public:
    virtual ~NetBService() = default;
    virtual void Initialize(const std::string& gameId, bool testMode,
                            std::shared_ptr<NetBInitializationListener> listener) = 0;
    virtual void Load(const std::string& placementId, std::shared_ptr<NetBLoadListener> listener) = 0;
    virtual void Show(const std::string& placementId, std::shared_ptr<NetBShowListener> listener) = 0;
};

// ---- remote settings -------------------------------------------------------------------------------

struct RemoteConfigResponse {
    enum class Origin { Default, Cached, Remote };
    enum class Status { None, Pending, Success, Failed };
    Origin origin = Origin::Default;
    Status status = Status::None;
};

class RemoteSettingsService {
public:
    virtual ~RemoteSettingsService() = default;
    using FetchCompleted = std::function<void(const RemoteConfigResponse&)>;
    // Returns a token for Unsubscribe.
    virtual int SubscribeFetchCompleted(FetchCompleted handler) = 0;
    virtual void UnsubscribeFetchCompleted(int token) = 0;
    // Attribute records go with the request; the game sends empty ones.
    struct UserAttributes {};
    struct AppAttributes {};
    virtual void FetchConfigs(const UserAttributes& user, const AppAttributes& app) = 0;
    // The app configuration of the last completed fetch (empty before one).
    virtual bool GetBool(const std::string& key, bool defaultValue) const = 0;
};

// ---- what the player sees --------------------------------------------------------------------------

// The full-screen ad on show. The window draws it over the game with a close button
// (AdServices::CloseOverlay); headless runs only record it. It also closes by itself once it has
// run `length` seconds (a rewarded video pays out only then). Game audio is paused meanwhile.
struct AdOverlay {
    bool showing = false;
    std::string kind;      // "interstitial", "rewarded", "appopen"
    std::string unit;      // the stand-in unit's name ("A.interstitial.0", "B.rewarded")
    double elapsed = 0.0;  // seconds on screen
    double length = 0.0;   // seconds until it closes by itself
};

// A banner or big-banner view as the window draws it: a rectangle of `size` at `position`.
struct AdBannerRect {
    std::string unit;
    AdSize size;
    AdPosition position = AdPosition::Bottom;
    bool visible = false;
    bool loaded = false;  // a view that is visible but not loaded shows nothing yet
};

// Requests, fills, failures (no fill or error) and impressions of one ad unit.
struct AdUnitFigures {
    int64_t requests = 0;
    int64_t fills = 0;
    int64_t failures = 0;
    int64_t impressions = 0;
};

class AdSettingsError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class AdServices {
public:
    virtual ~AdServices() = default;

    // ---- what the game uses ----
    virtual NetAService& netA() = 0;
    virtual NetBService& netB() = 0;
    virtual RemoteSettingsService& remote() = 0;
    virtual MainThreadQueue& mainThread() = 0;
    virtual const UtcClock& utc() const = 0;

    // ---- the engine ----
    // The frame's fixed point: the networks deliver every notice due by this frame's time, then
    // the main-thread queue is drained. Main thread.
    virtual void Pump(const Time& time) = 0;

    // ---- the window, the script driver and tests ----
    virtual const AdOverlay& overlay() const = 0;
    virtual void CloseOverlay() = 0;
    virtual std::vector<AdBannerRect> banners() const = 0;
    // The application went to the background (false) or came back (true); see ApplyFocus.
    virtual void OnFocusChanged(bool focused) = 0;
    // Moves the UTC clock forward (or back, with a negative number).
    virtual void AdvanceClock(double seconds) = 0;
    virtual void SetUtcClock(std::unique_ptr<UtcClock> clock) = 0;

    // ---- the stand-ins' knobs ----
    // Replaces the settings with a file (--ads FILE); throws AdSettingsError "<file>: <pointer>: <reason>".
    virtual void LoadSettingsFile(const std::string& path) = 0;
    // One setting: a unit's "fill" (0 to 1), "failure" (0 to 1), "latency" or "length" (seconds), or a
    // network's "init" ("ok", "fail", "hold"); UNIT as the script names it (`A.banner.3`, `B`).
    // Throws AdSettingsError naming what was wrong.
    virtual void Set(std::string_view unit, std::string_view key, const std::string& value) = 0;
    // Seeds the stand-ins' own generator for fill and failure decisions (--seed).
    virtual void SetSeed(uint64_t seed) = 0;
    // Latencies in frames of game time, the frame waiting for the notices due in it (scripted and
    // autoplay runs, tests: the default), or in wall-clock time like a real network (the window).
    virtual void SetRealTime(bool realTime) = 0;
    // Throws AdSettingsError for a unit the stand-ins do not know.
    virtual AdUnitFigures Figures(std::string_view unit) const = 0;
    // The figures of every unit as log lines, once (also at exit).
    virtual void WriteSummary() = 0;
};

// The window's focus events and the script's `focus lost` / `focus gained` come here: it sets
// engine.app().focused and tells the ad layer (which sends its app-state notices).
void ApplyFocus(Engine& engine, bool focused);

}  // namespace dh
