// The stand-in remote settings service: a fetch answers after a latency with the configured app
// values (content/config/remote.json), or fails, or never answers.

#include "engine/sim/sim_core.h"

namespace dh::sim {

namespace {

// Fetched values live in the shared core, where a successful fetch puts them and GetBool reads
// them.
class SimRemote : public RemoteSettingsService {
public:
    explicit SimRemote(std::shared_ptr<Core> core) : core_(std::move(core)) {}

    int SubscribeFetchCompleted(FetchCompleted handler) override {
        std::lock_guard lock(core_->mutex);
        // The counter only goes up, so a token is not handed out again after its handler is
        // removed.
        const int token = core_->nextFetchToken++;
        core_->fetchListeners.emplace(token, std::move(handler));
        return token;
    }

    void UnsubscribeFetchCompleted(int token) override {
        std::lock_guard lock(core_->mutex);
        core_->fetchListeners.erase(token);
    }

    void FetchConfigs(const UserAttributes&, const AppAttributes&) override {
        RemoteSettingsConfig s;
        {
            std::lock_guard lock(core_->mutex);
            // The copy includes the app values, so the answer carries the settings as they were at
            // the time of the call.
            s = core_->settings.remote;
        }
        if (s.fetch == InitMode::Hold) return;
        std::weak_ptr<Core> weak = core_;
        core_->workerRemote.After(s.latency, [weak, s] {
            auto core = weak.lock();
            if (!core) return;
            RemoteConfigResponse response;
            std::vector<FetchCompleted> listeners;
            {
                std::lock_guard lock(core->mutex);
                if (s.fetch == InitMode::Ok) {
                    core->fetchedApp = s.app;
                    response = {RemoteConfigResponse::Origin::Remote, RemoteConfigResponse::Status::Success};
                } else {
                    // A failed fetch leaves fetchedApp alone, so GetBool goes on returning values
                    // from an earlier success.
                    response = {RemoteConfigResponse::Origin::Default, RemoteConfigResponse::Status::Failed};
                }
                // The handlers are copied so that they can run without the lock and may subscribe
                // or unsubscribe themselves. The list is taken when the answer arrives: a handler
                // added during the latency is called too, and one removed after this copy still
                // gets this response.
                for (const auto& [token, l] : core->fetchListeners) listeners.push_back(l);
            }
            for (const auto& l : listeners)
                if (l) l(response);
        });
    }

    bool GetBool(const std::string& key, bool defaultValue) const override {
        std::lock_guard lock(core_->mutex);
        auto it = core_->fetchedApp.find(key);
        // A value of another type, such as 1 or "true", counts as absent and gives the default.
        return it != core_->fetchedApp.end() && it->is_boolean() ? it->get<bool>() : defaultValue;
    }

private:
    std::shared_ptr<Core> core_;
};

}  // namespace

std::unique_ptr<RemoteSettingsService> MakeRemote(std::shared_ptr<Core> core) {
    return std::make_unique<SimRemote>(std::move(core));
}

}  // namespace dh::sim
