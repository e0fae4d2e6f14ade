// The first-network adapter.

#include "monetization/NetAMonetization.h"

#include "monetization/MainGameManager.h"
#include "monetization/MonetizationManager.h"

namespace dh {

// Drives one ad unit set on the first network through load, show, and reload. Each load builds a
// network object, hooks its notices through ToMain so they land on the main thread, and then sends
// the request; the handlers turn those notices into flags, fresh loads, or calls to
// MonetizationManager and MainGameManager. Interstitials and rewarded videos share a pattern of
// one ad object plus one ready flag, banners keep a single view that is shown and hidden, and the
// app-open ad is judged by its age. A position or orientation must be assigned before the load
// that uses it.
DH_PLAIN(NetAMonetization) {
    // The relay, the network pointer and the ad objects are not in this table, so an adapter
    // filled from it alone still cannot load anything.
    c.Field("InterstitialAdID", &NetAMonetization::InterstitialAdID);
    c.Field("RewardedAdID", &NetAMonetization::RewardedAdID);
    c.Field("BannerAdId", &NetAMonetization::BannerAdId);
    c.Field("BigBannerAdId", &NetAMonetization::BigBannerAdId);
    c.Field("AppOpenAdId", &NetAMonetization::AppOpenAdId);
    c.Field("InterstitialLoaded", &NetAMonetization::InterstitialLoaded);
    c.Field("RewardedLoaded", &NetAMonetization::RewardedLoaded);
    c.Field("AppOpenShowingAd", &NetAMonetization::AppOpenShowingAd);
    c.Field("AppOpenLoadTime", &NetAMonetization::AppOpenLoadTime);
    c.Field("BannerWidth", &NetAMonetization::BannerWidth);
    c.Field("BannerHeight", &NetAMonetization::BannerHeight);
    c.Field("BannerPositionIndex", &NetAMonetization::BannerPositionIndex);
    c.Field("MyNumber", &NetAMonetization::MyNumber);
    c.Field("BigBannerWidth", &NetAMonetization::BigBannerWidth);
    c.Field("BigBannerHeight", &NetAMonetization::BigBannerHeight);
    c.Field("BigBannerPositionIndex", &NetAMonetization::BigBannerPositionIndex);
    c.Field("BannerAdPositions", &NetAMonetization::BannerAdPositions);
    c.Field("BigBannerAdPositions", &NetAMonetization::BigBannerAdPositions);
    c.Field("AppOpenOrientation", &NetAMonetization::AppOpenOrientation);
}

namespace {

using OrvankMonetization::MonetizationManager;

constexpr double kAppOpenLifeHours = 4.0;

// Banner position codes 0 to 5 in the network's named positions.
constexpr AdPosition kBannerPositions[] = {AdPosition::TopLeft,  AdPosition::Top,
                                           AdPosition::TopRight, AdPosition::BottomLeft,
                                           AdPosition::Bottom,   AdPosition::BottomRight};
// Big-banner position codes 0 to 3.
constexpr AdPosition kBigBannerPositions[] = {AdPosition::TopLeft, AdPosition::TopRight,
                                              AdPosition::BottomLeft, AdPosition::BottomRight};

}  // namespace

NetAMonetization::NetAMonetization() = default;

// The banner sizes and MyNumber stay 0 here. As 0 is also a real tier number, MyNumber cannot tell
// this adapter from a tier.
NetAMonetization::NetAMonetization(AdServices& ads, std::string AppOpenId)
    : relay_(std::make_shared<Relay>(ads.mainThread(), *this)),
      ads_(&ads),
      AppOpenAdId(std::move(AppOpenId)) {}

NetAMonetization::NetAMonetization(AdServices& ads, std::string IntId, std::string RewId, std::string BanId,
                                   std::string BigBanId, int32_t BanW, int32_t BanH, int32_t BigBanW,
                                   int32_t BigBanH, int32_t Number)
    : relay_(std::make_shared<Relay>(ads.mainThread(), *this)),
      ads_(&ads),
      InterstitialAdID(std::move(IntId)),
      RewardedAdID(std::move(RewId)),
      BannerAdId(std::move(BanId)),
      BigBannerAdId(std::move(BigBanId)),
      BannerWidth(BanW),
      BannerHeight(BanH),
      MyNumber(Number),
      BigBannerWidth(BigBanW),
      BigBannerHeight(BigBanH) {}

NetAMonetization::~NetAMonetization() {
    // Listeners hold their own shared copy of the relay, so it can outlive the adapter; detaching
    // parts it from this object before the members go. A default-built adapter has no relay.
    if (relay_) relay_->Detach();
}

std::function<void()> NetAMonetization::ToMain(const char* name, void (NetAMonetization::*handler)()) const {
    // Captures the relay and not `this`: the handler gets its adapter from the relay when it runs.
    // `name` is kept as a bare pointer, so callers must pass a string that lives as long as the
    // listener, such as a literal.
    return [relay = relay_, name, handler] {
        relay->Post(std::string("NetAMonetization.") + name,
                    [handler](NetAMonetization& a) { (a.*handler)(); });
    };
}

bool NetAMonetization::ScreenCovered() const {
    return ads_ && ads_->overlay().showing;
}

// ---- interstitial -------------------------------------------------------------------------------

void NetAMonetization::LoadInterstitial() {
    if (!ads_) return;
    // A new object every time: the previous one is simply replaced, and its late notices still
    // reach the one flag.
    interstitialAd = ads_->netA().CreateInterstitial(InterstitialAdID);
    // Listeners go on before LoadAd so that no notice of this load can come ahead of them.
    interstitialAd->OnAdLoaded(ToMain("HandleOnIntAdLoaded", &NetAMonetization::HandleOnIntAdLoaded));
    auto failed = ToMain("HandleOnIntAdFailedToLoad", &NetAMonetization::HandleOnIntAdFailedToLoad);
    interstitialAd->OnAdFailedToLoad([failed](const AdError&) { failed(); });
    interstitialAd->OnAdClosed(ToMain("HandleOnIntAdClosed", &NetAMonetization::HandleOnIntAdClosed));
    interstitialAd->LoadAd(AdRequest{});
}

// Asking has a cost: while the flag is down, each call builds a new ad object and sends a request.
// The answer is still false, because the loaded notice can raise the flag only later, through the
// relay.
bool NetAMonetization::IsInterstitialLoaded() {
    if (InterstitialLoaded) return true;
    LoadInterstitial();
    return false;
}

void NetAMonetization::ShowInterstitial() {
    if (!interstitialAd) return;
    // The network refuses a show while another full-screen ad is up; the loaded ad then stays
    // loaded for the next waterfall.
    const bool covered = ScreenCovered();
    // The cover was read before this call because afterwards the overlay could be this very ad,
    // and the flag would then stay up for a used ad.
    interstitialAd->Show();
    if (covered) return;
    // The flag stood for the ad just shown: once it is on screen nothing is ready any more, so the
    // next waterfall starts a fresh load here and moves on instead of showing nothing.
    InterstitialLoaded = false;
}

void NetAMonetization::HandleOnIntAdLoaded() {
    InterstitialLoaded = true;
}
void NetAMonetization::HandleOnIntAdFailedToLoad() {
    // No retry from here; the next IsInterstitialLoaded call finds the flag down and starts one.
    InterstitialLoaded = false;
}
// Runs on the main thread at the frame after the close: the relay was the hand-off.
void NetAMonetization::HandleOnIntAdClosed() {
    // Prepares the next ad as soon as this one is gone. The flag was already lowered at the show
    // and rises again with the new loaded notice.
    LoadInterstitial();
}

// ---- rewarded -----------------------------------------------------------------------------------

void NetAMonetization::LoadRewarded() {
    if (!ads_) return;
    rewardedAd = ads_->netA().CreateRewarded(RewardedAdID);
    rewardedAd->OnAdLoaded(ToMain("HandleRewardedAdLoaded", &NetAMonetization::HandleRewardedAdLoaded));
    auto failed = ToMain("HandleRewardedAdFailedToLoad", &NetAMonetization::HandleRewardedAdFailedToLoad);
    rewardedAd->OnAdFailedToLoad([failed](const AdError&) { failed(); });
    auto reward = ToMain("HandleUserEarnedReward", &NetAMonetization::HandleUserEarnedReward);
    // The reward has its own notice, apart from the close, so closing a video only starts the next
    // load and grants nothing by itself.
    rewardedAd->OnUserEarnedReward([reward](const AdReward&) { reward(); });
    rewardedAd->OnAdClosed(ToMain("HandleRewardedAdClosed", &NetAMonetization::HandleRewardedAdClosed));
    rewardedAd->LoadAd(AdRequest{});
}

bool NetAMonetization::IsRewardedLoaded() {
    if (RewardedLoaded) return true;
    LoadRewarded();
    return false;
}

void NetAMonetization::ShowRewarded() {
    if (!rewardedAd) return;
    const bool covered = ScreenCovered();
    rewardedAd->Show();
    if (!covered) RewardedLoaded = false;  // as for interstitials: the shown video is used up
}

void NetAMonetization::HandleRewardedAdLoaded() {
    RewardedLoaded = true;
}
void NetAMonetization::HandleRewardedAdFailedToLoad() {
    RewardedLoaded = false;
}
void NetAMonetization::HandleRewardedAdClosed() {
    LoadRewarded();
}
// The reward's type and amount are not looked at.
void NetAMonetization::HandleUserEarnedReward() {
    MainGameManager::instance->OnWatchVideoReward();
}

// ---- banner and big banner ------------------------------------------------------------------------

std::shared_ptr<NetABannerView> NetAMonetization::CreateView(const std::string& unit, int32_t w, int32_t h,
                                                             AdPosition at, Notice loaded,
                                                             Notice failed) const {
    // Uses the network without a check, so callers must have tested `ads_` first, as LoadBanner
    // and LoadBigBanner do.
    auto view = ads_->netA().CreateBannerView(unit, AdSize{w, h}, at);
    view->OnAdLoaded(ToMain(loaded.name, loaded.handler));
    auto onFailed = ToMain(failed.name, failed.handler);
    view->OnAdFailedToLoad([onFailed](const AdError&) { onFailed(); });
    view->LoadAd(AdRequest{});
    // Keeps the view out of sight while it loads; it appears only on a later ShowBanner or
    // ShowBigBanner.
    view->Hide();
    return view;
}

void NetAMonetization::AssignBannerPosition(int32_t PositionIndex) {
    BannerPositionIndex = PositionIndex;
    // The range test guards the table lookup. Code 3 picks BottomLeft; code 9 is stored in
    // BannerPositionIndex but leaves the position as it was, Bottom at first.
    if (PositionIndex >= 0 && PositionIndex <= 5) BannerAdPositions = kBannerPositions[PositionIndex];
    LoadBanner();
}

void NetAMonetization::LoadBanner() {
    // One view per tier for the run: later positions are only remembered.
    if (bannerAd || !ads_) return;
    bannerAd = CreateView(BannerAdId, BannerWidth, BannerHeight, BannerAdPositions,
                          {"HandleOnBannerAdLoaded", &NetAMonetization::HandleOnBannerAdLoaded},
                          {"HandleOnBannerAdFailedToLoad", &NetAMonetization::HandleOnBannerAdFailedToLoad});
}

void NetAMonetization::ShowBanner() {
    if (bannerAd) bannerAd->Show();
}

void NetAMonetization::HideBanner() {
    if (bannerAd) bannerAd->Hide();
}

void NetAMonetization::AssignBigBannerPosition(int32_t PositionIndex) {
    BigBannerPositionIndex = PositionIndex;
    // These codes differ from the banner's: 2 means BottomLeft here but TopRight there.
    if (PositionIndex >= 0 && PositionIndex <= 3) BigBannerAdPositions = kBigBannerPositions[PositionIndex];
    LoadBigBanner();
}

void NetAMonetization::LoadBigBanner() {
    // The test is for a view, not a loaded one, so a view whose load failed also stops a second
    // request.
    if (bigbannerAd || !ads_) return;
    bigbannerAd =
        CreateView(BigBannerAdId, BigBannerWidth, BigBannerHeight, BigBannerAdPositions,
                   {"HandleOnBigBannerAdLoaded", &NetAMonetization::HandleOnBigBannerAdLoaded},
                   {"HandleOnBigBannerAdFailedToLoad", &NetAMonetization::HandleOnBigBannerAdFailedToLoad});
}

void NetAMonetization::ShowBigBanner() {
    if (bigbannerAd) bigbannerAd->Show();
}

void NetAMonetization::HideBigBanner() {
    if (bigbannerAd) bigbannerAd->Hide();
}

void NetAMonetization::HandleOnBannerAdLoaded() {
    // MyNumber tells the manager which tier has loaded; the view stays hidden until the manager
    // asks for it.
    MonetizationManager::instance->BannerPriority(MyNumber);
}
void NetAMonetization::HandleOnBannerAdFailedToLoad() {
    MonetizationManager::instance->OnBannerLoadFail(MyNumber);
}
void NetAMonetization::HandleOnBigBannerAdLoaded() {
    MonetizationManager::instance->BigBannerPriority(MyNumber);
}
void NetAMonetization::HandleOnBigBannerAdFailedToLoad() {
    MonetizationManager::instance->OnBigBannerLoadFail(MyNumber);
}

// ---- app-open -----------------------------------------------------------------------------------

void NetAMonetization::AssignAppOpenOrientation(ScreenOrientation Orientation) {
    // Read only when LoadAppOpen sends its request, so an ad already held keeps the orientation it
    // was loaded with.
    AppOpenOrientation = Orientation;
}

bool NetAMonetization::IsAppOpenAvailable() const {
    if (!appopenAd || !ads_) return false;
    // Both times are in seconds. Loaded at 1000 and asked at 15399, the ad is just under 4 hours
    // old and usable; at 15400 the result is exactly 4.0 and it is not.
    const double hours = (ads_->utc().Now() - AppOpenLoadTime) / 3600.0;
    return hours < kAppOpenLifeHours;  // an ad exactly 4 hours old is past its time
}

void NetAMonetization::LoadAppOpen() {
    // A fresh ad blocks a new request, while an expired one lets it through and stays held until
    // its replacement arrives.
    if (!ads_ || IsAppOpenAvailable()) return;
    auto relay = relay_;
    ads_->netA().LoadAppOpen(AppOpenAdId, AppOpenOrientation, AdRequest{},
                             [relay](std::shared_ptr<NetAAppOpenAd> ad, std::optional<AdError> error) {
                                 // The lambda copies the shared pointer, which keeps the ad alive
                                 // until the main thread takes it over.
                                 relay->Post(
                                     "NetAMonetization.LoadAppOpen",
                                     [ad, error](NetAMonetization& a) { a.AppOpenLoadCompleted(ad, error); });
                             });
}

void NetAMonetization::AppOpenLoadCompleted(std::shared_ptr<NetAAppOpenAd> ad, std::optional<AdError> error) {
    // A failed load changes nothing and asks for nothing: whatever was held stays.
    if (error || !ad) return;
    appopenAd = std::move(ad);
    // Age counts from the moment the main thread accepts the ad, not from the request.
    AppOpenLoadTime = ads_->utc().Now();
}

void NetAMonetization::ShowAppOpen() {
    if (!IsAppOpenAvailable() || AppOpenShowingAd) return;
    appopenAd->OnAdDidDismissFullScreenContent(ToMain(
        "HandleAdDidDismissFullScreenContent", &NetAMonetization::HandleAdDidDismissFullScreenContent));
    auto failed = ToMain("HandleAdFailedToPresentFullScreenContent",
                         &NetAMonetization::HandleAdFailedToPresentFullScreenContent);
    appopenAd->OnAdFailedToPresentFullScreenContent([failed](const AdError&) { failed(); });
    appopenAd->OnAdDidPresentFullScreenContent(ToMain(
        "HandleAdDidPresentFullScreenContent", &NetAMonetization::HandleAdDidPresentFullScreenContent));
    appopenAd->Show();
}

void NetAMonetization::HandleAdDidPresentFullScreenContent() {
    AppOpenShowingAd = true;
}

void NetAMonetization::HandleAdDidDismissFullScreenContent() {
    // Must come before LoadAppOpen: a dismissed ad still under 4 hours old would count as
    // available, and the load would return without a request.
    appopenAd.reset();
    AppOpenShowingAd = false;
    LoadAppOpen();
}

void NetAMonetization::HandleAdFailedToPresentFullScreenContent() {
    // Dropped first for the same reason as on dismissal. The showing flag is left alone, since
    // only the present notice raises it.
    appopenAd.reset();
    LoadAppOpen();
}

}  // namespace dh
