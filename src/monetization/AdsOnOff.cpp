// The remote ads switch.

#include "monetization/AdsOnOff.h"

#include "platform/engine.h"

namespace dh {

// Reads one boolean from the remote settings service into a static flag. Awake subscribes before
// it starts the fetch, so the completion notice cannot be missed; the notice is posted through the
// relay and ends in SetAds. OnDestroy detaches the relay before it unsubscribes.
DH_COMPONENT(AdsOnOff) {
    c.Field("adsOnOffString", &AdsOnOff::adsOnOffString);
    c.Field("UseThisPlugin", &AdsOnOff::UseThisPlugin);
}

AdsOnOff::~AdsOnOff() {
    if (relay_) relay_->Detach();
}

void AdsOnOff::Awake() {
    if (!UseThisPlugin) {
        adsOnOffBool = true;
        return;
    }
    RemoteSettingsService& remote = engine().ads().remote();
    relay_ = std::make_shared<Relay>(engine().ads().mainThread(), *this);
    // The callback holds its own shared pointer, so the relay outlives this component if a notice
    // comes late.
    auto relay = relay_;
    subscription_ = remote.SubscribeFetchCompleted([relay](const RemoteConfigResponse& response) {
        relay->Post("AdsOnOff.SetAds", [response](AdsOnOff& self) { self.SetAds(response); });
    });
    remote.FetchConfigs(RemoteSettingsService::UserAttributes{}, RemoteSettingsService::AppAttributes{});
}

void AdsOnOff::OnDestroy() {
    if (!relay_) return;
    relay_->Detach();
    if (subscription_) engine().ads().remote().UnsubscribeFetchCompleted(subscription_);
    subscription_ = 0;
}

void AdsOnOff::SetAds(const RemoteConfigResponse&) {
    adsOnOffBool = engine().ads().remote().GetBool(adsOnOffString, false);
}

}  // namespace dh
