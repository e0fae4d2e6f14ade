// The ad stand-ins in a run: the run set-up (--seed, --ads, --ads-set, --asset and the presets of
// content/config) and the script driver's ad commands and expectations.

#include <cstdlib>
#include <string>

#include "app/app_hooks.h"
#include "app/options.h"
#include "app/commands/commands.h"
#include "app/script_ext.h"
#include "platform/ads.h"
#include "platform/assets.h"
#include "platform/engine.h"

namespace dh {

namespace {

using script::Check;
using script::Command;
using script::Context;
using script::Failure;

// A player's run in the window: its networks answer in wall-clock time. Scripted runs (in the
// window too) and autoplay keep frame time, so their logs replay byte for byte.
bool PlayersWindowRun(const Options& o) { return o.playersWindow && !o.script && !o.benchFrames; }

void SetUpAds(Engine& e, const Options& o) {
    AdServices& ads = e.ads();
    ads.SetSeed(o.seed);
    if (o.adsFile) ads.LoadSettingsFile(*o.adsFile);
    for (const AdsSetOption& s : o.adsSets)
        ads.Set(s.unit, s.key, s.value.is_string() ? s.value.get<std::string>() : s.value.dump());
    if (PlayersWindowRun(o)) ads.SetRealTime(true);

    AssetStore& assets = e.assets();
    for (const AssetOption& a : o.assets) assets.AddOverride(a.asset, a.field, a.value);
    assets.CheckConfig();
    // The runner added the --field overrides before the presets; again after them, so a --field
    // still wins over content/config.
    for (const FieldOption& f : o.fields) e.AddFieldOverride(f.cls, f.field, f.value);
}


AdServices& Ads(Context& ctx) {
    return ctx.engine().ads();
}

std::string Arg(const Command& c, std::size_t i) {
    return i < c.args.size() ? c.args[i].text : std::string();
}

void AdsSet(Context& ctx, const Command& c) {
    const std::string unit = ctx.Text(c.args.at(0));
    const std::string key = ctx.Text(c.args.at(1));
    const Json value = ctx.Value(c.args.at(2));
    try {
        Ads(ctx).Set(unit, key, value.is_string() ? value.get<std::string>() : value.dump());
    } catch (const AdSettingsError& e) {
        throw Failure("a setting the stand-ins take", e.what());
    }
}

void AdClose(Context& ctx, const Command&) {
    AdServices& ads = Ads(ctx);
    if (!ads.overlay().showing) throw Failure("a full-screen ad on show to close", "none on show");
    ads.CloseOverlay();
}

void ClockAdvance(Context& ctx, const Command& c) {
    Ads(ctx).AdvanceClock(ctx.Number(c.args.at(0)) * 3600.0);
}

void Focus(Context& ctx, const Command& c) {
    // The driver has set engine().app().focused already; the networks send their notice.
    Ads(ctx).OnFocusChanged(c.name == "focus gained");
}

Check ExpectAds(Context& ctx, const Command& c) {
    const std::string unit = ctx.Text(c.args.at(0));
    const std::string counter = Arg(c, 1);
    AdUnitFigures f;
    try {
        f = Ads(ctx).Figures(unit);
    } catch (const AdSettingsError& e) {
        return {false, "ad unit " + unit, e.what()};
    }
    int64_t actual = 0;
    if (counter == "requests")
        actual = f.requests;
    else if (counter == "fills")
        actual = f.fills;
    else if (counter == "failures")
        actual = f.failures;
    else if (counter == "impressions")
        actual = f.impressions;
    else
        return {false, "a counter (requests, fills, failures, impressions)", counter};
    std::string shown;
    const bool holds = ctx.Matches(Json(actual), c.args.at(2), shown);
    return {holds, unit + " " + counter + " " + shown, std::to_string(actual)};
}

std::string Showing(const AdOverlay& o) {
    return o.showing ? o.kind + " ad (" + o.unit + ")" : "no ad showing";
}

Check ExpectAdShowing(Context& ctx, const Command& c) {
    const AdOverlay& o = Ads(ctx).overlay();
    const std::string kind = ctx.Text(c.args.at(0));
    return {o.showing && o.kind == kind, kind + " ad showing", Showing(o)};
}

Check ExpectNoAdShowing(Context& ctx, const Command&) {
    const AdOverlay& o = Ads(ctx).overlay();
    return {!o.showing, "no ad showing", Showing(o)};
}

}  // namespace

void commands::RegisterAdCommands() {
    RegisterRunSetup(&SetUpAds);
    script::RegisterScriptCommand("ads set", &AdsSet);
    script::RegisterScriptCommand("ad close", &AdClose);
    script::RegisterScriptCommand("clock advance", &ClockAdvance);
    script::RegisterScriptCommand("focus lost", &Focus);
    script::RegisterScriptCommand("focus gained", &Focus);
    script::RegisterExpectation("ads", &ExpectAds);
    script::RegisterExpectation("ad showing", &ExpectAdShowing);
    script::RegisterExpectation("no ad showing", &ExpectNoAdShowing);
}

}  // namespace dh
