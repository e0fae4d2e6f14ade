// The interaction scanner: what its ray finds, the reach, the prompts, the two key modes, every
// family of rows, the villain retuning and the timed sequences, in scaled time.

#include <string>
#include <vector>

#include "interaction_world.h"

namespace dh {
namespace {

using test::FieldOf;
using test::ScannerWorld;

// Reads the object's own active flag and dereferences without a null check, so pass only objects
// that exist.
bool On(GameObject* o) {
    return o->activeSelf();
}

// ---- the ray, the reach and the prompts ---------------------------------------------------------

TEST(InteractionScan, TheNearerOfTwoObjectsInLineIsTakenOnceAndThenWhatStandsBehindIt) {
    ScannerWorld s(7);
    s.Begin();
    // The window's row comes first in the dispatch order; the drill stands in front of it.
    GameObject& window = s.Ahead("Window", 2.0f);
    // The window row sets this parameter on the animator of the object that was looked at, and the
    // check further down reads it back from there.
    test::AddAnimator(window, {"WindowOpen"});
    s.Ahead("Drill", 1.0f);
    // The key goes down once and stays down. The drill at 1 m is taken first, and only when it is
    // gone can the ray reach the window at 2 m, which then opens without a new press.
    for (int i = 0; i < 4; ++i) s.Frame(true);
    EXPECT_EQ(s.w().CountLogged("DrillPicked"), 1);
    EXPECT_EQ(s.engine().FindPath("Drill"), nullptr);
    // The pick-up froze the game; the scanner went on and opened the window behind the drill.
    EXPECT_EQ(s.engine().time().timeScale, 0.0);
    EXPECT_TRUE(window.GetComponent<Animator>()->GetBool("WindowOpen"));
    EXPECT_TRUE(s.w().Logged("WindowDetected"));
    // Each in-reach row shows only its own prompt: both are up now.
    EXPECT_TRUE(On(s.pickup));
    EXPECT_TRUE(On(s.hand));
    EXPECT_EQ(s.label(s.pickup), "Pick up drill");
    EXPECT_EQ(s.label(s.hand), "Open window");
}

TEST(InteractionScan, ReachIsMeasuredFromTheRigToTheOriginOfWhatIsHit) {
    struct Case {
        const char* name;
        float origin;   // metres ahead of the rig
        float surface;  // metres ahead of the rig where the ray meets the collider
        bool inReach;
    };
    // The first three cases move origin and surface together. The last two pull them apart, so a
    // scanner that measured to the hit point would get both of them wrong.
    const std::vector<Case> cases = {
        {"well inside", 1.0f, 1.0f, true},
        {"exactly at the reach", test::kReach, test::kReach, true},
        {"just beyond", test::kReach + 0.01f, test::kReach + 0.01f, false},
        {"surface near, origin far", 6.0f, 0.8f, false},
        {"surface far, origin near", 0.6f, 4.0f, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScannerWorld s(3);
        s.Begin();
        GameObject& map = s.Ahead("Map", c.origin);
        // The collider's centre is relative to the object, so the difference shifts only the
        // surface. With the origin at 6 m and the surface at 0.8 m the offset is -5.2: the ray
        // hits close by, yet the row must count as out of reach.
        map.GetComponent<BoxCollider>()->center = {0, test::kEyeHeight, c.surface - c.origin};
        s.Frame(false);
        EXPECT_TRUE(s.w().Logged("Map Detecccccc"));  // on every match
        // This line is logged only in reach, while the one before it is expected in every case. A
        // failure therefore tells a ray that missed from a distance judged wrongly.
        EXPECT_EQ(s.w().Logged("MapDetected"), c.inReach);
        EXPECT_EQ(On(s.pickup), c.inReach);
        EXPECT_FALSE(On(s.hand));
    }
}

TEST(InteractionScan, PromptsComeOnInReachStayOverEmptySkyAndGoOverAnythingElse) {
    ScannerWorld s(3);
    s.Begin();
    GameObject& map = s.Ahead("Map", 1.5f);
    GameObject& wall = s.Ahead("Untagged", 2.0f, "Wall");
    wall.SetActive(false);
    GameObject& far = s.Ahead("Map", 4.0f, "FarMap");
    far.SetActive(false);
    // No horn stands in this scene, so its sounding state is set by hand to give the scan
    // something to silence.
    s.io->Level12isHorn = true;
    s.io->HornMusic->SetActive(true);

    struct Step {
        const char* name;
        GameObject* show;  // the one object switched on in front (null: empty sky)
        bool pickup, horn;
    };
    const std::vector<Step> steps = {
        {"an item in reach", &map, true, true},
        {"empty sky keeps what was shown", nullptr, true, true},
        {"an untagged wall hides both and silences the horn", &wall, false, false},
        {"the item again", &map, true, false},
        {"an item beyond reach", &far, false, false},
    };
    // The steps share one world and must run in this order. Empty sky expects both to be on only
    // because the step before left them on, and the horn stays off at the fourth step because
    // nothing starts it again.
    for (const Step& st : steps) {
        SCOPED_TRACE(st.name);
        // Just one object is active at a time, since the nearest would otherwise block the rest. A
        // null show matches none of the three, which gives the empty sky.
        for (GameObject* o : {&map, &wall, &far}) o->SetActive(o == st.show);
        s.Frame(false);
        EXPECT_EQ(On(s.pickup), st.pickup);
        EXPECT_FALSE(On(s.hand));
        EXPECT_EQ(s.io->HornMusic->activeSelf(), st.horn);
        EXPECT_EQ(s.io->Level12isHorn, st.horn);
    }
    // The water button belongs to the story zone: to the scanner it is no match.
    s.Ahead("WaterButton", 1.0f);
    // The last step left the prompt off, so it is switched on by hand. Without this the check
    // below would pass even if the scanner did nothing.
    s.pickup->SetActive(true);
    s.Frame(false);
    EXPECT_FALSE(On(s.pickup));
}

TEST(InteractionScan, HeldRowsActEveryFrameAndWentDownRowsOncePerPress) {
    struct Case {
        const char* tag;
        const char* param;
        const char* line;
        int heldFrames;
        int lines;  // after holding the key for heldFrames
        bool paramAfter;
    };
    const std::vector<Case> cases = {
        {"Door", "DoorOpen", "DoorOpenning", 5, 5, true},
        {"FridgeUpperDoor", "FridgeUpperDoorOpen", "FridgeDoorOpenning", 5, 1, true},
        {"FridgeLowerDoor", "FridgeLowerDoorOpen", "FridgeDoorOpenning", 5, 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tag);
        ScannerWorld s(2);
        s.Begin();
        GameObject& door = s.Ahead(c.tag, 1.2f);
        test::AddAnimator(door, {c.param});
        // A frame with the key up comes first, so that the loop below starts with a fresh press
        // and the rows that act once per press have an edge to see.
        s.Frame(false);
        for (int i = 0; i < c.heldFrames; ++i) s.Frame(true);
        EXPECT_EQ(s.w().CountLogged(c.line), c.lines);
        EXPECT_EQ(door.GetComponent<Animator>()->GetBool(c.param), c.paramAfter);
        EXPECT_TRUE(On(s.hand));
    }
}

// ---- the pick-ups -------------------------------------------------------------------------------

TEST(InteractionRows, PickUpsTakeTheItemOnceOpenTheirWayAndShowTheDialogue) {
    struct Case {
        const char* tag;
        int level;
        const char* picked;
        const char* label;
        const char* hint;     // advanced from stage 0 to 1, or null
        const char* barrier;  // switched off, or null
        const char* light;    // switched on, or null
        bool level1Boundary;  // Level1Boundary switched off too
        bool dialogue;
    };
    const std::vector<Case> cases = {
        {"key", 6, "KeyPicked", "Pick up key", "FootSteps_Level6", nullptr, nullptr, false, false},
        {"key1", 3, "KeyPicked", "Pick up key", "FootSteps_Level3", "Level4Boundary", "Level4Light", false,
         true},
        {"IceCream", 2, "IceCreamPicked", "Pick up ice cream", "FootSteps_Level2", nullptr, "Level2Light",
         false, true},
        {"IceCream1", 15, "IceCreamPicked", "Pick up ice cream", nullptr, nullptr, "Level15Light", false,
         true},
        {"Map", 3, "MapPicked", "Pick up map", nullptr, nullptr, "Level3Light", false, true},
        {"Cutter", 9, "CutterPicked", "Pick up cutter", "FootSteps_Level9", "BoundaryLevel10", nullptr, true,
         true},
        {"Drill", 7, "DrillPicked", "Pick up drill", "FootSteps_Level7", "BoundaryLevel8", nullptr, true,
         true},
        {"Rod", 10, "RodPicked", "Pick up rod", "FootSteps_Level10", "BoundaryLevel11", nullptr, true, true},
        {"SmokeGrenade", 11, "smokePicked", "Pick up smoke grenade", nullptr, "BoundaryLevel12", nullptr,
         true, true},
        {"rod1", 14, "Rod1Picked", "Pick up rod", nullptr, "BoundaryLevel13", nullptr, true, true},
        {"paint", 13, "paintPicked", "Pick up paint spray", nullptr, "BoundaryLevel14", nullptr, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.tag);
        // Every case gets its own world, because barriers, lights, hints and the time scale
        // changed by one pick-up would otherwise leak into the next.
        ScannerWorld s(c.level);
        s.Begin();
        s.Ahead(c.tag, 1.5f, "Item");
        // With the key up the prompt must appear and nothing may be taken, which the two checks
        // below confirm before the press.
        s.Frame(false);
        EXPECT_EQ(s.label(s.pickup), c.label);
        EXPECT_FALSE(s.w().Logged(c.picked));
        // Three held frames, not one, show that the item is gone after the first and cannot be
        // picked up again.
        for (int i = 0; i < 3; ++i) s.Frame(true);
        EXPECT_EQ(s.w().CountLogged(c.picked), 1);
        EXPECT_EQ(s.engine().FindPath("Item"), nullptr);
        if (c.hint) {
            // A hint's stages are its children: moving from stage 0 to 1 switches child 0 off and
            // child 1 on.
            EXPECT_FALSE(s[c.hint].child(0).activeSelf());
            EXPECT_TRUE(s[c.hint].child(1).activeSelf());
        }
        if (c.barrier) {
            EXPECT_FALSE(On(&s[c.barrier]));
        }
        if (c.light) {
            EXPECT_TRUE(On(&s[c.light]));
        }
        // Checked for every case, so a row not marked as removing this boundary must leave it
        // standing.
        EXPECT_EQ(On(&s["Level1Boundary"]), !c.level1Boundary);
        EXPECT_EQ(On(s.lw.g.box), c.dialogue);
        EXPECT_EQ(On(s.lw.g.text2), c.dialogue);
        // The dialogue and the freeze go together. Only the "key" case has neither, so there the
        // time scale stays at 1.
        EXPECT_EQ(s.engine().time().timeScale, c.dialogue ? 0.0 : 1.0);
        // Converted to a string so that the text is compared and not the pointers. "key1" logs the
        // same "KeyPicked" line but must not unlock the cage or the room.
        const bool key = std::string(c.tag) == "key";
        EXPECT_EQ(FieldOf<bool>(*s.io, "CageOpen"), key);
        EXPECT_EQ(FieldOf<bool>(*s.io, "RoomKeyPicked"), key);
        EXPECT_FALSE(s.w().LoggedContaining("error"));
    }
}

TEST(InteractionRows, ARowStopsAtItsFirstMissingReferenceAndKeepsWhatItDid) {
    ScannerWorld s(7);
    s.Begin();
    // The barrier is cleared after the hint and the item but before Level1Boundary and the
    // dialogue, so losing this reference cuts the row in the middle and shows both halves.
    s.io->BoundaryLevel8 = nullptr;
    s.Ahead("Drill", 1.5f);
    s.Frame(true);
    EXPECT_TRUE(s.w().Logged("DrillPicked"));
    EXPECT_TRUE(s["FootSteps_Level7"].child(1).activeSelf());
    // The message names the field, the script's method and the path of the object, so the wording
    // and the scene path are both part of what is checked.
    EXPECT_TRUE(s.w().Logged(
        "error: field BoundaryLevel8 is not assigned (InteractionObjects.Update on GamePlay/Player)"));
    // The drill went before the failure; the rest of the row never ran.
    EXPECT_EQ(s.engine().FindPath("Drill"), nullptr);
    // A complete drill pick-up switches this boundary off and opens the dialogue box, as the
    // pick-up table expects. Here both must be untouched.
    EXPECT_TRUE(On(&s["Level1Boundary"]));
    EXPECT_FALSE(On(s.lw.g.box));
}

// ---- openables ----------------------------------------------------------------------------------

TEST(InteractionRows, OpenablesSetTheirParameterAndOpenTheirWay) {
    struct Case {
        const char* tag;
        int level;
        const char* param;
        const char* log;
        const char* label;
        bool withKey;         // the "key" picked up first
        bool opens;           // the parameter is set on what was looked at
        bool level1Boundary;  // Level1Boundary removed
    };
    const std::vector<Case> cases = {
        {"Window", 4, "WindowOpen", nullptr, "Open window", false, true, false},
        {"Door", 2, "DoorOpen", "DoorOpenning", "Open door", false, true, true},
        {"GarageDoor", 5, "DoorOpen", "GarageDoorOpenning", "Open garage door", false, true, false},
        {"RoomDoor", 6, "DoorOpen", "DoorOpenning", "Open door", false, false, false},
        {"RoomDoor", 6, "DoorOpen", "DoorOpenning", "Open door", true, true, true},
        {"Shutter", 13, "DoorOpen", "DoorOpenning", "Open shutter", false, true, false},
        {"Cage", 3, "CageOpen", "FirstGetaKey", "Open cage", false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.tag) + (c.withKey ? " with the key" : ""));
        ScannerWorld s(c.level);
        s.Begin();
        // The key is picked up in the same world, since the unlocked state lives in the scanner.
        // The frame with the key up then ends that press before the door is placed.
        if (c.withKey) {
            s.Ahead("key", 1.0f);
            s.Frame(true);
            s.Frame(false);
        }
        GameObject& looked = s.Ahead(c.tag, 1.5f);
        test::AddAnimator(looked, {c.param});
        s.Frame(false);
        EXPECT_EQ(s.label(s.hand), c.label);
        s.Frame(true);
        if (c.log) {
            EXPECT_TRUE(s.w().Logged(c.log));
        }
        // The parameter decides whether it opened, not the log: a room door without its key still
        // logs "DoorOpenning" while its parameter stays false.
        EXPECT_EQ(looked.GetComponent<Animator>()->GetBool(c.param), c.opens);
        EXPECT_EQ(On(&s["Level1Boundary"]), !c.level1Boundary);
        // Opening the window also arms the collider used for climbing out, which the climb-out
        // test switches on by hand instead.
        if (std::string(c.tag) == "Window") {
            EXPECT_TRUE(On(s.io->DetectOutofWindowCollider.get()));
        }
        EXPECT_EQ(On(s.pickup), c.withKey);  // the key's prompt stays: the door shows only its own
        // Open now: the prompt stays on but acts on nothing, so no front end shows it; shut, it
        // acts again.
        s.Frame(false);
        EXPECT_TRUE(On(s.hand));
        // A locked door or cage keeps its prompt acting, because it has not opened.
        EXPECT_EQ(s.hand->GetComponent<TouchKey>()->actsNow, !c.opens);
        if (c.opens) {
            // Shutting it behind the scanner's back shows that actsNow follows the animator's
            // present value and not a memory of the earlier press.
            looked.GetComponent<Animator>()->SetBool(c.param, false);
            s.Frame(false);
            EXPECT_TRUE(s.hand->GetComponent<TouchKey>()->actsNow);
        }
    }
}

TEST(InteractionRows, AnyVanDoorOpensAllFourAndTheSwitchLightsLevel5sLight) {
    ScannerWorld s(11);
    s.Begin();
    // This object is given no animator. What opens is the four doors found by name below, not the
    // thing that was looked at.
    s.Ahead("VanDoor", 1.5f, "Rear");
    s.Frame(true);
    EXPECT_TRUE(s.w().Logged("VanDoorOpenning"));
    for (const char* d : {"VanDoor1", "VanDoor2", "VanDoor3", "VanDoor4"})
        EXPECT_TRUE(s[d].GetComponent<Animator>()->GetBool("DoorOpen")) << d;

    ScannerWorld t(4);
    t.Begin();
    GameObject& lever = t.Ahead("SwitchOnOff", 1.0f);
    test::AddAnimator(lever, {"SwitchOn"});
    t.Frame(true);
    EXPECT_TRUE(t.w().Logged("SwitchOff"));
    EXPECT_TRUE(lever.GetComponent<Animator>()->GetBool("SwitchOn"));
    // The switch is used in level 4 but lights the next level's light.
    EXPECT_TRUE(On(&t["Level5Light"]));
    EXPECT_TRUE(t["FootSteps_Level4"].child(1).activeSelf());
    EXPECT_EQ(t.engine().time().timeScale, 0.0);
    EXPECT_EQ(t.label(t.hand), "Switch on light");
}

TEST(InteractionRows, FridgeDoorsToggleByTagAndTwoDoorsOfOneTagShareTheToggle) {
    ScannerWorld s(2);
    s.Begin();
    GameObject& upperA = s.Ahead("FridgeUpperDoor", 1.0f, "UpperA");
    GameObject& upperB = s.Ahead("FridgeUpperDoor", 1.2f, "UpperB");
    GameObject& lower = s.Ahead("FridgeLowerDoor", 1.4f, "Lower");
    for (GameObject* d : {&upperA, &upperB}) test::AddAnimator(*d, {"FridgeUpperDoorOpen"});
    test::AddAnimator(lower, {"FridgeLowerDoorOpen"});
    const auto param = [](GameObject& d, const char* p) { return d.GetComponent<Animator>()->GetBool(p); };
    const auto press = [&](GameObject& only) {
        // The three stand in one line, so the other two are hidden to keep a nearer door from
        // taking the ray.
        for (GameObject* d : {&upperA, &upperB, &lower}) d->SetActive(d == &only);
        // Key up, down, up: the first frame makes the press a fresh one, and the last lets the
        // label catch up with the new state before it is read.
        s.Frame(false);
        s.Frame(true);
        s.Frame(false);
    };
    press(upperA);
    EXPECT_TRUE(param(upperA, "FridgeUpperDoorOpen"));
    EXPECT_EQ(s.label(s.hand), "Close fridge");
    press(lower);  // its own toggle
    EXPECT_TRUE(param(lower, "FridgeLowerDoorOpen"));
    // This door was never opened itself. The shared toggle was left open by the press on upperA,
    // so the press here writes false and the label goes back to "Open fridge".
    press(upperB);  // shares upperA's: this press closes
    EXPECT_FALSE(param(upperB, "FridgeUpperDoorOpen"));
    EXPECT_TRUE(s.w().Logged("FridgeDoorClosing"));
    EXPECT_EQ(s.label(s.hand), "Open fridge");
    // The upper doors were pressed twice and the lower one once, so the two toggles must end with
    // different values.
    EXPECT_EQ(FieldOf<int32_t>(*s.io, "isFridgeUpperDoorOpen"), 1);
    EXPECT_EQ(FieldOf<int32_t>(*s.io, "isFridgeUpperDoorOpen1"), 0);
}

// ---- sound tools and the villain ----------------------------------------------------------------

struct Tuning {
    // Written in this order in the tables below: {3, 30, 30} means run speed 3 and both chase
    // distances 30.
    float runSpeed, chase, current;
};

// A failure is reported at the lines in here and not at the call. In the horn test the trace names
// the step it came from.
void ExpectTuning(BearController& v, const Tuning& t) {
    EXPECT_FLOAT_EQ(v.runSpeed, t.runSpeed);
    EXPECT_FLOAT_EQ(v.chase_Distance, t.chase);
    EXPECT_FLOAT_EQ(v.current_Chase_Distance, t.current);
}

TEST(InteractionRows, TheHornSoundsWhileHeldInReachAndTunesTheVillain) {
    ScannerWorld s(12);
    s.Begin();
    GameObject& horn = s.Ahead("Horn", 1.5f);
    GameObject& far = s.Ahead("Horn", 5.0f, "FarHorn");
    GameObject& wall = s.Ahead("Untagged", 6.0f, "Wall");
    struct Step {
        const char* name;
        GameObject* show;  // null: empty sky
        bool held;
        bool sounds;
        Tuning villain;
    };
    // The villain's tuning carries over from step to step. Empty sky and the wall leave the last
    // values, release in reach writes {2, 6, 6}, and a horn beyond reach writes {2, 2, 2}.
    const std::vector<Step> steps = {
        {"held in reach", &horn, true, true, {3, 30, 30}},
        {"empty sky keeps it sounding", nullptr, false, true, {3, 30, 30}},
        {"released in reach", &horn, false, false, {2, 6, 6}},
        {"held in reach again", &horn, true, true, {3, 30, 30}},
        {"an untagged wall stops it and leaves the villain", &wall, true, false, {3, 30, 30}},
        {"out of reach", &far, true, false, {2, 2, 2}},
    };
    for (const Step& st : steps) {
        SCOPED_TRACE(st.name);
        for (GameObject* o : {&horn, &far, &wall}) o->SetActive(o == st.show);
        // Key and target vary separately: the horn sounds on with the key up over empty sky, and
        // stops with the key down at the wall. Letting go silences it only while a horn is in
        // view.
        s.Frame(st.held);
        EXPECT_EQ(s.io->Level12isHorn, st.sounds);
        EXPECT_EQ(s.io->HornMusic->activeSelf(), st.sounds);
        ExpectTuning(s.villain(), st.villain);
    }
    EXPECT_TRUE(s.w().Logged("Horn Detecccccc"));
    EXPECT_TRUE(s.w().Logged("smokesound"));
}

TEST(InteractionRows, TheMusicHornStartsAndStopsTheDanceOncePerPress) {
    ScannerWorld s(5);
    s.Begin();
    s.Ahead("MusicHorn", 1.5f);
    Animator& clown = *s["ClownLevel5"].GetComponent<Animator>();
    s.Frame(false);
    EXPECT_EQ(s.label(s.pickup), "Play music");
    // Were the row to act on every held frame, these four would switch the music on, off, on and
    // off again.
    for (int i = 0; i < 4; ++i) s.Frame(true);  // one press, held
    EXPECT_EQ(s.w().CountLogged("Music On"), 1);
    EXPECT_TRUE(s.io->isdanceon);
    EXPECT_TRUE(On(&s["DanceMusic"]));
    EXPECT_TRUE(clown.GetBool("Dance"));
    // Dance and run exclude each other: starting the music must clear the one as it sets the
    // other, and stopping it does the reverse.
    EXPECT_FALSE(clown.GetBool("run"));
    ExpectTuning(s.villain(), {0, 0, 0});
    EXPECT_EQ(s.lw.pref("MusicOn"), 1);
    EXPECT_EQ(s.label(s.pickup), "Stop music");

    // The frame with the key up is needed for the next one to count as a second press.
    s.Frame(false);
    s.Frame(true);
    EXPECT_TRUE(s.w().Logged("Music Off"));
    EXPECT_FALSE(s.io->isdanceon);
    EXPECT_FALSE(On(&s["DanceMusic"]));
    EXPECT_TRUE(clown.GetBool("run"));
    EXPECT_FALSE(clown.GetBool("Dance"));
    EXPECT_EQ(s.villain().enemyState, BearStt::CHASE);
    ExpectTuning(s.villain(), {1, 30, 30});
    EXPECT_EQ(s.lw.pref("MusicOn"), 1);  // never written back to 0 here
    // Logged on each press whether the music starts or stops, hence 2 after one of each.
    EXPECT_EQ(s.w().CountLogged("MusicPicked"), 2);

    // On again, then the countdown's end switches the music off for the chase: the prompt offers
    // the music again and the next press starts it.
    s.Frame(false);
    s.Frame(true);
    EXPECT_TRUE(On(&s["DanceMusic"]));
    // Switched off directly, without a press, so the scanner's own flag is not told. The label and
    // the next press must go by the music object itself.
    s["DanceMusic"].SetActive(false);
    s.Frame(false);
    EXPECT_EQ(s.label(s.pickup), "Play music");
    s.Frame(true);
    // Presses one, three and four started the music and press two stopped it, which makes 3 starts
    // and 1 stop.
    EXPECT_EQ(s.w().CountLogged("Music On"), 3);
    EXPECT_EQ(s.w().CountLogged("Music Off"), 1);
    EXPECT_TRUE(On(&s["DanceMusic"]));
    EXPECT_EQ(s.label(s.pickup), "Stop music");
}

TEST(InteractionSequences, ClimbingOutBlindsTheVillainFromAfarAndResetsItThreeSecondsLater) {
    ScannerWorld s(4);
    s.Begin();
    GameObject& window = s["DetectOutofWindowCollider"];
    window.SetActive(true);
    // At 4 m the collider is hit by the ray but is out of reach, so the villain's distances drop
    // to zero while no climb begins.
    window.transform().SetPosition({0, test::kEyeHeight, 4.0f});
    BearController& v = s.villain();
    s.Frame(true);
    EXPECT_FLOAT_EQ(v.chase_Distance, 0.0f);
    EXPECT_FLOAT_EQ(v.current_Chase_Distance, 0.0f);
    EXPECT_FLOAT_EQ(v.attack_Distance, 0.0f);
    EXPECT_FALSE(s.w().Logged("GoingOutofWindow"));

    window.transform().SetPosition({0, test::kEyeHeight, 1.0f});
    // The key has been down since the frame before, so the climb starts on a held key and needs no
    // new press once the collider is in reach.
    s.Frame(true);
    // Let go directly on the input, without another scanner frame, so that the three seconds below
    // run with the key up.
    s.lw.w->input().SetKey(Key::F, false);
    Animator& own = *s.rig->GetComponent<Animator>();
    EXPECT_TRUE(s.w().Logged("GoingOutofWindow"));
    EXPECT_FALSE(window.activeSelf());
    EXPECT_TRUE(own.enabled());
    EXPECT_TRUE(own.GetBool("OutofWindow"));
    // The two waits bracket the reset: at 2.9 s nothing may have changed, and at 3.1 s it must all
    // be done.
    s.w().Seconds(2.9);
    EXPECT_TRUE(own.enabled());
    EXPECT_FLOAT_EQ(v.chase_Distance, 0.0f);
    s.w().Seconds(0.2);
    EXPECT_FALSE(own.enabled());
    // The reset writes fixed values, 2 for attack and 7 for both chase distances, which replace
    // the zeros.
    EXPECT_FLOAT_EQ(v.attack_Distance, 2.0f);
    EXPECT_FLOAT_EQ(v.chase_Distance, 7.0f);
    EXPECT_FLOAT_EQ(v.current_Chase_Distance, 7.0f);
}

// Begins the level, picks up the cage key and puts a cage in reach ahead.
GameObject& UnlockedCageAhead(ScannerWorld& s) {
    // Begins the world itself, so callers must not call Begin before it.
    s.Begin();
    s.Ahead("key", 1.0f);
    s.Frame(true);
    // Ends the pick-up's press before the cage appears, so the caller's next held frame is a new
    // press on the cage.
    s.Frame(false);
    GameObject& cage = s.Ahead("Cage", 1.5f);
    test::AddAnimator(cage, {"CageOpen"});
    return cage;
}

// The cage rescue in scaled time: its steps at 0.5, 3.5, 5.5 and 10.5 s after the press, frozen
// with the game, and its ending dialogue only in levels 1 and 9.
TEST(InteractionSequences, TheCageRescueRunsItsStepsInScaledTime) {
    struct Case {
        int level;
        bool hint, dialogue;
        double frozenFor;  // seconds of frame time frozen at 2 s into the sequence
    };
    // Level 1 has both the hint and the dialogue, level 9 only the dialogue, and level 3 neither.
    // The freeze is tried in level 3.
    for (const Case& c : {Case{1, true, true, 0.0}, Case{9, false, true, 0.0}, Case{3, false, false, 4.0}}) {
        SCOPED_TRACE(c.level);
        ScannerWorld s(c.level);
        GameObject& cage = UnlockedCageAhead(s);
        GameObject& fade = s.lw.g.fade->gameObject();
        GameObject& camera = s["Level1CutSceneCamera1"];
        s.Frame(true);  // one frame held: one copy of the sequence
        s.Frame(false);
        EXPECT_TRUE(s.w().Logged("CageOpenning"));
        EXPECT_TRUE(cage.GetComponent<Animator>()->GetBool("CageOpen"));
        EXPECT_EQ(s["FootSteps_Level1"].child(1).activeSelf(), c.hint);
        // Walk the clock, from the press.
        const auto at = [&](double seconds) { s.w().Seconds(seconds); };
        // The argument is a step to add, not a moment; the notes at the line ends keep the running
        // sum. Steps of 0.1 s straddle the marks, so 0.45 and 0.55 lie on either side of 0.5.
        at(0.45);
        EXPECT_FALSE(fade.activeSelf());
        at(0.1);  // 0.55
        EXPECT_TRUE(fade.activeSelf());
        // The fade is only about 0.05 s old here, so it must still be nearly clear. By 2.0 s it is
        // past half.
        EXPECT_LT(s.lw.g.fade->renderAlpha(), 0.1f);
        at(1.45);  // 2.0
        if (c.frozenFor > 0.0) {
            s.engine().time().timeScale = 0.0;
            // Only 1.5 s remain until the swap at 3.5 s, so a sequence that ignored the time scale
            // would have passed it during these 4 s and the girl would be gone from the cage.
            at(c.frozenFor);
            EXPECT_TRUE(On(&s["Level1GirlinCage"]));
            // The frozen seconds are not counted in the sums that follow, which go on from 2.0.
            s.engine().time().timeScale = 1.0;
        }
        EXPECT_GT(s.lw.g.fade->renderAlpha(), 0.5f);
        at(1.45);  // 3.45
        EXPECT_TRUE(On(&s["Level1GirlinCage"]));
        EXPECT_TRUE(s.fpc->enabled());
        // Past 3.5 s everything changes at once: the girl is swapped, the fade ends, the player's
        // controller goes off and the cut-scene camera takes over.
        at(0.1);  // 3.55
        EXPECT_FALSE(On(&s["Level1GirlinCage"]));
        EXPECT_TRUE(On(&s["Level1GirlOutOfCage"]));
        EXPECT_FALSE(fade.activeSelf());
        EXPECT_FALSE(s.fpc->enabled());
        EXPECT_TRUE(camera.activeSelf());
        at(2.0);  // 5.55
        EXPECT_TRUE(fade.activeSelf());
        at(4.9);  // 10.45
        EXPECT_FALSE(s.fpc->enabled());
        // Passing this point is the rescue's last effect, so the boundary must hold right up to
        // the final step.
        EXPECT_TRUE(On(&s["Level1Boundary"]));
        at(0.1);  // 10.55
        EXPECT_TRUE(s.fpc->enabled());
        EXPECT_FALSE(camera.activeSelf());
        EXPECT_FALSE(On(&s["Level1GirlOutOfCage"]));
        EXPECT_FALSE(fade.activeSelf());
        EXPECT_FALSE(On(&s["Level1Boundary"]));
        EXPECT_EQ(On(s.lw.g.box) && On(s.lw.g.text2), c.dialogue);
        // Where a dialogue ends the rescue it stops the game again, so nothing in scaled time can
        // follow until it is dismissed.
        EXPECT_EQ(s.engine().time().timeScale, c.dialogue ? 0.0 : 1.0);
        EXPECT_FALSE(s.w().LoggedContaining("error"));
    }
}

// A held key or a second press does one thing: one climb-out reset at a time, one rescue at a
// time and none from a cage already opened.
TEST(InteractionSequences, AHeldKeyOrASecondPressStartsNoSecondClimbOutOrRescue) {
    {
        SCOPED_TRACE("climb-out held for 10 frames");
        ScannerWorld s(4);
        s.Begin();
        // The object has a name of its own and only its tag is "OutofWindow", so the row is found
        // by tag.
        s.Ahead("OutofWindow", 1.0f, "WindowFrame");
        for (int i = 0; i < 10; ++i) s.Frame(true);
        s.Frame(false);
        EXPECT_EQ(s.w().CountLogged("GoingOutofWindow"), 1);
        // The one reset lands 3 s after the press and no copy rewrites the villain later.
        s.w().Seconds(3.05);
        BearController& v = s.villain();
        EXPECT_FALSE(s.rig->GetComponent<Animator>()->enabled());
        // The reset writes 7, so 11 serves as a marker: if another reset ran in the next half
        // second, the value would not survive.
        v.chase_Distance = v.current_Chase_Distance = 11.0f;
        s.w().Seconds(0.5);
        EXPECT_FLOAT_EQ(v.chase_Distance, 11.0f);
    }
    struct Case {
        const char* name;
        int heldFrames;
        double secondPressAt;  // seconds after the first press; 0 for none
    };
    // The three cases press during the first frames, in the middle of the rescue at 2 s, and after
    // its end at 10.5 s, when the cage is already open.
    for (const Case& c : {Case{"held for 10 frames", 10, 0.0}, Case{"pressed again mid-rescue", 1, 2.0},
                          Case{"pressed again once freed", 1, 11.0}}) {
        SCOPED_TRACE(c.name);
        ScannerWorld s(1);
        UnlockedCageAhead(s);
        for (int i = 0; i < c.heldFrames; ++i) s.Frame(true);
        // The key must come up here, or the later press would be a continued hold and would not
        // test a second one.
        s.Frame(false);
        // The rescue's closing dialogue, dismissed as its button would.
        const auto dismiss = [&] {
            // Requires the dialogue to be up, then restores the time scale. Left at 0, it would
            // stop any second copy as well, and the last checks would pass without testing
            // anything.
            EXPECT_TRUE(On(s.lw.g.box));
            s.lw.g.box->SetActive(false);
            s.engine().time().timeScale = 1.0;
        };
        double elapsed = 0.0;
        if (c.secondPressAt > 0.0) {
            s.w().Seconds(c.secondPressAt);
            elapsed = c.secondPressAt;
            // Only the case at 11 s is past the end, with the dialogue up and the game frozen, so
            // it is dismissed before the second press.
            if (elapsed > 10.5) dismiss();
            s.Frame(true);
            s.Frame(false);
        }
        EXPECT_EQ(s.w().CountLogged("CageOpenning"), 1);
        // Run the first rescue out and let any copy still under way end with its dialogue.
        if (elapsed < 10.5) {
            // Brings the total to about 11 s, just past the end: 11 more without a second press, 9
            // more after one at 2 s. The case at 11 s has already dismissed its dialogue and skips
            // this.
            s.w().Seconds(11.0 - elapsed);
            dismiss();
        }
        // Longer than a whole rescue of 10.5 s, so even a copy started by the press at 11 s would
        // have reached its dialogue by now.
        s.w().Seconds(12.0);
        EXPECT_FALSE(On(s.lw.g.box)) << "a second rescue ended with its dialogue";
        EXPECT_FALSE(s.lw.g.fade->gameObject().activeSelf());
        EXPECT_FALSE(On(&s["Level1GirlinCage"]));
        EXPECT_FALSE(On(&s["Level1GirlOutOfCage"]));
        EXPECT_TRUE(s.fpc->enabled());
    }
}

}  // namespace
}  // namespace dh
