// Store page addresses, and the application services every run sets up.

#include "engine/store_links.h"

#include <filesystem>
#include <fstream>
#include <memory>
#include <stdexcept>


namespace dh {

namespace {

// Reads the store addresses from a JSON file, checks them and names them on the Application.
// CheckStoreLinks gathers all problems as text, LoadStoreLinks turns the first into an exception,
// and SetUpApplication turns that into a log line so the run goes on. SetUpApplication also
// registers the end-of-frame step that commits the preferences on quitting. The names below serve
// both the check and the naming, so the two cannot drift apart.
constexpr const char* kNames[] = {"rate", "moreGames"};
constexpr std::size_t kMaxAddress = 2048;

// Returns the end of a sentence beginning "the address", or empty for a good one. The order
// counts: the host search relies on the scheme having matched.
std::string AddressProblem(const std::string& address) {
    const std::string scheme = "https://";
    if (address.rfind(scheme, 0) != 0) return "must start with https://";
    if (address.size() > kMaxAddress) return "is longer than " + std::to_string(kMaxAddress) + " characters";
    const std::size_t hostEnd = address.find_first_of("/?#", scheme.size());
    if (hostEnd == scheme.size() || address.size() == scheme.size()) return "has no host";
    // Read as unsigned, so the bytes of non-ASCII text are 0x80 or more and are refused.
    for (unsigned char ch : address)
        if (ch <= 0x20 || ch >= 0x7f) return "may hold only printable characters without blanks";
    return {};
}

}  // namespace

std::vector<std::string> CheckStoreLinks(const Json& file) {
    std::vector<std::string> problems;
    if (!file.is_object()) {
        problems.push_back("expected an object with \"rate\" and \"moreGames\"");
        return problems;
    }
    // Unknown keys are listed before missing ones, so with both a misspelt and a missing name
    // LoadStoreLinks reports the misspelt one.
    for (auto it = file.begin(); it != file.end(); ++it) {
        bool known = false;
        for (const char* n : kNames) known = known || it.key() == n;
        if (!known) problems.push_back("/" + it.key() + ": unknown key");
    }
    for (const char* n : kNames) {
        const auto it = file.find(n);
        if (it == file.end()) {
            problems.push_back(std::string("/") + n + ": missing");
        } else if (!it->is_string()) {
            problems.push_back(std::string("/") + n + ": expected an address");
        } else if (const std::string p = AddressProblem(it->get<std::string>()); !p.empty()) {
            problems.push_back(std::string("/") + n + ": the address " + p);
        }
    }
    return problems;
}

void LoadStoreLinks(Application& app, const std::string& path) {
    std::ifstream in(path);
    if (!in) throw std::runtime_error(path + ": cannot be read");
    Json file;
    try {
        file = Json::parse(in);
    } catch (const Json::exception& e) {
        throw std::runtime_error(path + ": " + e.what());
    }
    const auto problems = CheckStoreLinks(file);
    if (!problems.empty()) throw std::runtime_error(path + ": " + problems.front());
    // Reached only when both addresses have passed, so a bad second one never leaves the first
    // already named.
    for (const char* n : kNames) app.SetNamedURL(n, file.at(n).get<std::string>());
}

void SetUpApplication(Engine& engine) {
    // Log lines name the file relative to the content folder, so a run logs the same everywhere.
    const std::string relative = "config/store.json";
    const std::string path = engine.contentDir() + "/" + relative;
    // Content without the file (a test's own folder) simply has no store pages; a press on one is
    // refused with its own line.
    if (std::filesystem::exists(path)) {
        try {
            LoadStoreLinks(engine.app(), path);
        } catch (const std::runtime_error& e) {
            std::string reason = e.what();
            // The exception starts with the full path and the log line with the relative one, so
            // the former is cut off. A missing name then reads "error: config/store.json: /rate:
            // missing; the store pages stay closed".
            if (reason.rfind(path + ": ", 0) == 0) reason.erase(0, path.size() + 2);
            engine.log().Write("error: " + relative + ": " + reason + "; the store pages stay closed");
        }
    }
    // Shared, so the flag outlives this function and stays one flag even if the callback is
    // copied. It limits this commit to the first frame end that sees the quit request. The
    // callback holds engine by reference.
    auto committed = std::make_shared<bool>(false);
    engine.OnEndOfFrame([&engine, committed] {
        if (*committed || !engine.app().quitRequested()) return;
        *committed = true;
        engine.prefs().Commit();
    });
}

}  // namespace dh
