#pragma once
// Fetches an ads on/off value from the remote settings service at creation. Nothing in the game
// reads it yet: it is fetched and kept for the run.

#include <memory>
#include <string>

#include "platform/ads.h"
#include "platform/core.h"
#include "platform/reflect.h"

namespace dh {

class AdsOnOff : public Component {
public:
    // False until a fetch completes (true at once when the service is not used); keeps its last
    // value for the run.
    static inline bool adsOnOffBool = false;
    std::string adsOnOffString;  // the key of the remote value
    bool UseThisPlugin = false;

    // What a fetch sends: no attributes of either kind.
    struct userAttributes {};
    struct appAttributes {};

    ~AdsOnOff() override;
    // First phase: without the service the value is true at once; with it, a fetch starts.
    void Awake() override;
    void OnDestroy() override;
    // The fetch-completed notice (main thread): the response itself is not examined.
    void SetAds(const RemoteConfigResponse& response);

private:
    using Relay = MainThreadRelay<AdsOnOff>;
    std::shared_ptr<Relay> relay_;
    int subscription_ = 0;
};

}  // namespace dh
