// The script driver's `expect prompt "TEXT"` and `expect prompt none`: what the interaction
// prompts on show say.

#include <string>
#include <vector>

#include "app/commands/commands.h"
#include "app/script_ext.h"
#include "interaction/InteractionObjects.h"
#include "platform/engine.h"

namespace dh {
namespace {

// Takes the pickup prompt first, then the door's. An unset reference or an object inactive in the
// hierarchy is passed over, so the result holds none, one or two texts.
std::vector<std::string> PromptsOnShow(const InteractionObjects& scanner) {
    std::vector<std::string> shown;
    for (const Ref<GameObject>* prompt : {&scanner.PickupButton, &scanner.HandDoor}) {
        const GameObject* p = prompt->TryGet();
        if (!p || !p->activeInHierarchy()) continue;
        const std::string label = InteractionObjects::PromptLabel(*p);
        // A prompt without a label is still on show: its object name stands in, so that `expect
        // prompt none` does not hold.
        shown.push_back(label.empty() ? p->name() : label);
    }
    return shown;
}

std::string Describe(const std::vector<std::string>& shown) {
    if (shown.empty()) return "no prompt";
    std::string out = shown.size() == 1 ? "prompt " : "prompts ";
    for (std::size_t i = 0; i < shown.size(); ++i) out += (i ? " and \"" : "\"") + shown[i] + "\"";
    return out;
}

script::Check ExpectPrompt(script::Context& ctx, const script::Command& cmd) {
    const script::Word& word = cmd.args.at(0);
    // Only the bare word asks for no prompt; a quoted "none" is compared as a prompt's text.
    const bool none = !word.quoted && word.text == "none";
    const std::string text = none ? std::string() : ctx.Text(word);
    const std::string expected = none ? "no prompt" : "prompt \"" + text + "\"";
    const InteractionObjects* scanner = InteractionObjects::instance.TryGet();
    if (!scanner) scanner = ctx.engine().FindComponent<InteractionObjects>();
    // With no scanner nothing can be on show, so `none` holds and a text does not.
    if (!scanner) return {none, expected, "no interaction scanner in the scene"};
    const std::vector<std::string> shown = PromptsOnShow(*scanner);
    bool holds = none ? shown.empty() : false;
    // One exact match is enough when two prompts are on show.
    for (const std::string& s : shown) holds = holds || s == text;
    return {holds, expected, Describe(shown)};
}

}  // namespace

void commands::RegisterPromptCommands() { script::RegisterExpectation("prompt", &ExpectPrompt); }

}  // namespace dh
