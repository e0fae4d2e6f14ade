#pragma once
// Inside the stand-ins: the state the three services share and the worker threads they answer on.
//
// Threads: requests, shows and the overlay come from the main thread; loads, refreshes and every
// notice run on the workers. Everything both sides touch (unit figures, the generators, the state
// of each ad object, listeners) is guarded by `mutex`; listeners are always called with it
// released. The overlay and the banner list are main-thread only.

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "engine/sim/sim_settings.h"
#include "engine/sim/sim_worker.h"
#include "platform/ads.h"

namespace dh {
class Engine;
}

namespace dh::sim {

class SimBannerView;

struct UnitState {
    std::string name;
    UnitKind kind = UnitKind::Interstitial;
    UnitSettings settings;
    UnitRandom random;
    AdUnitFigures figures;
    bool heldAd = false;  // second network: a loaded ad waits on this placement
};

enum class Outcome { Fill, NoFill, Error };

struct Decision {
    Outcome outcome = Outcome::Fill;
    double latency = 0.0;
    AdError error;
};

class Core {
public:
    explicit Core(Engine& engine);

    Engine& engine;
    MainThreadQueue queue;
    SimWorker workerA, workerB, workerRemote;

    std::mutex mutex;
    // ---- guarded by mutex ----
    Settings settings = Settings::BuiltIn();
    uint64_t seed = 1;
    std::map<std::string, UnitState, std::less<>> units;  // by name; unknown identifiers as "A?<id>"
    bool aReady = false, bReady = false;
    bool bTestMode = false;
    std::vector<std::function<void(AppState)>> appStateListeners;
    std::map<int, RemoteSettingsService::FetchCompleted> fetchListeners;
    int nextFetchToken = 1;
    Json fetchedApp = Json::object();
    bool anyRequest = false;

    // The unit a network's identifier names (made on first use; an unknown one fails every load).
    UnitState& UnitFor(char network, const std::string& id, UnitKind kind);
    // One request: counts it and draws its outcome (test units and test mode always fill).
    Decision Decide(UnitState& unit, bool networkReady, bool alwaysFill);
    // Rebuilds the unit table from the settings; figures of units that stay are kept.
    void RebuildUnits();

    // ---- main thread ----
    AdOverlay overlay;
    // Opens the full-screen overlay; false when one is already on show. `onClose(finished)` runs
    // when it closes, `finished` when it ran its whole length.
    bool OpenOverlay(const char* kind, const std::string& unit, double length,
                     std::function<void(bool)> onClose);
    void CloseOverlay(bool finished);
    void AdvanceOverlay(double seconds);
    std::vector<std::weak_ptr<SimBannerView>> views;

private:
    std::function<void(bool)> onClose_;
};

// The three services over one core.
std::unique_ptr<NetAService> MakeNetA(std::shared_ptr<Core> core);
std::unique_ptr<NetBService> MakeNetB(std::shared_ptr<Core> core);
std::unique_ptr<RemoteSettingsService> MakeRemote(std::shared_ptr<Core> core);
// The window's view of a banner (main thread).
AdBannerRect DescribeView(const SimBannerView& view);

}  // namespace dh::sim
