// The scenario steps that play the player's hands: `key`, `mouse`, `axes`, `touches`, `click` and
// `pointer`, and the condition `text`. Each step queues its input on the Input module and runs the
// frames it needs, so everything goes through Input and the EventSystem as a real device would.
//
//   {"key": "Escape"}                       down in one frame, up in the next (2 frames)
//   {"key": {"down": "W"}} / {"key": {"up": "W"}}   hold or release across steps (1 frame)
//   {"mouse": {"button": 0}}                click: down, then up (2 frames); 0 left, 1 right, 2 middle
//   {"mouse": {"down": 1}} / {"up": 1} / {"move": [x, y]} / {"delta": [dx, dy]} / {"scroll": n}
//                                           combinable in one object, one frame; "move" counts as
//                                           motion for "Mouse X"/"Mouse Y", "delta" is motion alone
//   {"axes": {"Horizontal": 1}, "frames": N}  axes held at those values for N frames (default 1)
//   {"touches": [{"id": 0, "phase": "began", "pos": [x, y]}, ...]}   one frame of touch events; the
//                                           phase may be left out (began if the finger is up, moved
//                                           if "pos" changed, else stationary); fingers not listed
//                                           stay down and still; "ended"/"canceled" lift them
//   {"click": "ObjectName"}                 left button down and up at the element's centre (2 frames);
//                                           fails when the element is missing, inactive, covered by
//                                           another raycast target, or the cursor is locked
//   {"pointer": {"on": "ObjectName", "id": 0, "down": [x, y], "drag": [[x, y], ...], "up": true}}
//                                           one frame for the down, one per drag point, one for the up
//                                           ("up": [x, y] moves there first). With "on" positions are
//                                           pixels from the element's centre, else screen pixels. "id"
//                                           is a finger (0 or more, sent as a touch) or a mouse button
//                                           (-1 left, the default, -2 right, -3 middle); the mouse is
//                                           placed without counting as motion, so the camera stays.
//                                           A step without "down" continues a pointer held earlier.
//   condition {"text": ["ObjectName", "text"]}  the object's TextLabel (or the first one below it)
//
// Screen positions are pixels from the bottom-left corner, y up.
#pragma once

namespace rb {

class ScenarioRunner;

void RegisterInputScenarioSteps(ScenarioRunner& runner);

}  // namespace rb
