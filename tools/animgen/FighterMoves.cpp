/*
 * Writes the fighters' animation set as named JSON texts: the body clips, one clip per weapon
 * swing, and the controller that ties them together. Poses start from one stance and change single
 * bones; the looping clips compute theirs from a phase, the others list beats. Each weapon has a
 * table of swings that feeds both Attack, which turns a row into a clip, and Controller, which
 * lists the same names in a state. Clip, state and parameter names are plain strings that must
 * agree between these parts.
 */
#include "animgen/FighterMoves.h"

#include <cmath>

#include "animgen/ClipBuilder.h"
#include "animgen/JsonPrinter.h"

namespace rb::animgen {

namespace {

using B = Bone;
using V = glm::vec3;
using J = nlohmann::ordered_json;

constexpr double kTau = 6.283185307179586;

// Shared by the Block clip, the attack clips and the mask of the controller's UpperBody layer. The
// clips therefore key the same bones that the layer covers, and the legs and pelvis stay with the
// Base layer. A bone added here reaches all three places at once.
const std::vector<Bone> kUpperBody = {B::Spine,    B::Chest, B::Neck,      B::Head,     B::UpperArmL,
                                      B::ForearmL, B::HandL, B::UpperArmR, B::ForearmR, B::HandR};

// ---- poses ------------------------------------------------------------------------------------------

// Feet apart, knees soft, weight slightly forward; the right hand carries the weapon up and forward.
BodyPose Stance() {
  BodyPose p;
  // The pitches down each leg add up to zero, which keeps the soles level: 3 - 14 + 26 - 15 on the
  // left and 3 - 10 + 20 - 13 on the right. The feet's roll likewise cancels the thighs' 4
  // degrees. Change one of these angles and another in the same leg has to take up the difference.
  p[B::Pelvis] = V(3, 0, 0);
  p[B::ThighL] = V(-14, 0, 4);
  p[B::ShinL] = V(26, 0, 0);
  p[B::FootL] = V(-15, 0, -4);
  p[B::ThighR] = V(-10, 0, -4);
  p[B::ShinR] = V(20, 0, 0);
  p[B::FootR] = V(-13, 0, 4);
  p[B::Spine] = V(4, 0, 0);
  p[B::Chest] = V(4, 0, 0);
  p[B::Neck] = V(-3, 0, 0);
  p[B::Head] = V(-4, 0, 0);
  p[B::UpperArmR] = V(-22, 0, -12);
  p[B::ForearmR] = V(-62, 0, 0);
  p[B::HandR] = V(35, 0, 0);
  p[B::UpperArmL] = V(-15, 0, 12);
  p[B::ForearmL] = V(-55, 0, 0);
  p[B::HandL] = V(5, 0, 0);
  return p;
}

// The guard every upper-body move starts from and returns to: the stance's upper body.
BodyPose Guard() { return Stance(); }

// A periodic bump around `centre` (phase 0..1), for knee lifts and foot rolls.
double Bump(double phase, double centre, double width) {
  // Wraps the distance from the centre into -0.5 to 0.5, so a bump near the end of the cycle
  // carries on into its start. The added 1.5 keeps the argument of fmod positive for the phases
  // used here. Phase 0.95 against centre 0.05 gives 2.4, then 0.4, then -0.1: a tenth of a cycle
  // before the centre.
  double d = std::fmod(phase - centre + 1.5, 1.0) - 0.5;
  // The value is 1 at the centre and about 0.61 at one width from it. It never reaches zero, but
  // three widths away it is near 0.01.
  return std::exp(-d * d / (2.0 * width * width));
}

float F(double v) { return static_cast<float>(v); }

// ---- locomotion and reactions -----------------------------------------------------------------------

ClipBuilder Idle() {
  // Each term below repeats after a whole turn of the phase, so the poses at phase 0 and 1 are the
  // same and the loop closes. A new term needs a whole number of turns as well, or the clip would
  // jump every 2.4 s.
  ClipBuilder c("Idle", 2.4, true);
  c.Grounded().Cycle([](double phase) {
    BodyPose p = Stance();
    double breath = std::sin(kTau * phase);
    double sway = std::sin(kTau * phase + 0.8);
    // The chest and spine pitch by 2 degrees together, and the neck and head take back 1.5 of
    // them, so the head barely nods with the breath.
    p[B::Chest].x += F(1.5 * breath);
    p[B::Spine].x += F(0.5 * breath);
    p[B::Neck].x -= F(0.5 * breath);
    p[B::Head].x -= F(1.0 * breath);
    // Plain assignment is enough here because the stance leaves the pelvis roll and yaw at zero.
    // The spine's opposite roll below takes back 1.0 of the 1.5 degrees, so the torso tilts less
    // than the hips.
    p[B::Pelvis].z = F(1.5 * sway);  // weight rocks from foot to foot
    p[B::Pelvis].y = F(1.0 * sway);
    p[B::Spine].z = F(-1.0 * sway);
    p[B::UpperArmR].x += F(1.5 * breath);
    p[B::ForearmR].x -= F(2.0 * breath);
    p[B::UpperArmL].x += F(1.5 * breath);
    // Runs from 1 at phase 0 down to 0 at phase 0.5. The shins gain up to 2 degrees and the feet
    // lose the same, so the soles keep their pitch while the knees give, and the grounded pelvis
    // height follows the bend.
    double dip = 0.5 + 0.5 * std::cos(kTau * phase);
    p[B::ShinL].x += F(2.0 * dip);
    p[B::ShinR].x += F(2.0 * dip);
    p[B::FootL].x -= F(2.0 * dip);
    p[B::FootR].x -= F(2.0 * dip);
    return p;
  });
  return c;
}

// Two steps in 0.8 s, 0.8 m each at the fighters' 2 m/s. The pelvis height follows the legs, so the
// body drops onto each planted foot; hips and shoulders counter-turn; the free arm swings, the weapon
// arm stays in guard.
BodyPose WalkPose(double phase) {
  // The left leg is the reference: its thigh is furthest forward at phase 0, and the right leg
  // does the same half a cycle later. Thighs and shins must be set before the feet, because the
  // foot pitch is worked out from the angles already stored in the pose.
  BodyPose p = Stance();
  double w = kTau * phase;
  // Knee bend over one leg's cycle: 6 degrees at rest, a small give at phase 0.10 as the weight
  // comes on, and a large bend at 0.72 while the leg swings through. At 0.72 the first bump has
  // died away, so the knee stands at 6 + 55 = 61 degrees.
  auto knee = [](double ph) { return 6.0 + 14.0 * Bump(ph, 0.10, 0.07) + 55.0 * Bump(ph, 0.72, 0.13); };
  p[B::Pelvis] = V(5, F(-6 * std::cos(w)), F(3 * std::sin(w)));
  p.height = F(-0.02 * (Bump(phase, 0.1, 0.06) + Bump(phase, 0.6, 0.06)));  // sinking onto each planted foot
  // At phase 0 the left thigh is at -26, forward, and the right at 18, behind; at phase 0.5 they
  // have changed places. The swing is centred on -4 rather than 0, so the legs reach further ahead
  // than behind.
  p[B::ThighL] = V(F(-4 - 22 * std::cos(w)), 0, 3);
  p[B::ThighR] = V(F(-4 + 22 * std::cos(w)), 0, -3);
  p[B::ShinL] = V(F(knee(phase)), 0, 0);
  // The phase may run up to 1.5 here; Bump wraps it.
  p[B::ShinR] = V(F(knee(phase + 0.5)), 0, 0);
  auto foot = [&](Bone thigh, Bone shin, double ph) {
    // Cancels the pitch that the pelvis, thigh and shin hand down, which leaves the sole level
    // before the two bumps tip it. For the left foot at phase 0 the sum is about 5 - 26 + 16.5, so
    // the level angle is about 4.5, and the heel strike takes off 8 to lift the toes.
    double flat = -(p[B::Pelvis].x + p[thigh].x + p[shin].x);
    return F(flat + 16.0 * Bump(ph, 0.58, 0.05) - 8.0 * Bump(ph, 0.0, 0.05));  // toe-off, heel strike
  };
  p[B::FootL] = V(foot(B::ThighL, B::ShinL, phase), 0, 0);
  p[B::FootR] = V(foot(B::ThighR, B::ShinR, std::fmod(phase + 0.5, 1.0)), 0, 0);
  // The yaw amplitudes from pelvis to head are -6, 3, 6, -1 and -2, which add up to zero: the hips
  // and shoulders turn against each other and the head still faces ahead. A change to one of them
  // should be balanced by the others.
  p[B::Spine] = V(6, F(3 * std::cos(w)), F(-1.5 * std::sin(w)));
  p[B::Chest] = V(5, F(6 * std::cos(w)), 0);
  p[B::Neck] = V(-4, F(-1 * std::cos(w)), 0);
  p[B::Head] = V(F(-6 + 1.5 * std::cos(2 * w)), F(-2 * std::cos(w)), 0);  // eyes stay on the target
  // At phase 0 this arm is at 8, behind the body, while the left thigh is at its furthest forward,
  // so arm and leg on the same side swing in opposition. The right arm moves by only 7 degrees
  // either way, against 18 here.
  p[B::UpperArmL] = V(F(-10 + 18 * std::cos(w)), 0, 8);
  p[B::ForearmL] = V(F(-30 - 10 * (1 - std::cos(w))), 0, 0);
  p[B::UpperArmR] = V(F(-22 - 7 * std::cos(w)), 0, -12);
  p[B::ForearmR] = V(F(-62 - 4 * (1 + std::cos(w))), 0, 0);
  return p;
}

// The event times are seconds, not phases: 0.02 s is phase 0.025 and 0.42 s is phase 0.525, each
// just after a thigh has reached its furthest point forward. If the clip's length changes, they
// have to move with it.
ClipBuilder Walk() {
  ClipBuilder c("Walk", 0.8, true);
  c.Grounded().Cycle(WalkPose);
  c.Event(0.02, "PlayFootstepSound").Event(0.42, "PlayFootstepSound");  // left, then right heel down
  return c;
}

// Stepping back while facing the foe: the walk's legs run backwards, so each foot reaches behind and
// lands toes first, at the same pace. The torso stands upright, a touch back, instead of leaning into
// the step; the eyes stay level on the foe.
ClipBuilder WalkBack() {
  ClipBuilder c("WalkBack", 0.8, true);
  c.Grounded().Cycle([](double phase) {
    // Running the phase from 1 down to 0 plays the same steps in reverse, and the loop still
    // closes because both ends are the same pose. In WalkPose the toe-off comes at phase 0.58, so
    // here it falls at 0.42, which is 0.336 s into the clip; the right foot's 0.92 is 0.736 s. The
    // footstep events below use these times, rounded.
    BodyPose p = WalkPose(1.0 - phase);
    // Only the pitch is replaced, so the torso and head keep the yaw and roll that balance the
    // hips in WalkPose.
    p[B::Spine].x = -1;
    p[B::Chest].x = 1;
    p[B::Neck].x = 0;
    p[B::Head].x = -1;
    return p;
  });
  // The reversed toe-offs are where each foot now lands: the left at phase 0.42, the right at 0.92.
  c.Event(0.34, "PlayFootstepSound").Event(0.74, "PlayFootstepSound");
  return c;
}

// Holds the arms up before the face with a slight breath of one cycle a second. The opposite yaws,
// 22 on the right and -24 on the left, turn both arms inward. Guard supplies leg angles too, but
// Bones keeps them out of the clip, so a fighter can block while the Base layer walks.
ClipBuilder Block() {
  ClipBuilder c("Block", 1.0, true);
  c.Bones(kUpperBody).Cycle([](double phase) {
    BodyPose p = Guard();
    double s = std::sin(kTau * phase);
    p[B::Spine] = V(6, 0, 0);
    p[B::Chest] = V(F(9 + 1.0 * s), 0, 0);
    p[B::Neck] = V(5, 0, 0);
    p[B::Head] = V(8, 0, 0);  // chin tucked behind the arms
    p[B::UpperArmR] = V(F(-78 + 1.5 * s), 22, -5);
    p[B::ForearmR] = V(-88, 0, 0);
    p[B::HandR] = V(25, 0, 0);
    p[B::UpperArmL] = V(F(-72 + 1.5 * s), -24, 5);
    p[B::ForearmL] = V(-92, 0, 0);
    p[B::HandL] = V(10, 0, 0);
    return p;
  });
  return c;
}

// Added on top of whatever the body does: a snap back from the blow, a rebound, then settling.
ClipBuilder Hit() {
  // These angles are offsets, not a posture: the Reaction layer is additive, so the poses are
  // built from an all-zero pose instead of the stance. The clip begins and ends at zero, so it
  // adds nothing at either end and can start or stop without a step.
  ClipBuilder c("Hit", 0.45, false);
  BodyPose none;
  BodyPose snap = none.With({{B::Spine, V(-5, 4, 0)},
                             {B::Chest, V(-10, 6, 0)},
                             {B::Neck, V(-8, 0, 0)},
                             {B::Head, V(-14, -5, 0)},
                             {B::UpperArmR, V(12, 0, -14)},
                             {B::UpperArmL, V(12, 0, 14)}});
  // Goes the other way at about a third of the size: the chest pitches from -10 to 3 and the head
  // from -14 to 4, before both settle at zero.
  BodyPose rebound = none.With({{B::Spine, V(2, 1, 0)},
                                {B::Chest, V(3, 2, 0)},
                                {B::Neck, V(2, 0, 0)},
                                {B::Head, V(4, 0, 0)},
                                {B::UpperArmR, V(-3, 0, 3)},
                                {B::UpperArmL, V(-3, 0, -3)}});
  // These six bones are the same ones that the Reaction layer's mask names in Controller. Keep the
  // two lists in step.
  c.Bones({B::Spine, B::Chest, B::Neck, B::Head, B::UpperArmL, B::UpperArmR})
      .Beat(0.0, none)
      .Beat(0.07, snap, Ease::Out)
      .Beat(0.2, rebound)
      .Beat(0.45, none);
  return c;
}

// The pose is taken by value, so the caller's copy keeps its own height. Death uses this to set
// the last two heights by hand.
BodyPose WithHeight(BodyPose p, float h) {
  p.height = h;
  return p;
}

// Recoil, knees give, down onto the knees, slump forward.
ClipBuilder Death() {
  // This clip does not call Grounded, so the height in each pose is the one that gets written.
  // Standing and buckling take theirs from GroundedHeight, and the two kneeling poses get fixed
  // drops. Calling Grounded as well would add the legs' drop a second time.
  ClipBuilder c("Death", 1.3, false);
  BodyPose stand = Stance();
  stand.height = GroundedHeight(stand);
  // With copies the height along with the bones. The recoil leaves the legs and pelvis alone, so
  // the standing height it inherits still fits.
  BodyPose recoil = stand.With({{B::Spine, V(-8, 10, 0)},
                                {B::Chest, V(-12, 8, 0)},
                                {B::Head, V(-18, 0, 0)},
                                {B::UpperArmR, V(-30, 0, -45)},
                                {B::ForearmR, V(-20, 0, 0)},
                                {B::UpperArmL, V(-25, 0, 40)},
                                {B::ForearmL, V(-20, 0, 0)}});
  BodyPose buckle = recoil.With({{B::Pelvis, V(10, 0, 0)},
                                 {B::ThighL, V(-55, 0, 6)},
                                 {B::ShinL, V(95, 0, 0)},
                                 {B::FootL, V(-40, 0, 0)},
                                 {B::ThighR, V(-45, 0, -6)},
                                 {B::ShinR, V(85, 0, 0)},
                                 {B::FootR, V(-40, 0, 0)},
                                 {B::Spine, V(15, 4, 0)},
                                 {B::Chest, V(10, 0, 0)},
                                 {B::Head, V(10, 0, 0)},
                                 {B::UpperArmR, V(-10, 0, -20)},
                                 {B::ForearmR, V(-25, 0, 0)},
                                 {B::UpperArmL, V(-10, 0, 20)},
                                 {B::ForearmL, V(-25, 0, 0)}});
  // The legs have bent since the height was inherited, so it is worked out again. Without this the
  // pelvis would stay at standing height and the feet would leave the ground.
  buckle.height = GroundedHeight(buckle);
  // The left thigh's -5 cancels the pelvis's 5, so it stands upright, and the shin's 90 degrees
  // lay the lower leg out level behind the knee. The right leg comes within 5 degrees of the same
  // shape.
  BodyPose kneel = buckle.With({{B::Pelvis, V(5, 0, 0)},
                                {B::ThighL, V(-5, 0, 6)},
                                {B::ShinL, V(90, 0, 0)},
                                {B::FootL, V(30, 0, 0)},
                                {B::ThighR, V(-8, 0, -6)},
                                {B::ShinR, V(88, 0, 0)},
                                {B::FootR, V(30, 0, 0)},
                                {B::Spine, V(20, 0, 0)},
                                {B::Chest, V(18, 0, 0)},
                                {B::Neck, V(10, 0, 0)},
                                {B::Head, V(15, 0, 0)},
                                {B::UpperArmR, V(-5, 0, -8)},
                                {B::ForearmR, V(-15, 0, 0)},
                                {B::UpperArmL, V(-5, 0, 8)},
                                {B::ForearmL, V(-15, 0, 0)}});
  BodyPose slump = kneel.With({{B::Pelvis, V(20, 0, 0)},
                               {B::ThighL, V(-20, 0, 6)},
                               {B::ShinL, V(110, 0, 0)},
                               {B::ThighR, V(-22, 0, -6)},
                               {B::ShinR, V(112, 0, 0)},
                               {B::Spine, V(30, 0, 0)},
                               {B::Chest, V(25, 0, 0)},
                               {B::Neck, V(15, 0, 0)},
                               {B::Head, V(25, 0, 0)},
                               {B::UpperArmR, V(-20, 0, -5)},
                               {B::ForearmR, V(-10, 0, 0)},
                               {B::UpperArmL, V(-20, 0, 5)},
                               {B::ForearmL, V(-10, 0, 0)}});
  // The easing carries the weight: Out for the sharp recoil, In so that the collapse gathers
  // speed, Out again as the knees meet the ground. The drop deepens from 0.43 m to 0.5 m while the
  // body slumps over the last half second.
  c.Beat(0.0, stand)
      .Beat(0.15, recoil, Ease::Out)
      .Beat(0.5, buckle, Ease::In)
      .Beat(0.8, WithHeight(kneel, -0.43f), Ease::Out)
      .Beat(1.3, WithHeight(slump, -0.5f));
  return c;
}

// The pose a falling body's weak muscles pull toward: curled, arms up before the face, knees drawn up.
ClipBuilder Fall() {
  // The curl is reached at 0.35 s and given again at 0.6 s, so the clip holds still for its last
  // quarter second. No transition in the controller leads to the Fall state; it has to be entered
  // from outside, as the rig does. Grounded lets the pelvis height follow the legs as they draw
  // up.
  ClipBuilder c("Fall", 0.6, false);
  BodyPose brace = Stance().With({{B::Pelvis, V(15, 0, 0)},
                                  {B::Spine, V(20, 0, 0)},
                                  {B::Chest, V(18, 0, 0)},
                                  {B::Neck, V(12, 0, 0)},
                                  {B::Head, V(18, 0, 0)},
                                  {B::UpperArmR, V(-95, 25, -20)},
                                  {B::ForearmR, V(-100, 0, 0)},
                                  {B::HandR, V(20, 0, 0)},
                                  {B::UpperArmL, V(-95, -25, 20)},
                                  {B::ForearmL, V(-100, 0, 0)},
                                  {B::HandL, V(10, 0, 0)},
                                  {B::ThighL, V(-45, 0, 8)},
                                  {B::ShinL, V(80, 0, 0)},
                                  {B::FootL, V(-30, 0, 0)},
                                  {B::ThighR, V(-50, 0, -8)},
                                  {B::ShinR, V(85, 0, 0)},
                                  {B::FootR, V(-30, 0, 0)}});
  c.Grounded().Beat(0.0, Stance()).Beat(0.35, brace, Ease::Out).Beat(0.6, brace);
  return c;
}

// ---- attacks ----------------------------------------------------------------------------------------

// An upper-body swing: guard, wind-up (anticipation), a short hold of tension, the strike, the
// follow-through, back to guard. The swing sound comes as the wind-up ends, the window opens when the
// weapon starts its arc and closes when the arc ends, so it covers the arc and nothing else.
struct Swing {
  // Used as the clip's name, as its file name and as an entry in the controller's list of clips.
  const char* name;
  double length;
  // Seconds from the start of the clip, which must rise in this order and stay below the length,
  // because Attack passes them on as beats and PoseAt relies on sorted beats.
  double windup, strike, arcEnd, follow;
  // Each pose is the one reached at the time in the same place above: the wind-up pose at windup,
  // the tense pose at strike, the strike pose at arcEnd and the follow-through pose at follow. So
  // strikePose is where the blow ends, not where it starts.
  BodyPose windupPose, tensePose, strikePose, followPose;
};

// For SwordOverhead the arm is up at 0.30 s, tensed at 0.34, down at 0.50, through at 0.62 and
// back in guard at 0.90. The sound comes at 0.30, Attack at 0.34 and StopAttack at 0.52. Each
// easing shapes the movement that ends at its beat, so Ease::In belongs to the strike itself and
// the weapon is fastest at the end of its arc.
ClipBuilder Attack(const Swing& s) {
  ClipBuilder c(s.name, s.length, false);
  c.Bones(kUpperBody)
      .Beat(0.0, Guard())
      .Beat(s.windup, s.windupPose, Ease::Out)
      .Beat(s.strike, s.tensePose, Ease::Linear)
      .Beat(s.arcEnd, s.strikePose, Ease::In)
      .Beat(s.follow, s.followPose, Ease::Out)
      .Beat(s.length, Guard())
      .Event(s.windup, "PlaySwordSound")
      .Event(s.strike, "Attack")
      .Event(s.arcEnd + 0.02, "StopAttack");
  return c;
}

using Changes = std::initializer_list<std::pair<Bone, glm::vec3>>;
// The angles given replace the guard's; they are not added to it. A bone left out keeps its guard
// angle, so a left hand that a pose does not mention stays at 5 degrees of pitch.
BodyPose G(Changes c) { return Guard().With(c); }

// The order of the returned rows becomes the order of the clips in the controller's attack state,
// where a float parameter chooses among them. Moving a row therefore changes which swing stands at
// a given place. The same holds for the other weapon tables.
std::vector<Swing> SwordSwings() {
  // Adding the pitches of arm, forearm and hand tells how the weapon lies against the chest. Here
  // they make -165 - 70 - 20 = -255, so it hangs behind the back, and in overheadDown they make
  // -62 - 10 + 80 = 8. The strike carries it through 263 degrees.
  BodyPose overheadUp = G({{B::Spine, V(-6, 5, 0)},
                           {B::Chest, V(-12, 8, 0)},
                           {B::Neck, V(-4, 0, 0)},
                           {B::Head, V(-2, 0, 0)},
                           {B::UpperArmR, V(-165, 0, -10)},
                           {B::ForearmR, V(-70, 0, 0)},
                           {B::HandR, V(-20, 0, 0)},
                           {B::UpperArmL, V(-45, 0, 18)},
                           {B::ForearmL, V(-45, 0, 0)},
                           {B::HandL, V(0, 0, 0)}});
  BodyPose overheadDown = G({{B::Spine, V(16, -4, 0)},
                             {B::Chest, V(20, -6, 0)},
                             {B::Neck, V(2, 0, 0)},
                             {B::Head, V(2, 0, 0)},
                             {B::UpperArmR, V(-62, 8, 0)},
                             {B::ForearmR, V(-10, 0, 0)},
                             {B::HandR, V(80, 0, 0)},
                             {B::UpperArmL, V(15, 0, 15)},
                             {B::ForearmL, V(-60, 0, 0)},
                             {B::HandL, V(0, 0, 0)}});
  // The spine and chest turn 55 degrees to the right while the neck and head turn 35 back, so the
  // face stays within 20 degrees of the front.
  BodyPose foreBack = G({{B::Spine, V(2, -15, 0)},
                         {B::Chest, V(4, -40, 0)},
                         {B::Neck, V(0, 15, 0)},
                         {B::Head, V(-4, 20, 0)},
                         {B::UpperArmR, V(-80, -45, -5)},
                         {B::ForearmR, V(-45, 0, 0)},
                         {B::HandR, V(55, 0, 0)},
                         {B::UpperArmL, V(-55, -45, 0)},
                         {B::ForearmL, V(-60, 0, 0)},
                         {B::HandL, V(0, 0, 0)}});
  // The torso now stands 50 degrees to the left, 105 from the wind-up, and the arm's own yaw goes
  // from -45 to 25. The neck and head turn the other way again to hold the gaze.
  BodyPose foreAcross = G({{B::Spine, V(6, 15, 0)},
                           {B::Chest, V(8, 35, 0)},
                           {B::Neck, V(0, -12, 0)},
                           {B::Head, V(-4, -18, 0)},
                           {B::UpperArmR, V(-85, 25, 0)},
                           {B::ForearmR, V(-10, 0, 0)},
                           {B::HandR, V(65, 0, 0)},
                           {B::UpperArmL, V(20, 20, 20)},
                           {B::ForearmL, V(-55, 0, 0)},
                           {B::HandL, V(0, 0, 0)}});
  // The mirror of the forehand: the torso winds 53 degrees to the left, and the right arm reaches
  // across the chest with a yaw of 72 and a bent elbow. backOut then opens the torso to 50 degrees
  // on the right and straightens the arm.
  BodyPose backLoad = G({{B::Spine, V(2, 15, 0)},
                         {B::Chest, V(4, 38, 0)},
                         {B::Neck, V(0, -14, 0)},
                         {B::Head, V(-4, -18, 0)},
                         {B::UpperArmR, V(-75, 72, 0)},
                         {B::ForearmR, V(-95, 0, 0)},
                         {B::HandR, V(40, 0, 0)},
                         {B::UpperArmL, V(10, 0, 20)},
                         {B::ForearmL, V(-40, 0, 0)}});
  BodyPose backOut = G({{B::Spine, V(6, -15, 0)},
                        {B::Chest, V(8, -35, 0)},
                        {B::Neck, V(0, 12, 0)},
                        {B::Head, V(-4, 16, 0)},
                        {B::UpperArmR, V(-88, -20, -10)},
                        {B::ForearmR, V(-8, 0, 0)},
                        {B::HandR, V(60, 0, 0)},
                        {B::UpperArmL, V(-50, -30, 10)},
                        {B::ForearmL, V(-60, 0, 0)}});
  // The arm's pitches cancel at both ends of the thrust: 28 - 100 + 72 here and -86 + 0 + 86 in
  // thrustOut. The weapon keeps its pitch against the chest while the elbow straightens, which
  // makes this a stab and not a swing. When one of these angles changes, let the hand take up the
  // difference.
  BodyPose thrustBack = G({{B::Spine, V(-4, -10, 0)},
                           {B::Chest, V(-2, -25, 0)},
                           {B::Neck, V(0, 10, 0)},
                           {B::Head, V(-2, 15, 0)},
                           {B::UpperArmR, V(28, 0, -15)},
                           {B::ForearmR, V(-100, 0, 0)},
                           {B::HandR, V(72, 0, 0)},
                           {B::UpperArmL, V(-60, -20, 0)},
                           {B::ForearmL, V(-30, 0, 0)},
                           {B::HandL, V(0, 0, 0)}});
  BodyPose thrustOut = G({{B::Spine, V(12, 8, 0)},
                          {B::Chest, V(10, 20, 0)},
                          {B::Neck, V(-6, -8, 0)},
                          {B::Head, V(-8, -12, 0)},
                          {B::UpperArmR, V(-86, 10, 0)},
                          {B::ForearmR, V(0, 0, 0)},
                          {B::HandR, V(86, 0, 0)},
                          {B::UpperArmL, V(25, 0, 15)},
                          {B::ForearmL, V(-70, 0, 0)},
                          {B::HandL, V(0, 0, 0)}});
  // The rows fill Swing by position: name, length, the four times, then the four poses. Swapped
  // numbers would still compile, so keep to the order. The tense pose winds a little further than
  // the wind-up, such as a chest yaw of -44 after -40, and the follow-through carries on past the
  // strike pose, so the body does not freeze at either point.
  return {
      {"SwordOverhead", 0.9, 0.30, 0.34, 0.50, 0.62, overheadUp,
       overheadUp.With({{B::UpperArmR, V(-172, 0, -8)}, {B::Chest, V(-14, 8, 0)}}), overheadDown,
       overheadDown.With({{B::Spine, V(20, -5, 0)},
                          {B::Chest, V(24, -8, 0)},
                          {B::UpperArmR, V(-38, 14, 0)},
                          {B::ForearmR, V(-6, 0, 0)},
                          {B::HandR, V(85, 0, 0)}})},
      {"SwordForehand", 0.8, 0.27, 0.30, 0.46, 0.56, foreBack, foreBack.With({{B::Chest, V(4, -44, 0)}}), foreAcross,
       foreAcross.With({{B::Spine, V(6, 18, 0)},
                        {B::Chest, V(8, 48, 0)},
                        {B::UpperArmR, V(-72, 50, 0)},
                        {B::ForearmR, V(-30, 0, 0)}})},
      {"SwordBackhand", 0.8, 0.27, 0.30, 0.46, 0.56, backLoad, backLoad.With({{B::Chest, V(4, 42, 0)}}), backOut,
       backOut.With({{B::Chest, V(8, -50, 0)}, {B::UpperArmR, V(-78, -45, -15)}, {B::ForearmR, V(-20, 0, 0)}})},
      {"SwordThrust", 0.75, 0.25, 0.28, 0.40, 0.48, thrustBack, thrustBack.With({{B::UpperArmR, V(32, 0, -15)}}),
       thrustOut, thrustOut.With({{B::Spine, V(15, 10, 0)}, {B::Chest, V(12, 24, 0)}, {B::UpperArmR, V(-89, 12, 0)}})},
  };
}

std::vector<Swing> HandSwings() {
  // The left arm's guard, shared by the jab's wind-up, the hook and the uppercut, so that the fist
  // stays up while the right arm strikes. The jab's strike and the hammer blow give their own
  // left-arm angles.
  const std::pair<Bone, glm::vec3> leftGuardUpper{B::UpperArmL, V(-35, -15, 0)};
  const std::pair<Bone, glm::vec3> leftGuardFore{B::ForearmL, V(-120, 0, 0)};
  // The fist is drawn back with the elbow behind the body, and the torso is turned 30 degrees to
  // the right. Every pose in this function sets the right hand to zero, because the guard bends
  // that wrist by 35 degrees to hold a weapon up.
  BodyPose jabBack = G({{B::Spine, V(0, -8, 0)},
                        {B::Chest, V(2, -22, 0)},
                        {B::Neck, V(0, 8, 0)},
                        {B::Head, V(-4, 12, 0)},
                        {B::UpperArmR, V(22, 0, -22)},
                        {B::ForearmR, V(-125, 0, 0)},
                        {B::HandR, V(0, 0, 0)},
                        leftGuardUpper,
                        leftGuardFore,
                        {B::HandL, V(0, 0, 0)}});
  // The forearm goes from -125 to -4, almost straight, while the torso turns from 30 degrees right
  // to 32 left and adds its own reach to the punch.
  BodyPose jabOut = G({{B::Spine, V(10, 8, 0)},
                       {B::Chest, V(8, 24, 0)},
                       {B::Neck, V(-4, -10, 0)},
                       {B::Head, V(-6, -14, 0)},
                       {B::UpperArmR, V(-88, 14, 0)},
                       {B::ForearmR, V(-4, 0, 0)},
                       {B::HandR, V(0, 0, 0)},
                       {B::UpperArmL, V(-30, -15, 0)},
                       {B::ForearmL, V(-125, 0, 0)},
                       {B::HandL, V(0, 0, 0)}});
  // The roll of -78 lifts the upper arm out to the side, close to shoulder height. It is the same
  // in hookAcross and the elbow stays bent, so the fist travels round on the arm's yaw, from -10
  // to 62, and on the torso's turn from 52 degrees right to 50 left.
  BodyPose hookBack = G({{B::Spine, V(2, -14, 0)},
                         {B::Chest, V(4, -38, 0)},
                         {B::Neck, V(0, 14, 0)},
                         {B::Head, V(-4, 20, 0)},
                         {B::UpperArmR, V(-10, -10, -78)},
                         {B::ForearmR, V(-95, 0, 0)},
                         {B::HandR, V(0, 0, 0)},
                         leftGuardUpper,
                         leftGuardFore});
  BodyPose hookAcross = G({{B::Spine, V(6, 14, 0)},
                           {B::Chest, V(8, 36, 0)},
                           {B::Neck, V(0, -12, 0)},
                           {B::Head, V(-4, -18, 0)},
                           {B::UpperArmR, V(-10, 62, -78)},
                           {B::ForearmR, V(-88, 0, 0)},
                           {B::HandR, V(0, 0, 0)},
                           leftGuardUpper,
                           leftGuardFore});
  // The body crouches over the blow with 26 degrees of forward lean from spine and chest.
  // upperHigh leans 16 degrees back, so the trunk adds 42 degrees of lift as the upper arm swings
  // from 18 behind to 105 up in front.
  BodyPose upperLow = G({{B::Spine, V(16, -8, 0)},
                         {B::Chest, V(10, -20, 0)},
                         {B::Neck, V(-8, 0, 0)},
                         {B::Head, V(-10, 10, 0)},
                         {B::UpperArmR, V(18, 0, -12)},
                         {B::ForearmR, V(-75, 0, 0)},
                         {B::HandR, V(0, 0, 0)},
                         leftGuardUpper,
                         leftGuardFore});
  BodyPose upperHigh = G({{B::Spine, V(-8, 8, 0)},
                          {B::Chest, V(-8, 18, 0)},
                          {B::Neck, V(2, 0, 0)},
                          {B::Head, V(-2, -10, 0)},
                          {B::UpperArmR, V(-105, 12, -5)},
                          {B::ForearmR, V(-105, 0, 0)},
                          {B::HandR, V(0, 0, 0)},
                          leftGuardUpper,
                          leftGuardFore});
  // The neck is not named here or in hammerDown, so it keeps the guard's -3 throughout the blow.
  BodyPose hammerUp = G({{B::Spine, V(-5, 6, 0)},
                         {B::Chest, V(-10, 8, 0)},
                         {B::Head, V(-2, 0, 0)},
                         {B::UpperArmR, V(-168, 0, -12)},
                         {B::ForearmR, V(-45, 0, 0)},
                         {B::HandR, V(0, 0, 0)},
                         {B::UpperArmL, V(-40, -10, 10)},
                         {B::ForearmL, V(-90, 0, 0)}});
  BodyPose hammerDown = G({{B::Spine, V(18, -4, 0)},
                           {B::Chest, V(16, -6, 0)},
                           {B::Head, V(4, 0, 0)},
                           {B::UpperArmR, V(-52, 10, 0)},
                           {B::ForearmR, V(-18, 0, 0)},
                           {B::HandR, V(0, 0, 0)},
                           {B::UpperArmL, V(10, 0, 15)},
                           {B::ForearmL, V(-70, 0, 0)}});
  // Bare hands are the quickest of the four weapons: the jab lasts 0.6 s with an arc of 0.10 s,
  // against 0.75 s and 0.12 s for the sword's thrust.
  return {
      {"HandJab", 0.6, 0.17, 0.20, 0.30, 0.36, jabBack, jabBack.With({{B::Chest, V(2, -25, 0)}}), jabOut,
       jabOut.With({{B::Spine, V(12, 9, 0)}})},
      {"HandHook", 0.65, 0.20, 0.23, 0.35, 0.43, hookBack, hookBack.With({{B::Chest, V(4, -42, 0)}}), hookAcross,
       hookAcross.With({{B::Chest, V(8, 50, 0)}, {B::UpperArmR, V(-10, 85, -75)}})},
      {"HandUppercut", 0.65, 0.20, 0.23, 0.35, 0.42, upperLow, upperLow.With({{B::Spine, V(18, -8, 0)}}), upperHigh,
       upperHigh.With({{B::Spine, V(-10, 10, 0)}, {B::UpperArmR, V(-118, 14, -5)}})},
      {"HandHammer", 0.7, 0.25, 0.28, 0.42, 0.50, hammerUp, hammerUp.With({{B::UpperArmR, V(-174, 0, -10)}}),
       hammerDown, hammerDown.With({{B::Spine, V(22, -4, 0)}, {B::UpperArmR, V(-34, 12, 0)}})},
  };
}

// Two hands on the shaft: the right carries it, the left guides it ahead.
std::vector<Swing> PitchforkSwings() {
  // The right arm's pitches again cancel, 30 - 95 + 65, and come to -3 in thrustOut, so the shaft
  // stays close to level with the chest. Both elbows straighten during the thrust, the right from
  // -95 to -8 and the left from -55 to -6, to keep both hands travelling forward together.
  BodyPose thrustBack = G({{B::Spine, V(-4, -12, 0)},
                           {B::Chest, V(-2, -30, 0)},
                           {B::Neck, V(0, 12, 0)},
                           {B::Head, V(-2, 18, 0)},
                           {B::UpperArmR, V(30, 0, -20)},
                           {B::ForearmR, V(-95, 0, 0)},
                           {B::HandR, V(65, 0, 0)},
                           {B::UpperArmL, V(-45, -35, 0)},
                           {B::ForearmL, V(-55, 0, 0)},
                           {B::HandL, V(20, 0, 0)}});
  BodyPose thrustOut = G({{B::Spine, V(18, 4, 0)},
                          {B::Chest, V(12, 10, 0)},
                          {B::Neck, V(-8, -4, 0)},
                          {B::Head, V(-10, -6, 0)},
                          {B::UpperArmR, V(-75, 18, 0)},
                          {B::ForearmR, V(-8, 0, 0)},
                          {B::HandR, V(80, 0, 0)},
                          {B::UpperArmL, V(-82, -12, 0)},
                          {B::ForearmL, V(-6, 0, 0)},
                          {B::HandL, V(20, 0, 0)}});
  // Both upper arms go overhead, to -150 and -140, and come down to -60 and -70. The trunk turns a
  // backward lean of 20 degrees into a forward lean of 43, which puts the body's weight behind the
  // stab. There is no yaw in the trunk, so the blow comes straight down.
  BodyPose stabUp = G({{B::Spine, V(-8, 0, 0)},
                       {B::Chest, V(-12, 0, 0)},
                       {B::Neck, V(-4, 0, 0)},
                       {B::Head, V(-2, 0, 0)},
                       {B::UpperArmR, V(-150, 10, -15)},
                       {B::ForearmR, V(-35, 0, 0)},
                       {B::HandR, V(70, 0, 0)},
                       {B::UpperArmL, V(-140, -15, 15)},
                       {B::ForearmL, V(-40, 0, 0)},
                       {B::HandL, V(40, 0, 0)}});
  BodyPose stabDown = G({{B::Spine, V(25, 0, 0)},
                         {B::Chest, V(18, 0, 0)},
                         {B::Neck, V(-10, 0, 0)},
                         {B::Head, V(-6, 0, 0)},
                         {B::UpperArmR, V(-60, 12, 0)},
                         {B::ForearmR, V(-20, 0, 0)},
                         {B::HandR, V(95, 0, 0)},
                         {B::UpperArmL, V(-70, -15, 0)},
                         {B::ForearmL, V(-25, 0, 0)},
                         {B::HandL, V(40, 0, 0)}});
  // Both upper arms keep a pitch between -70 and -75 from here to sweepAcross, so the sweep stays
  // level. The movement comes from yaw: the torso goes from 63 degrees right to 60 left, the right
  // arm from -40 to 25 and the left from -60 to 10.
  BodyPose sweepBack = G({{B::Spine, V(2, -18, 0)},
                          {B::Chest, V(4, -45, 0)},
                          {B::Neck, V(0, 16, 0)},
                          {B::Head, V(-4, 24, 0)},
                          {B::UpperArmR, V(-70, -40, -10)},
                          {B::ForearmR, V(-30, 0, 0)},
                          {B::HandR, V(60, 0, 0)},
                          {B::UpperArmL, V(-70, -60, 0)},
                          {B::ForearmL, V(-30, 0, 0)},
                          {B::HandL, V(30, 0, 0)}});
  BodyPose sweepAcross = G({{B::Spine, V(6, 18, 0)},
                            {B::Chest, V(8, 42, 0)},
                            {B::Neck, V(0, -14, 0)},
                            {B::Head, V(-4, -22, 0)},
                            {B::UpperArmR, V(-75, 25, 0)},
                            {B::ForearmR, V(-20, 0, 0)},
                            {B::HandR, V(60, 0, 0)},
                            {B::UpperArmL, V(-70, 10, 0)},
                            {B::ForearmL, V(-35, 0, 0)},
                            {B::HandL, V(30, 0, 0)}});
  // The trunk starts 30 degrees forward and ends 18 degrees back, while the right upper arm rises
  // through 140 degrees and the left through 110.
  BodyPose riseLow = G({{B::Spine, V(18, -6, 0)},
                        {B::Chest, V(12, -15, 0)},
                        {B::Neck, V(-8, 0, 0)},
                        {B::Head, V(-10, 8, 0)},
                        {B::UpperArmR, V(20, 0, -15)},
                        {B::ForearmR, V(-40, 0, 0)},
                        {B::HandR, V(40, 0, 0)},
                        {B::UpperArmL, V(-20, -20, 0)},
                        {B::ForearmL, V(-30, 0, 0)},
                        {B::HandL, V(20, 0, 0)}});
  BodyPose riseHigh = G({{B::Spine, V(-8, 6, 0)},
                         {B::Chest, V(-10, 12, 0)},
                         {B::Neck, V(2, 0, 0)},
                         {B::Head, V(-4, -6, 0)},
                         {B::UpperArmR, V(-120, 10, -10)},
                         {B::ForearmR, V(-25, 0, 0)},
                         {B::HandR, V(40, 0, 0)},
                         {B::UpperArmL, V(-130, -15, 10)},
                         {B::ForearmL, V(-30, 0, 0)},
                         {B::HandL, V(20, 0, 0)}});
  // The names say "Pitchforks" in the plural, like the weapon's key in FighterAnimationFiles and
  // its parameters in Controller. The follow-through poses name only the bones that move on; the
  // others stay as the strike left them.
  return {
      {"PitchforksThrust", 0.9, 0.32, 0.35, 0.50, 0.60, thrustBack, thrustBack.With({{B::UpperArmR, V(34, 0, -20)}}),
       thrustOut,
       thrustOut.With({{B::Spine, V(22, 5, 0)}, {B::UpperArmR, V(-80, 18, 0)}, {B::UpperArmL, V(-86, -10, 0)}})},
      {"PitchforksOverhead", 0.95, 0.35, 0.38, 0.55, 0.65, stabUp, stabUp.With({{B::Chest, V(-14, 0, 0)}}), stabDown,
       stabDown.With({{B::Spine, V(28, 0, 0)},
                      {B::Chest, V(20, 0, 0)},
                      {B::UpperArmR, V(-48, 12, 0)},
                      {B::UpperArmL, V(-60, -15, 0)}})},
      {"PitchforksSweep", 0.9, 0.30, 0.33, 0.50, 0.60, sweepBack, sweepBack.With({{B::Chest, V(4, -48, 0)}}),
       sweepAcross,
       sweepAcross.With({{B::Chest, V(8, 55, 0)}, {B::UpperArmR, V(-68, 45, 0)}, {B::UpperArmL, V(-60, 30, 0)}})},
      {"PitchforksRising", 0.85, 0.30, 0.33, 0.48, 0.56, riseLow, riseLow.With({{B::Spine, V(20, -6, 0)}}), riseHigh,
       riseHigh.With({{B::Spine, V(-10, 6, 0)}, {B::UpperArmR, V(-132, 10, -10)}, {B::UpperArmL, V(-140, -15, 10)}})},
  };
}

// Heavier and slower than the sword: bigger wind-ups, deeper follow-through.
std::vector<Swing> AxeSwings() {
  // Both arms lift the axe, the left to -160, where the sword's overhead keeps the left arm at
  // -45. The trunk then swings from 23 degrees back to 46 forward, 69 in all against 54 for the
  // sword.
  BodyPose chopUp = G({{B::Spine, V(-8, 8, 0)},
                       {B::Chest, V(-15, 10, 0)},
                       {B::Neck, V(-5, 0, 0)},
                       {B::Head, V(-2, 0, 0)},
                       {B::UpperArmR, V(-170, 5, -10)},
                       {B::ForearmR, V(-80, 0, 0)},
                       {B::HandR, V(-25, 0, 0)},
                       {B::UpperArmL, V(-160, -10, 10)},
                       {B::ForearmL, V(-75, 0, 0)},
                       {B::HandL, V(-10, 0, 0)}});
  BodyPose chopDown = G({{B::Spine, V(22, -4, 0)},
                         {B::Chest, V(24, -6, 0)},
                         {B::Neck, V(2, 0, 0)},
                         {B::Head, V(4, 0, 0)},
                         {B::UpperArmR, V(-55, 8, 0)},
                         {B::ForearmR, V(-8, 0, 0)},
                         {B::HandR, V(85, 0, 0)},
                         {B::UpperArmL, V(-50, -10, 0)},
                         {B::ForearmL, V(-15, 0, 0)},
                         {B::HandL, V(40, 0, 0)}});
  // The roll of spine and chest makes this cut diagonal: it goes from -14 degrees here to 14 in
  // foreLow, while the right upper arm drops from -140 to -40 and the torso turns from 53 degrees
  // right to 53 left.
  BodyPose foreHigh = G({{B::Spine, V(-4, -15, -6)},
                         {B::Chest, V(-6, -38, -8)},
                         {B::Neck, V(0, 14, 0)},
                         {B::Head, V(-2, 20, 0)},
                         {B::UpperArmR, V(-140, -45, -20)},
                         {B::ForearmR, V(-60, 0, 0)},
                         {B::HandR, V(20, 0, 0)},
                         {B::UpperArmL, V(-60, -40, 0)},
                         {B::ForearmL, V(-60, 0, 0)}});
  BodyPose foreLow = G({{B::Spine, V(18, 15, 6)},
                        {B::Chest, V(14, 38, 8)},
                        {B::Neck, V(-4, -12, 0)},
                        {B::Head, V(-4, -18, 0)},
                        {B::UpperArmR, V(-40, 20, 0)},
                        {B::ForearmR, V(-10, 0, 0)},
                        {B::HandR, V(70, 0, 0)},
                        {B::UpperArmL, V(20, 15, 20)},
                        {B::ForearmL, V(-60, 0, 0)}});
  // The forehand's path in reverse, from low on the left to high on the right. The upper arm rises
  // from -30 to -135, the trunk goes from 24 degrees forward to 14 back, and its turn goes from 55
  // degrees left to 50 right.
  BodyPose backLow = G({{B::Spine, V(14, 15, 4)},
                        {B::Chest, V(10, 40, 6)},
                        {B::Neck, V(-4, -14, 0)},
                        {B::Head, V(-6, -20, 0)},
                        {B::UpperArmR, V(-30, 62, 0)},
                        {B::ForearmR, V(-30, 0, 0)},
                        {B::HandR, V(50, 0, 0)},
                        {B::UpperArmL, V(10, 0, 20)},
                        {B::ForearmL, V(-40, 0, 0)}});
  BodyPose backHigh = G({{B::Spine, V(-6, -14, -4)},
                         {B::Chest, V(-8, -36, -6)},
                         {B::Neck, V(2, 12, 0)},
                         {B::Head, V(-2, 18, 0)},
                         {B::UpperArmR, V(-135, -10, -20)},
                         {B::ForearmR, V(-20, 0, 0)},
                         {B::HandR, V(40, 0, 0)},
                         {B::UpperArmL, V(-50, -30, 10)},
                         {B::ForearmL, V(-60, 0, 0)}});
  // The widest turn of all the swings: spine and chest stand 75 degrees to the right here and 68
  // to the left in sweepAcross. The neck and head turn back by 50 degrees in the wind-up, so that
  // the face does not follow the shoulders all the way.
  BodyPose sweepBack = G({{B::Spine, V(10, -20, 0)},
                          {B::Chest, V(6, -55, 0)},
                          {B::Neck, V(0, 20, 0)},
                          {B::Head, V(-6, 30, 0)},
                          {B::UpperArmR, V(-50, -45, -10)},
                          {B::ForearmR, V(-25, 0, 0)},
                          {B::HandR, V(55, 0, 0)},
                          {B::UpperArmL, V(-50, -90, 0)},
                          {B::ForearmL, V(-40, 0, 0)}});
  BodyPose sweepAcross = G({{B::Spine, V(12, 20, 0)},
                            {B::Chest, V(8, 48, 0)},
                            {B::Neck, V(0, -16, 0)},
                            {B::Head, V(-6, -26, 0)},
                            {B::UpperArmR, V(-60, 20, 0)},
                            {B::ForearmR, V(-10, 0, 0)},
                            {B::HandR, V(60, 0, 0)},
                            {B::UpperArmL, V(10, 30, 25)},
                            {B::ForearmL, V(-50, 0, 0)}});
  // The extra weight lies in the preparation and not in the blow. AxeOverhead winds up for 0.38 s
  // where the sword takes 0.30, yet both arcs last 0.16 s, from 0.42 to 0.58 here and from 0.34 to
  // 0.50 there. The time in which a hit can land is therefore the same.
  return {
      {"AxeOverhead", 1.0, 0.38, 0.42, 0.58, 0.70, chopUp,
       chopUp.With({{B::Chest, V(-17, 10, 0)}, {B::UpperArmR, V(-176, 5, -8)}}), chopDown,
       chopDown.With({{B::Spine, V(28, -5, 0)},
                      {B::Chest, V(30, -8, 0)},
                      {B::UpperArmR, V(-30, 12, 0)},
                      {B::UpperArmL, V(-28, -10, 0)}})},
      {"AxeForehand", 0.9, 0.32, 0.36, 0.52, 0.62, foreHigh, foreHigh.With({{B::Chest, V(-6, -42, -8)}}), foreLow,
       foreLow.With({{B::Spine, V(22, 18, 6)}, {B::Chest, V(16, 48, 8)}, {B::UpperArmR, V(-28, 40, 0)}})},
      {"AxeBackhand", 0.9, 0.32, 0.36, 0.52, 0.62, backLow, backLow.With({{B::Chest, V(10, 44, 6)}}), backHigh,
       backHigh.With({{B::Chest, V(-10, -46, -6)}, {B::UpperArmR, V(-150, -25, -20)}})},
      {"AxeSweep", 0.95, 0.35, 0.39, 0.56, 0.66, sweepBack, sweepBack.With({{B::Chest, V(6, -58, 0)}}), sweepAcross,
       sweepAcross.With({{B::Chest, V(8, 60, 0)}, {B::UpperArmR, V(-55, 45, 0)}})},
  };
}

// ---- the controller ---------------------------------------------------------------------------------

J Param(const char* name, const char* type) { return J{{"name", name}, {"type", type}}; }
// The three forms make three kinds of condition: the name alone for triggers, "is" for a bool that
// must have a given value, and "op" with "value" for comparing a float.
J When(const char* param) { return J{{"param", param}}; }
J When(const char* param, bool is) { return J{{"param", param}, {"is", is}}; }
J When(const char* param, const char* op, double value) { return J{{"param", param}, {"op", op}, {"value", value}}; }

// Builds a document with the parameters and three layers. A braced list whose items are all pairs
// starting with a string becomes a JSON object, so lists that must stay arrays are wrapped in
// J::array, even those with a single item.
J Controller(const std::vector<std::pair<std::string, std::vector<Swing>>>& weapons) {
  J doc;
  // Each weapon key passed in needs a float of its own name and a trigger named "Attack" plus that
  // name, since the loop over the weapons below refers to both. "Mace" has only the float.
  // "WalkForward" defaults to 1, so a fighter that never writes it walks forwards.
  doc["parameters"] =
      J::array({Param("isWalking", "bool"), Param("Block", "bool"), Param("Sword", "float"), Param("Hand", "float"),
                Param("Pitchforks", "float"), Param("Axe", "float"), Param("Mace", "float"),
                Param("AttackSword", "trigger"), Param("AttackHand", "trigger"), Param("AttackPitchforks", "trigger"),
                Param("AttackAxe", "trigger"), Param("Hit", "trigger"), Param("Death", "trigger"),
                Param("Action", "bool"), J{{"name", "WalkForward"}, {"type", "float"}, {"default", 1.0}}});

  J base = {{"name", "Base"}, {"blend", "override"}, {"mask", "all"}, {"default", "Idle"}};
  base["states"] = J::array({J{{"name", "Idle"}, {"clip", "Idle"}}, J{{"name", "Walk"}, {"clip", "Walk"}},
                             J{{"name", "WalkBack"}, {"clip", "WalkBack"}}, J{{"name", "Death"}, {"clip", "Death"}},
                             J{{"name", "Fall"}, {"clip", "Fall"}}});
  // From Idle both walk conditions hold when the heading is, say, -0.9, and the narrower one for
  // WalkBack is listed first. The limits -0.5 and -0.25 are the cosines of 120 and about 105
  // degrees. At -0.4 neither of the switches between Walk and WalkBack applies, so the current
  // walk carries on.
  base["transitions"] = J::array({
      // The rig cross-fades a dying enemy into "Fall" with "Action" set; "Death" must not take it back.
      J{{"from", "Any"},
        {"to", "Death"},
        {"when", J::array({When("Death"), When("Action", false)})},
        {"duration", 0.2}},
      // "WalkForward" is the walk's heading against the facing (1 ahead, -1 straight back). Backward
      // steps start past 120 degrees from the facing and end inside 105, so a heading near the edge
      // does not flicker between the two.
      J{{"from", "Idle"},
        {"to", "WalkBack"},
        {"when", J::array({When("isWalking", true), When("WalkForward", "<", -0.5)})},
        {"duration", 0.2}},
      J{{"from", "Idle"}, {"to", "Walk"}, {"when", J::array({When("isWalking", true)})}, {"duration", 0.2}},
      J{{"from", J::array({"Walk", "WalkBack"})},
        {"to", "Idle"},
        {"when", J::array({When("isWalking", false)})},
        {"duration", 0.25}},
      J{{"from", "Walk"}, {"to", "WalkBack"}, {"when", J::array({When("WalkForward", "<", -0.5)})}, {"duration", 0.2}},
      J{{"from", "WalkBack"}, {"to", "Walk"}, {"when", J::array({When("WalkForward", ">", -0.25)})}, {"duration", 0.2}},
  });

  J upperMask = J::array();
  for (Bone b : kUpperBody) upperMask.push_back(std::string(kBones[IndexOf(b)].name));
  J upper = {{"name", "UpperBody"}, {"blend", "override"}, {"mask", upperMask}, {"default", "Empty"}};
  // "Empty" names no clip. It is the state the layer starts in and the one that swings and blocks
  // return to.
  J states = J::array({J{{"name", "Empty"}}, J{{"name", "Block"}, {"clip", "Block"}}});
  J transitions = J::array();
  // Nothing interrupts a swing: it always plays through its StopAttack, so its window always closes.
  for (const auto& [weapon, swings] : weapons) {
    J clips = J::array();
    // Keeps the order of the weapon's table, because the variant float picks from this list.
    for (const auto& s : swings) clips.push_back(s.name);
    // The mace fires the sword's trigger but writes its own variant float; only one of the two is
    // ever written for a fighter, and the state sums them.
    J by = weapon == "Sword" ? J::array({"Sword", "Mace"}) : J(weapon);
    // The state and its trigger share one name, such as "AttackSword", so the same string serves
    // for both.
    std::string state = "Attack" + weapon;
    states.push_back(J{{"name", state}, {"clips", clips}, {"chooseBy", by}});
    transitions.push_back(J{{"from", J::array({"Empty", "Block"})},
                            {"to", state},
                            {"when", J::array({When(state.c_str())})},
                            {"duration", 0.1}});
    // Taking exitTime as a share of the clip, SwordOverhead leaves at 0.8 of 0.9 s, which is 0.72
    // s and well after its StopAttack at 0.52 s. A swing with a later arcEnd has to keep that
    // margin, or the fade would begin before its window closes.
    transitions.push_back(J{{"from", state}, {"to", "Empty"}, {"exitTime", 0.8}, {"duration", 0.2}});
  }
  // No transition leads out of "Dead", so the upper body does not block or strike again once it
  // gets there. The two ways in are the Death trigger and the Action bool. Both start from Empty
  // or Block, so a swing under way goes back to Empty first.
  states.push_back(J{{"name", "Dead"}});
  transitions.push_back(J{
      {"from", J::array({"Empty", "Block"})}, {"to", "Dead"}, {"when", J::array({When("Death")})}, {"duration", 0.2}});
  transitions.push_back(J{{"from", J::array({"Empty", "Block"})},
                          {"to", "Dead"},
                          {"when", J::array({When("Action", true)})},
                          {"duration", 0.12}});
  // Blocking starts only from Empty. If Block is still held when a swing ends, the layer passes
  // through Empty and then raises the guard again.
  transitions.push_back(
      J{{"from", "Empty"}, {"to", "Block"}, {"when", J::array({When("Block", true)})}, {"duration", 0.15}});
  transitions.push_back(
      J{{"from", "Block"}, {"to", "Empty"}, {"when", J::array({When("Block", false)})}, {"duration", 0.15}});
  upper["states"] = states;
  upper["transitions"] = transitions;

  // Hits add a flinch on top of whatever the body is doing, so a blow never cuts a swing short.
  J reaction = {{"name", "Reaction"},
                {"blend", "additive"},
                {"mask", J::array({"Spine", "Chest", "Neck", "Head", "UpperArm.L", "UpperArm.R"})},
                {"default", "Steady"}};
  reaction["states"] = J::array({J{{"name", "Steady"}}, J{{"name", "Hit"}, {"clip", "Hit"}}});
  // "toSelf" lets a second hit restart the flinch while the first is still playing. At an exitTime
  // of 1.0 the Hit clip has come back to zero offsets, so the return to Steady has nothing left to
  // fade.
  reaction["transitions"] = J::array({
      J{{"from", "Any"}, {"to", "Hit"}, {"when", J::array({When("Hit")})}, {"duration", 0.05}, {"toSelf", true}},
      J{{"from", "Hit"}, {"to", "Steady"}, {"exitTime", 1.0}, {"duration", 0.05}},
  });
  // Base covers the whole body, UpperBody overrides its masked bones, and Reaction adds its
  // offsets, so the additive layer comes last.
  doc["layers"] = J::array({base, upper, reaction});
  return doc;
}

}  // namespace

// One table of weapons serves both the attack clips and the controller, so each clip the
// controller names in an attack state has a file. The result is 7 body clips, 16 swings and the
// controller, 24 files in all, as pairs of file name and text; nothing is written to disk here.
std::vector<std::pair<std::string, std::string>> FighterAnimationFiles() {
  std::vector<std::pair<std::string, std::vector<Swing>>> weapons = {
      {"Sword", SwordSwings()}, {"Hand", HandSwings()}, {"Pitchforks", PitchforkSwings()}, {"Axe", AxeSwings()}};
  // These names are repeated by hand as states and clips in Controller, so a clip that is renamed
  // or added here has to be changed there too.
  std::vector<ClipBuilder> clips = {Idle(), Walk(), WalkBack(), Block(), Hit(), Death(), Fall()};
  for (const auto& [weapon, swings] : weapons)
    for (const auto& s : swings) clips.push_back(Attack(s));
  std::vector<std::pair<std::string, std::string>> files;
  for (const auto& c : clips) files.emplace_back(c.Name() + ".json", PrintJson(c.ToJson()));
  files.emplace_back("fighter.controller.json", PrintJson(Controller(weapons)));
  return files;
}

}  // namespace rb::animgen
