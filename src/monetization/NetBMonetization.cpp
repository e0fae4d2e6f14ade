// The second-network adapter.

#include "monetization/NetBMonetization.h"

#include "monetization/MainGameManager.h"
#include "monetization/MonetizationManager.h"

namespace dh {

// Keeps one ready flag for each of two placements and answers the waterfalls from those flags. A
// load or show call goes straight to the network, and its outcome comes back later: the listener
// gets the notice on a network thread, the relay queues it, and the matching handler runs on the
// main thread when the queue drains. Flags are therefore read and written on the main thread alone
// and need no lock. The destructor cuts the relay, so notices still queued do nothing.
DH_PLAIN(NetBMonetization) {
    c.Field("InterstitialPlacementId", &NetBMonetization::InterstitialPlacementId);
    c.Field("RewardedPlacementId", &NetBMonetization::RewardedPlacementId);
    c.Field("isInterstitialReady", &NetBMonetization::isInterstitialReady);
    c.Field("isRewardedReady", &NetBMonetization::isRewardedReady);
}

// What the network holds on to: it hears the notices on the network's threads and hands each to
// the adapter on the main thread.
class NetBMonetization::Listener : public NetBInitializationListener,
                                   public NetBLoadListener,
                                   public NetBShowListener {
public:
    explicit Listener(std::shared_ptr<Relay> relay) : relay_(std::move(relay)) {}

    void OnInitializationComplete() override {
        relay_->Post("NetBMonetization.OnNetBInitializationComplete",
                     [](NetBMonetization& a) { a.OnNetBInitializationComplete(); });
    }
    void OnInitializationFailed(int error, const std::string& message) override {
        relay_->Post("NetBMonetization.OnNetBInitializationFailed",
                     [error, message](NetBMonetization& a) { a.OnNetBInitializationFailed(error, message); });
    }
    // The lambda copies the id, because it runs at a later drain, when the string behind the
    // caller's reference may be gone.
    void OnAdLoaded(const std::string& id) override {
        relay_->Post("NetBMonetization.OnNetBAdLoaded", [id](NetBMonetization& a) { a.OnNetBAdLoaded(id); });
    }
    void OnFailedToLoad(const std::string& id, int error, const std::string& message) override {
        relay_->Post("NetBMonetization.OnNetBFailedToLoad",
                     [id, error, message](NetBMonetization& a) { a.OnNetBFailedToLoad(id, error, message); });
    }
    void OnShowFailure(const std::string& id, int error, const std::string& message) override {
        relay_->Post("NetBMonetization.OnNetBShowFailure",
                     [id, error, message](NetBMonetization& a) { a.OnNetBShowFailure(id, error, message); });
    }
    void OnShowStart(const std::string& id) override {
        relay_->Post("NetBMonetization.OnNetBShowStart",
                     [id](NetBMonetization& a) { a.OnNetBShowStart(id); });
    }
    void OnShowClick(const std::string& id) override {
        relay_->Post("NetBMonetization.OnNetBShowClick",
                     [id](NetBMonetization& a) { a.OnNetBShowClick(id); });
    }
    void OnShowComplete(const std::string& id, NetBCompletionState state) override {
        relay_->Post("NetBMonetization.OnNetBShowComplete",
                     [id, state](NetBMonetization& a) { a.OnNetBShowComplete(id, state); });
    }

private:
    // Shared, not a pointer to the adapter: the network may keep this listener after the adapter
    // is destroyed, and the relay then drops what it posts.
    std::shared_ptr<Relay> relay_;
};

NetBMonetization::NetBMonetization() = default;

// The listener copies the relay pointer, so `relay_` must be declared before `listener_` in the
// class; members are initialised in declaration order.
NetBMonetization::NetBMonetization(AdServices& ads, const std::string& NetBId, std::string IntID,
                                   std::string RewID, bool isTesting)
    : InterstitialPlacementId(std::move(IntID)),
      RewardedPlacementId(std::move(RewID)),
      relay_(std::make_shared<Relay>(ads.mainThread(), *this)),
      listener_(std::make_shared<Listener>(relay_)),
      ads_(&ads) {
    // Comes last, once every member is set. Even an immediate answer only queues an action, so no
    // handler runs inside this constructor.
    ads.netB().Initialize(NetBId, isTesting, listener_);
}

NetBMonetization::~NetBMonetization() {
    // Null when the adapter was built by the default constructor.
    if (relay_) relay_->Detach();
}

void NetBMonetization::LoadInterstitial() {
    // Leaves the flag as it is; it changes when the load's notice is handled.
    if (ads_) ads_->netB().Load(InterstitialPlacementId, listener_);
}

void NetBMonetization::LoadRewarded() {
    if (ads_) ads_->netB().Load(RewardedPlacementId, listener_);
}

bool NetBMonetization::IsInterstitialLoaded() {
    return isInterstitialReady;
}
bool NetBMonetization::IsRewardedLoaded() {
    return isRewardedReady;
}

void NetBMonetization::ShowInterstitial() {
    if (!ads_) return;
    ads_->netB().Show(InterstitialPlacementId, listener_);
    // This show uses the placement's ad up: the flag no longer says ready, so later waterfalls move
    // on to their next slot until the load that follows the show's end has filled it again.
    isInterstitialReady = false;
}

void NetBMonetization::ShowRewarded() {
    if (!ads_) return;
    // Pays nothing here: the reward hook runs from OnNetBShowComplete, in a later drain.
    ads_->netB().Show(RewardedPlacementId, listener_);
    isRewardedReady = false;
}

void NetBMonetization::OnNetBInitializationComplete() {
    // The manager's instance must be set by the time the queue drains; it isn't checked here.
    OrvankMonetization::MonetizationManager::instance->OnNetBAdsInitialized();
}

// Nothing: source 0 stays out of the waterfalls for the run.
void NetBMonetization::OnNetBInitializationFailed(int, const std::string&) {}

void NetBMonetization::OnNetBAdLoaded(const std::string& placementId) {
    // One listener serves both placements, so the id picks the flag. With placements "int" and
    // "rew", a notice for "rew" raises only isRewardedReady, and an id matching neither changes
    // nothing.
    if (placementId == InterstitialPlacementId)
        isInterstitialReady = true;
    else if (placementId == RewardedPlacementId)
        isRewardedReady = true;
}

void NetBMonetization::OnNetBFailedToLoad(const std::string& placementId, int, const std::string&) {
    if (placementId == InterstitialPlacementId)
        isInterstitialReady = false;
    else if (placementId == RewardedPlacementId)
        isRewardedReady = false;
}

// A show takes the placement's ad, shown or not: the next one is asked for at once, as the first
// network does after a close, so a run is served more than one ad of each kind.
void NetBMonetization::LoadAgain(const std::string& placementId) {
    if (placementId == InterstitialPlacementId)
        LoadInterstitial();
    else if (placementId == RewardedPlacementId)
        LoadRewarded();
}

void NetBMonetization::OnNetBShowFailure(const std::string& placementId, int, const std::string&) {
    LoadAgain(placementId);
}
void NetBMonetization::OnNetBShowStart(const std::string&) {}
void NetBMonetization::OnNetBShowClick(const std::string&) {}

// Only a video watched to its end pays, as with the first network: a skipped one grants nothing
// (the revive offer and the coins are for watching it). Either way the next one is loaded.
void NetBMonetization::OnNetBShowComplete(const std::string& placementId, NetBCompletionState state) {
    LoadAgain(placementId);
    if (placementId == RewardedPlacementId && state == NetBCompletionState::Completed)
        MainGameManager::instance->OnWatchVideoReward();
}

}  // namespace dh
