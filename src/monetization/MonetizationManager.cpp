// The mediation manager: adapters, networks, waterfalls, banners and app-open ads.

#include "monetization/MonetizationManager.h"

#include <algorithm>

#include "levelflow/GameManager.h"
#include "platform/engine.h"

namespace dh::OrvankMonetization {

// Chooses which ad adapter loads and shows each kind of ad. Start builds one adapter for the
// second network, six tier adapters for the first and one more for app-open ads; the networks'
// ready notices then begin the loading. Full-screen requests walk the priority slots of MData
// until one source is ready, whereas banners follow the lowest tier number in a list of loaded
// tiers. The screen's wish for a banner and the chosen tier are held apart, so either may change
// first. Big banners repeat the scheme with their own state.
DH_COMPONENT(MonetizationManager) {
    // A persistent object: it starts before anything that may ask it for an ad.
    c.Order(-1000);
    c.Field("Gdata", &MonetizationManager::Gdata);
    c.Field("MData", &MonetizationManager::MData);
    c.Field("NetBId", &MonetizationManager::NetBId);
    c.Field("NetBInt", &MonetizationManager::NetBInt);
    c.Field("NetAUltraHighInt", &MonetizationManager::NetAUltraHighInt);
    c.Field("NetASuperHighInt", &MonetizationManager::NetASuperHighInt);
    c.Field("NetASimpleHighInt", &MonetizationManager::NetASimpleHighInt);
    c.Field("NetASuperMedInt", &MonetizationManager::NetASuperMedInt);
    c.Field("NetASimpleMedInt", &MonetizationManager::NetASimpleMedInt);
    c.Field("NetASimpleLowInt", &MonetizationManager::NetASimpleLowInt);
    c.Field("NetBRew", &MonetizationManager::NetBRew);
    c.Field("NetAUltraHighRew", &MonetizationManager::NetAUltraHighRew);
    c.Field("NetASuperHighRew", &MonetizationManager::NetASuperHighRew);
    c.Field("NetASimpleHighRew", &MonetizationManager::NetASimpleHighRew);
    c.Field("NetASuperMedRew", &MonetizationManager::NetASuperMedRew);
    c.Field("NetASimpleMedRew", &MonetizationManager::NetASimpleMedRew);
    c.Field("NetASimpleLowRew", &MonetizationManager::NetASimpleLowRew);
    c.Field("NetAUltraHighB", &MonetizationManager::NetAUltraHighB);
    c.Field("NetASuperHighB", &MonetizationManager::NetASuperHighB);
    c.Field("NetASimpleHighB", &MonetizationManager::NetASimpleHighB);
    c.Field("NetASuperMedB", &MonetizationManager::NetASuperMedB);
    c.Field("NetASimpleMedB", &MonetizationManager::NetASimpleMedB);
    c.Field("NetASimpleLowB", &MonetizationManager::NetASimpleLowB);
    c.Field("BW", &MonetizationManager::BW);
    c.Field("BH", &MonetizationManager::BH);
    c.Field("BPos", &MonetizationManager::BPos);
    c.Field("CurrentBannerPriorities", &MonetizationManager::CurrentBannerPriorities);
    c.Field("MinNumberBannerList", &MonetizationManager::MinNumberBannerList);
    c.Field("PrevMinNumberBannerList", &MonetizationManager::PrevMinNumberBannerList);
    c.Field("CanShowBanner", &MonetizationManager::CanShowBanner);
    c.Field("NetAUltraHighBB", &MonetizationManager::NetAUltraHighBB);
    c.Field("NetASuperHighBB", &MonetizationManager::NetASuperHighBB);
    c.Field("NetASimpleHighBB", &MonetizationManager::NetASimpleHighBB);
    c.Field("NetASuperMedBB", &MonetizationManager::NetASuperMedBB);
    c.Field("NetASimpleMedBB", &MonetizationManager::NetASimpleMedBB);
    c.Field("NetASimpleLowBB", &MonetizationManager::NetASimpleLowBB);
    c.Field("BBW", &MonetizationManager::BBW);
    c.Field("BBH", &MonetizationManager::BBH);
    c.Field("BBPos", &MonetizationManager::BBPos);
    c.Field("CurrentBigBannerPriorities", &MonetizationManager::CurrentBigBannerPriorities);
    c.Field("MinNumberBigBannerList", &MonetizationManager::MinNumberBigBannerList);
    c.Field("PrevMinNumberBigBannerList", &MonetizationManager::PrevMinNumberBigBannerList);
    c.Field("CanShowBigBanner", &MonetizationManager::CanShowBigBanner);
    c.Field("NetAAppOpen", &MonetizationManager::NetAAppOpen);
    c.Field("AppOpenOrientation", &MonetizationManager::AppOpenOrientation);
    c.Field("UltraHigh", &MonetizationManager::UltraHigh);
    c.Field("SuperHigh", &MonetizationManager::SuperHigh);
    c.Field("SimpleHigh", &MonetizationManager::SimpleHigh);
    c.Field("SuperMed", &MonetizationManager::SuperMed);
    c.Field("SimpleMed", &MonetizationManager::SimpleMed);
    c.Field("SimpleLow", &MonetizationManager::SimpleLow);
    c.Field("AppOpen", &MonetizationManager::AppOpen);
    c.Field("netB", &MonetizationManager::netB);
    c.Field("NetAAdsInitialized", &MonetizationManager::NetAAdsInitialized);
    c.Field("NetBAdsInitialized", &MonetizationManager::NetBAdsInitialized);

    c.Op("ShowInterstitial", &MonetizationManager::ShowInterstitial);
    c.Op("ShowRewarded", &MonetizationManager::ShowRewarded);
    c.Op("LoadInterstitialMediation", &MonetizationManager::LoadInterstitialMediation);
    c.Op("LoadRewardedVideoMediation", &MonetizationManager::LoadRewardedVideoMediation);
    c.Op("OnNetBAdsInitialized", &MonetizationManager::OnNetBAdsInitialized);
    c.Op("BannerPriority", &MonetizationManager::BannerPriority);
    c.Op("OnBannerLoadFail", &MonetizationManager::OnBannerLoadFail);
    c.Op("ShowBanner", static_cast<void (MonetizationManager::*)(bool)>(&MonetizationManager::ShowBanner));
    c.Op("HideBanner", &MonetizationManager::HideBanner);
    c.Op("BigBannerPriority", &MonetizationManager::BigBannerPriority);
    c.Op("OnBigBannerLoadFail", &MonetizationManager::OnBigBannerLoadFail);
    c.Op("ShowBigBanner",
         static_cast<void (MonetizationManager::*)(bool)>(&MonetizationManager::ShowBigBanner));
    c.Op("HideBigBanner", &MonetizationManager::HideBigBanner);
}

namespace {
constexpr double kBannerPeriodSeconds = 20.0;
}

MonetizationManager::MonetizationManager()
    : ITID(NetATestUnits::kInterstitial),
      RTID(NetATestUnits::kRewarded),
      BTID(NetATestUnits::kBanner),
      BBTID(NetATestUnits::kBanner),
      AppOpenTestID(NetATestUnits::kAppOpen) {}

MonetizationManager::~MonetizationManager() {
    // The network callbacks hold their own share of the relay, so it can outlive this object and
    // has to be detached here as well as in OnDestroy. A copy that did not pass the test in Start
    // has no relay.
    if (relay_) relay_->Detach();
}

// ---- creation -----------------------------------------------------------------------------------

void MonetizationManager::Awake() {
    engine().DontDestroyOnLoad(gameObject());
    if (instance.IsSet()) {
        engine().Destroy(gameObject());
        return;
    }
    instance = this;
}

std::unique_ptr<NetAMonetization> MonetizationManager::MakeTier(AdServices& ads, int32_t tier,
                                                                const std::string& intId,
                                                                const std::string& rewId,
                                                                const std::string& banId,
                                                                const std::string& bigBanId) const {
    // In test mode every tier loads the published test units (big banners: the banner unit).
    if (MData->isTesting)
        return std::make_unique<NetAMonetization>(ads, ITID, RTID, BTID, BBTID, BW, BH, BBW, BBH, tier);
    return std::make_unique<NetAMonetization>(ads, intId, rewId, banId, bigBanId, BW, BH, BBW, BBH, tier);
}

void MonetizationManager::Start() {
    // A later copy is on its way out (its object goes at the end of the frame): it builds nothing.
    if (instance.TryGet() != this) return;
    AdServices& ads = engine().ads();
    relay_ = std::make_shared<Relay>(ads.mainThread(), *this);

    netB = std::make_unique<NetBMonetization>(ads, NetBId, NetBInt, NetBRew, MData->isTesting);

    // The tiers must exist before Initialize is called below, because the ready handler loads
    // through them and passes over a null one. The number given to each must match its case in
    // Tier, since banner choices are looked up by it.
    UltraHigh = MakeTier(ads, 0, NetAUltraHighInt, NetAUltraHighRew, NetAUltraHighB, NetAUltraHighBB);
    SuperHigh = MakeTier(ads, 1, NetASuperHighInt, NetASuperHighRew, NetASuperHighB, NetASuperHighBB);
    SimpleHigh = MakeTier(ads, 2, NetASimpleHighInt, NetASimpleHighRew, NetASimpleHighB, NetASimpleHighBB);
    SuperMed = MakeTier(ads, 3, NetASuperMedInt, NetASuperMedRew, NetASuperMedB, NetASuperMedBB);
    SimpleMed = MakeTier(ads, 4, NetASimpleMedInt, NetASimpleMedRew, NetASimpleMedB, NetASimpleMedBB);
    SimpleLow = MakeTier(ads, 5, NetASimpleLowInt, NetASimpleLowRew, NetASimpleLowB, NetASimpleLowBB);

    // App-open ads have a single adapter of their own, outside the tiers, so no waterfall applies
    // to them.
    AppOpen = std::make_unique<NetAMonetization>(ads, MData->isTesting ? AppOpenTestID : NetAAppOpen);

    // The status the network reports is not looked at: initialised is initialised.
    auto relay = relay_;
    // The callback captures the relay and not this object; the work is posted through it, and the
    // handler receives the manager as an argument.
    ads.netA().Initialize([relay](const NetAInitStatus&) {
        relay->Post("MonetizationManager.OnNetAAdsInitialized",
                    [](MonetizationManager& m) { m.OnNetAAdsInitialized(); });
    });
    ads.netA().SubscribeAppState([relay](AppState state) {
        relay->Post("MonetizationManager.OnAppStateChanged",
                    [state](MonetizationManager& m) { m.OnAppStateChanged(state); });
    });
}

void MonetizationManager::OnDestroy() {
    if (relay_) relay_->Detach();
    // The end of a spare copy must not empty the slot of the live manager.
    if (instance.TryGet() == this) instance = nullptr;
}

// ---- network start-up -----------------------------------------------------------------------------

void MonetizationManager::OnNetAAdsInitialized() {
    // The flag is set first because calls below pass it on as their LoadStatus, and a false one
    // would load nothing.
    NetAAdsInitialized = true;
    LoadInterstitialMediation(1, true);
    LoadRewardedVideoMediation(1, NetAAdsInitialized);
    // Each routine starts its own successor, so this one call keeps the cycle going.
    StartRoutine("LoadBanner", LoadBanner(1, NetAAdsInitialized));
    StartRoutine("LoadBigBanner", LoadBigBanner(1, NetAAdsInitialized));
    LoadAppOpen();
}

void MonetizationManager::OnNetBAdsInitialized() {
    NetBAdsInitialized = true;
    LoadInterstitialMediation(0, true);
    // Straight to the adapter: the second network's rewarded placement has no RemoveAds guard.
    if (netB) netB->LoadRewarded();
}

void MonetizationManager::LoadInterstitialMediation(int32_t type, bool LoadStatus) {
    // Type 1 means the six tiers of the first network and 0 the second network; another value
    // loads nothing. RemoveAds stops both.
    if (Gdata->RemoveAds || !LoadStatus) return;
    if (type == 1) {
        for (int32_t tier = 0; tier < 6; ++tier)
            if (NetAMonetization* a = Tier(tier)) a->LoadInterstitial();
    } else if (type == 0 && netB) {
        netB->LoadInterstitial();
    }
}

void MonetizationManager::LoadRewardedVideoMediation(int32_t type, bool LoadStatus) {
    // RemoveAds is not consulted, so rewarded videos go on loading when the other formats are
    // switched off.
    if (!LoadStatus) return;
    if (type == 1) {
        for (int32_t tier = 0; tier < 6; ++tier)
            if (NetAMonetization* a = Tier(tier)) a->LoadRewarded();
    } else if (type == 0 && netB) {
        netB->LoadRewarded();
    }
}

NetAMonetization* MonetizationManager::Tier(int32_t tierNumber) const {
    // Numbers outside 0 to 5 give null, as does a tier asked for before Start has built it; the
    // callers test for null and do nothing.
    switch (tierNumber) {
        case 0:
            return UltraHigh.get();
        case 1:
            return SuperHigh.get();
        case 2:
            return SimpleHigh.get();
        case 3:
            return SuperMed.get();
        case 4:
            return SimpleMed.get();
        case 5:
            return SimpleLow.get();
        default:
            return nullptr;
    }
}

// ---- waterfalls ---------------------------------------------------------------------------------

void MonetizationManager::ShowInterstitial(bool AdCheck) {
    if (Gdata->RemoveAds || !AdCheck) return;
    PrioritySettingInterstitial();
}

void MonetizationManager::PrioritySettingInterstitial() {
    const MonetizationData& d = *MData;
    // The first source that is ready ends the walk. With PI1 = 3 and PI2 = 0, source 3 is asked
    // first, and the second network only if that one cannot show. A slot left at its default 0
    // also means the second network, not an empty slot.
    for (int32_t source : {d.PI1, d.PI2, d.PI3, d.PI4, d.PI5, d.PI6, d.PI7})
        if (SwitchInterstitial(source)) return;
}

bool MonetizationManager::SwitchInterstitial(int32_t Priority) {
    if (Priority == 0) {
        if (!NetBAdsInitialized || !netB || !netB->IsInterstitialLoaded()) return false;
        netB->ShowInterstitial();
        return true;
    }
    // The asset counts tiers from 1 because 0 is taken by the second network, while Tier counts
    // them from 0.
    NetAMonetization* tier = Source(Priority);
    // The initialisation test comes first: before it, the tiers are not even asked (no fresh load).
    if (!tier || !NetAAdsInitialized || !tier->IsInterstitialLoaded()) return false;
    tier->ShowInterstitial();
    return true;
}

void MonetizationManager::ShowRewarded() {
    ShowRewardedNow();
}

bool MonetizationManager::ShowRewardedNow() {
    // This one switch governs all rewarded videos; RemoveAds has no say.
    if (!MData->RewardedVideo) return false;
    const MonetizationData& d = *MData;
    for (int32_t source : {d.PR1, d.PR2, d.PR3, d.PR4, d.PR5, d.PR6, d.PR7})
        if (SwitchRewarded(source)) return true;
    // No source was ready. True above means only that an adapter was told to show, not that the
    // video was watched or paid out.
    return false;
}

void MonetizationManager::PrioritySettingRewarded() {
    ShowRewardedNow();
}

bool MonetizationManager::SwitchRewarded(int32_t Priority) {
    if (Priority == 0) {
        if (!NetBAdsInitialized || !netB || !netB->IsRewardedLoaded()) return false;
        netB->ShowRewarded();
        return true;
    }
    NetAMonetization* tier = Source(Priority);
    if (!tier || !NetAAdsInitialized || !tier->IsRewardedLoaded()) return false;
    tier->ShowRewarded();
    return true;
}

// ---- app-open -----------------------------------------------------------------------------------

void MonetizationManager::LoadAppOpen() {
    if (Gdata->RemoveAds || !AppOpen) return;
    AppOpen->AssignAppOpenOrientation(AppOpenOrientation);
    AppOpen->LoadAppOpen();
}

void MonetizationManager::OnAppStateChanged(AppState state) {
    // The MData switch counts only when showing; LoadAppOpen does not look at it. A move to the
    // background leaves here too.
    if (Gdata->RemoveAds || state != AppState::Foreground || !MData->AppOpen || !AppOpen) return;
    // Never over a level: the player comes back to the pause panel, not to an ad over the game.
    if (GameManager::instance.IsSet()) return;
    AppOpen->ShowAppOpen();
}

// ---- banners ------------------------------------------------------------------------------------

Routine MonetizationManager::LoadBanner(int32_t type, bool LoadStatus) {
    // Leaving here ends the cycle for good, since the next round is started only after the wait.
    if (Gdata->RemoveAds) co_return;
    if (LoadStatus && type == 1)
        for (int32_t tier = 0; tier < 6; ++tier)
            if (NetAMonetization* a = Tier(tier)) a->AssignBannerPosition(BPos);
    co_await Wait(kBannerPeriodSeconds);
    // The flag is read afresh for the next round. A new routine takes over from this one, which
    // then ends.
    StartRoutine("LoadBanner", LoadBanner(1, NetAAdsInitialized));
}

// The same cycle as LoadBanner, with BBPos, whose codes run from 0 to 3 where those of BPos run
// from 0 to 5.
Routine MonetizationManager::LoadBigBanner(int32_t type, bool LoadStatus) {
    if (Gdata->RemoveAds) co_return;
    if (LoadStatus && type == 1)
        for (int32_t tier = 0; tier < 6; ++tier)
            if (NetAMonetization* a = Tier(tier)) a->AssignBigBannerPosition(BBPos);
    co_await Wait(kBannerPeriodSeconds);
    StartRoutine("LoadBigBanner", LoadBigBanner(1, NetAAdsInitialized));
}

namespace {
// Records a tier's load and returns the new choice: the lowest tier number that has loaded.
int32_t Record(std::vector<int32_t>& loaded, int32_t tier) {
    // Added before the minimum is taken, so the list is not empty there, even after load failures
    // have cleared it.
    loaded.push_back(tier);
    // Keeps the first of each number in order of arrival: 3, 1 and then 3 again leave 3, 1 and
    // return 1. A tier may load many times, and without this the list would grow with each load.
    std::vector<int32_t> distinct;
    for (int32_t t : loaded)
        if (std::find(distinct.begin(), distinct.end(), t) == distinct.end()) distinct.push_back(t);
    loaded = std::move(distinct);
    return *std::min_element(loaded.begin(), loaded.end());
}
}  // namespace

void MonetizationManager::BannerPriority(int32_t comingIndex) {
    MinNumberBannerList = Record(CurrentBannerPriorities, comingIndex);
    // A load by a tier with a higher number changes nothing. If tier 3 is the choice and tier 1
    // loads, tier 3 is hidden, and tier 1 is shown if the current screen wants a banner.
    if (MinNumberBannerList != PrevMinNumberBannerList) {
        JustHideBanner(PrevMinNumberBannerList);
        if (CanShowBanner) ShowBanner(MinNumberBannerList);
    }
    // Updated last, because the hide above needs the old tier.
    PrevMinNumberBannerList = MinNumberBannerList;
}

void MonetizationManager::OnBannerLoadFail(int32_t comingIndex) {
    // Only the list changes; the chosen tier stays until the next load. With 1 and 3 listed, a
    // failure of 1 leaves 3, and a later load of 4 makes 3 the choice.
    std::erase(CurrentBannerPriorities, comingIndex);
}

void MonetizationManager::ShowBanner(bool BannerCheck) {
    // Too early (or no ads at all): the request is dropped, not remembered.
    if (Gdata->RemoveAds || !NetAAdsInitialized) return;
    // Kept so that BannerPriority can tell, when a better tier loads later, whether the screen
    // still wants a banner.
    CanShowBanner = BannerCheck;
    if (BannerCheck)
        ShowBanner(MinNumberBannerList);
    else
        JustHideBanner(MinNumberBannerList);
}

void MonetizationManager::HideBanner() {
    // Unlike ShowBanner with a false switch, this takes effect whether or not the network is
    // ready. The cleared flag keeps a tier that loads later from appearing.
    CanShowBanner = false;
    JustHideBanner(MinNumberBannerList);
}

// The argument's type alone separates this from the other overload: a bool is a screen's wish, an
// int32_t a tier number. MinNumberBannerList must stay an integer, or the calls that pass it would
// change their meaning.
void MonetizationManager::ShowBanner(int32_t comingPriorityIndex) {
    if (NetAMonetization* a = Tier(comingPriorityIndex)) a->ShowBanner();
}

void MonetizationManager::JustHideBanner(int32_t comingPriorityIndex) {
    // Leaves CanShowBanner alone, so a change of tier does not cancel the screen's wish.
    if (NetAMonetization* a = Tier(comingPriorityIndex)) a->HideBanner();
}

void MonetizationManager::BigBannerPriority(int32_t comingIndex) {
    // The same choice as in BannerPriority, but on a list of its own, so a tier may lead for one
    // size and not for the other.
    MinNumberBigBannerList = Record(CurrentBigBannerPriorities, comingIndex);
    if (MinNumberBigBannerList != PrevMinNumberBigBannerList) {
        JustHideBigBanner(PrevMinNumberBigBannerList);
        if (CanShowBigBanner) ShowBigBanner(MinNumberBigBannerList);
    }
    PrevMinNumberBigBannerList = MinNumberBigBannerList;
}

void MonetizationManager::OnBigBannerLoadFail(int32_t comingIndex) {
    std::erase(CurrentBigBannerPriorities, comingIndex);
}

void MonetizationManager::ShowBigBanner(bool BannerCheck) {
    if (Gdata->RemoveAds || !NetAAdsInitialized) return;
    // Independent of CanShowBanner: a screen may want both sizes at once, as the settings panel
    // can.
    CanShowBigBanner = BannerCheck;
    if (BannerCheck)
        ShowBigBanner(MinNumberBigBannerList);
    else
        JustHideBigBanner(MinNumberBigBannerList);
}

void MonetizationManager::HideBigBanner() {
    // Without this, the next better tier to load would bring the big banner back on a screen that
    // hid it.
    CanShowBigBanner = false;
    JustHideBigBanner(MinNumberBigBannerList);
}

void MonetizationManager::ShowBigBanner(int32_t comingPriorityIndex) {
    if (NetAMonetization* a = Tier(comingPriorityIndex)) a->ShowBigBanner();
}

void MonetizationManager::JustHideBigBanner(int32_t comingPriorityIndex) {
    if (NetAMonetization* a = Tier(comingPriorityIndex)) a->HideBigBanner();
}

}  // namespace dh::OrvankMonetization
