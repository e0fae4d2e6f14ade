// The script driver's `expect anim PATH PARAM VALUE`: a parameter of the object's animator.

#include "app/commands/commands.h"
#include "app/script_ext.h"
#include "platform/animator.h"
#include "platform/core.h"

namespace dh {
namespace {

// Looks up the object and the parameter name, then compares the animator's value through
// ctx.Matches. A missing Animator or an unknown parameter gives a check that does not hold,
// whatever value the script expects, with the reason in the actual text.
script::Check ExpectAnim(script::Context& ctx, const script::Command& cmd) {
    GameObject& object = ctx.Object(cmd.args.at(0));
    const std::string param = ctx.Text(cmd.args.at(1));
    // Starts as the word from the script, so that the two early returns below can already say what
    // was expected.
    std::string shown = cmd.args.at(2).text;
    const std::string what = "animator parameter \"" + param + "\" of " + object.Path();
    const auto* anim = object.GetComponent<Animator>();
    if (!anim) return {false, what + " = " + shown, "no Animator on " + object.Path()};
    const std::optional<bool> value = anim->Parameter(param);
    if (!value) return {false, what + " = " + shown, "no such parameter"};
    const bool holds = ctx.Matches(Json(*value), cmd.args.at(2), shown);
    return {holds, what + " = " + shown, *value ? "true" : "false"};
}

}  // namespace

void commands::RegisterAnimatorCommands() { script::RegisterExpectation("anim", &ExpectAnim); }

}  // namespace dh
