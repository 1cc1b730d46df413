// The penalty game's sounds as synthesis recipes (engine/audio/synth.h): short effects
// for the ball and the crowd, and looping beds for the menu and the stadium.
#include <string_view>

#include "penalty/sound_manager.h"

namespace Penalty {

namespace {

// The noise ends at 0.05 while the falling tone runs on to 0.16, so the slap marks the contact and
// the thud carries it.
constexpr std::string_view kShoot = R"(# boot on ball: a low thud and a short leather slap
gain 0.95
layer wave=sine freq=150 to=55 length=0.16 gain=0.9 attack=0.002 release=0.1
layer wave=noise length=0.05 gain=0.35 lowpass=3200 attack=0.001 release=0.04
)";

// Both layers last 0.12, with the noise slightly louder than the tone, so it reads as a slap more
// than a thud.
constexpr std::string_view kCatch = R"(# gloves closing on the ball
gain 0.9
layer wave=noise length=0.12 gain=0.55 lowpass=1800 attack=0.001 release=0.09
layer wave=sine freq=210 to=90 length=0.12 gain=0.5 attack=0.002 release=0.08
)";

// The first blast ends at 0.22 and the second starts at 0.3, leaving a gap of 0.08. Each tone has
// a breath of noise with the same start and length; move them together.
constexpr std::string_view kWhistle = R"(# the referee's pea whistle, two blasts
gain 0.8
layer wave=sine freq=2950 length=0.22 gain=0.55 vibrato=32:0.025 attack=0.01 release=0.04
layer wave=noise length=0.22 gain=0.05 lowpass=6000 attack=0.01 release=0.04
layer wave=sine start=0.3 freq=2950 length=0.5 gain=0.6 vibrato=32:0.025 attack=0.01 release=0.08
layer wave=noise start=0.3 length=0.5 gain=0.05 lowpass=6000 attack=0.01 release=0.08
)";

// The duller noise layer rises more slowly, 0.25 against 0.15, which gives the swell. The saw
// stops at 1.6, so the last 0.8 is crowd noise alone.
constexpr std::string_view kCrowdGoal = R"(# the stands erupt and swell
gain 0.9
layer wave=noise length=2.4 gain=0.7 lowpass=2400 attack=0.15 decay=0.6 sustain=0.6 release=0.9 tremolo=3:0.35 seed=11
layer wave=noise length=2.4 gain=0.3 lowpass=900 attack=0.25 release=1.0 seed=12
layer wave=saw freq=330 to=380 length=1.6 gain=0.05 lowpass=1200 attack=0.2 release=0.6
)";

// The saw slides down from 240 to 150, where the goal's saw climbs from 330 to 380; that direction
// helps tell the two crowds apart.
constexpr std::string_view kCrowdOut = R"(# a groan that falls away
gain 0.85
layer wave=noise length=1.4 gain=0.55 lowpass=1100 attack=0.08 release=0.9 tremolo=2:0.2 seed=21
layer wave=saw freq=240 to=150 length=1.2 gain=0.06 lowpass=800 attack=0.1 release=0.7
)";

// The pitch drops within 0.05, too short to be heard as a note.
constexpr std::string_view kButton1 = R"(# a soft tick
gain 0.7
layer wave=triangle freq=1400 to=900 length=0.05 gain=0.6 attack=0.001 release=0.04
)";

// Starts at 900, the pitch where the first button's tick ends, so the two sound related but
// distinct.
constexpr std::string_view kButton2 = R"(# a lower tick for back buttons
gain 0.7
layer wave=triangle freq=900 to=600 length=0.06 gain=0.6 attack=0.001 release=0.05
)";

// 1730 is about 1.47 times 1180, not a whole multiple, which makes the pair ring like metal
// instead of a musical note. The 0.04 of noise is the strike itself.
constexpr std::string_view kHitBar = R"(# ball on the crossbar: a metallic ring
gain 0.85
layer wave=sine freq=1180 length=0.7 gain=0.45 attack=0.001 decay=0.1 sustain=0.4 release=0.5
layer wave=sine freq=1730 length=0.5 gain=0.25 attack=0.001 release=0.4
layer wave=noise length=0.04 gain=0.4 lowpass=5000 attack=0.001 release=0.03
)";

// Played on contact with the net, while kHitGoal answers the verdict, so one goal can sound both.
constexpr std::string_view kHitNet = R"(# ball into the net: a soft swish
gain 0.8
layer wave=noise length=0.35 gain=0.5 lowpass=2600 attack=0.01 release=0.28 seed=31
)";

// Lower in pitch than the boot, and its noise is cut at 1400 instead of 3200, so the hit sounds
// duller than the shot.
constexpr std::string_view kHitWall = R"(# ball on a defender: a dull body thump
gain 0.9
layer wave=sine freq=120 to=70 length=0.14 gain=0.8 attack=0.002 release=0.1
layer wave=noise length=0.06 gain=0.3 lowpass=1400 attack=0.001 release=0.05
)";

// Longer and a little brighter than kHitNet, with a short tone under the first 0.12 to give the
// impact weight.
constexpr std::string_view kHitGoal = R"(# the ball hits the back of the net
gain 0.85
layer wave=noise length=0.45 gain=0.55 lowpass=3000 attack=0.005 release=0.35 seed=41
layer wave=sine freq=180 to=110 length=0.12 gain=0.4 attack=0.002 release=0.08
)";

constexpr std::string_view kHitGoalExtra = R"(# a corner goal: the net, then a bright rising chime
gain 0.85
layer wave=noise length=0.45 gain=0.5 lowpass=3000 attack=0.005 release=0.35 seed=42
layer wave=triangle start=0.05 freq=880 length=0.16 gain=0.35 attack=0.005 release=0.08
layer wave=triangle start=0.17 freq=1175 length=0.16 gain=0.35 attack=0.005 release=0.08
layer wave=triangle start=0.29 freq=1568 length=0.3 gain=0.35 attack=0.005 release=0.2
)";

// The music source loops this, so both layers share the length 3 and wrap together. The seeds
// differ so that the layers are not the same noise filtered twice.
constexpr std::string_view kCrowdBed = R"(# the stadium's murmur, a seamless loop
gain 0.6
layer wave=noise length=3 gain=0.5 lowpass=900 attack=0.01 release=0.01 tremolo=0.5:0.15 seed=51
layer wave=noise length=3 gain=0.2 lowpass=2200 attack=0.01 release=0.01 tremolo=1.5:0.3 seed=52
)";

// The 110 tone completes 330 whole cycles in a length of 3, so its phase meets itself at the loop
// point.
constexpr std::string_view kCrowdBed2 = R"(# a tenser murmur for the pause and the final whistle
gain 0.55
layer wave=noise length=3 gain=0.45 lowpass=700 attack=0.01 release=0.01 tremolo=0.33:0.2 seed=61
layer wave=sine freq=110 length=3 gain=0.05 attack=0.01 release=0.01
)";

// The melody climbs C, E, G, C and comes back down over bass notes C, C, F, G. The last bass note
// ends at 2.4 + 0.6 = 3.0, which sets the loop's length; a layer running past that would lengthen
// the loop.
constexpr std::string_view kMenuTheme = R"(# the menu theme: a bright arpeggio over a bass pulse
gain 0.55
layer wave=triangle start=0.0 freq=523 length=0.35 gain=0.35 attack=0.01 release=0.2
layer wave=triangle start=0.4 freq=659 length=0.35 gain=0.35 attack=0.01 release=0.2
layer wave=triangle start=0.8 freq=784 length=0.35 gain=0.35 attack=0.01 release=0.2
layer wave=triangle start=1.2 freq=1047 length=0.6 gain=0.3 attack=0.01 release=0.4
layer wave=triangle start=2.0 freq=784 length=0.35 gain=0.3 attack=0.01 release=0.2
layer wave=triangle start=2.4 freq=659 length=0.5 gain=0.3 attack=0.01 release=0.3
layer wave=sine start=0.0 freq=131 length=0.7 gain=0.3 attack=0.01 release=0.4
layer wave=sine start=0.8 freq=131 length=0.7 gain=0.3 attack=0.01 release=0.4
layer wave=sine start=1.6 freq=175 length=0.7 gain=0.3 attack=0.01 release=0.4
layer wave=sine start=2.4 freq=196 length=0.6 gain=0.3 attack=0.01 release=0.4
)";

// A, C and E over a low A make the minor chord. The melody ends at 1.8 + 0.9 = 2.7 and the bass at
// 2.8, so the bass closes the loop.
constexpr std::string_view kMenuTheme2 = R"(# the second menu theme: calmer, a minor arpeggio
gain 0.5
layer wave=triangle start=0.0 freq=440 length=0.5 gain=0.3 attack=0.02 release=0.3
layer wave=triangle start=0.6 freq=523 length=0.5 gain=0.3 attack=0.02 release=0.3
layer wave=triangle start=1.2 freq=659 length=0.5 gain=0.3 attack=0.02 release=0.3
layer wave=triangle start=1.8 freq=523 length=0.9 gain=0.3 attack=0.02 release=0.6
layer wave=sine start=0.0 freq=110 length=2.8 gain=0.2 attack=0.05 release=0.5
)";

}  // namespace

// SoundManager::Awake walks the values 0 to 15 through this switch, so a new sound needs a case
// here and in SoundName, and a matching kSoundCount. The views point at constants that live as
// long as the program, so callers may keep them.
std::string_view SoundRecipe(Sounds sound) {
  switch (sound) {
    case Sounds::Shoot: return kShoot;
    case Sounds::GoalKeeper_Catch: return kCatch;
    case Sounds::Whistle: return kWhistle;
    case Sounds::Crowd_Goal: return kCrowdGoal;
    case Sounds::Crowd_Out: return kCrowdOut;
    case Sounds::Button1: return kButton1;
    case Sounds::Button2: return kButton2;
    case Sounds::Ball_Hit_Bar: return kHitBar;
    case Sounds::Ball_Hit_Net: return kHitNet;
    case Sounds::Ball_Hit_Player_Wall: return kHitWall;
    case Sounds::Ball_Hit_Goal: return kHitGoal;
    case Sounds::Ball_Hit_Goal_Extra: return kHitGoalExtra;
    case Sounds::BG_Crowd: return kCrowdBed;
    case Sounds::BG_Crowd1: return kCrowdBed2;
    case Sounds::BG_Menu: return kMenuTheme;
    case Sounds::BG_Menu1: return kMenuTheme2;
    case Sounds::None: break;
  }
  // Reached by None and by values outside the enum.
  return {};
}

// These names label the synthesised clips and the log line for a recipe that fails to parse.
std::string_view SoundName(Sounds sound) {
  switch (sound) {
    case Sounds::Shoot: return "Shoot";
    case Sounds::GoalKeeper_Catch: return "GoalKeeper_Catch";
    case Sounds::Whistle: return "Whistle";
    case Sounds::Crowd_Goal: return "Crowd_Goal";
    case Sounds::Crowd_Out: return "Crowd_Out";
    case Sounds::Button1: return "Button1";
    case Sounds::Button2: return "Button2";
    case Sounds::Ball_Hit_Bar: return "Ball_Hit_Bar";
    case Sounds::Ball_Hit_Net: return "Ball_Hit_Net";
    case Sounds::Ball_Hit_Player_Wall: return "Ball_Hit_Player_Wall";
    case Sounds::Ball_Hit_Goal: return "Ball_Hit_Goal";
    case Sounds::Ball_Hit_Goal_Extra: return "Ball_Hit_Goal_Extra";
    case Sounds::BG_Crowd: return "BG_Crowd";
    case Sounds::BG_Crowd1: return "BG_Crowd1";
    case Sounds::BG_Menu: return "BG_Menu";
    case Sounds::BG_Menu1: return "BG_Menu1";
    case Sounds::None: return "None";
  }
  return "None";
}

}  // namespace Penalty
