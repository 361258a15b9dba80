// BindingsScreen: the "BindingsPanel" of the Options screen. For each action (walk, attack, block, pause,
// lock-on, zoom) a button with its keyboard-and-mouse binding ("AttackKeyboardBinding") and one with its
// pad button ("AttackPadBinding"), shown by the pad's own names. A press on one waits for the next key,
// mouse button, wheel turn or pad button of that device and binds it; one another action had is swapped
// and the "BindingsNotice" says with which. Escape (or the pad's B while a key is awaited) cancels the
// wait; "BindingsResetButton" puts today's keys back. Every change is saved through the "bindings" setting.
#pragma once

namespace rb {

class SceneObject;

// Builds the panel (hidden) to cover `box`, with its own focus scope. Returns it.
SceneObject& BuildBindingsPanel(SceneObject& box);

}  // namespace rb
