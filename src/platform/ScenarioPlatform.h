// ScenarioPlatform: what a scenario file says about the platform.
//  - settings, applied before the first scene loads:
//      "prefs": {"money": {"int": 200}, ...}    the store's starting content (nothing is written)
//      "ads": {"interstitial": "shown|unavailable", "rewarded": "reward|closed|unavailable"}
//                                               each kind given resolves within a frame, without a hold
//      "mobile": true                           DeviceInfo's is-mobile
//      "systemLanguage": "Russian"              the device language's English name
//      "platformLanguage": "Russian"            the platform's language value
//  - the condition {"pref": ["key", value]}: the key holds that value. A bare value compares by kind
//    (true, 200, 0.5, "text"; a number matches an int or a float key holding it), a typed one
//    ({"float": 0.5}) must match type and value, and null holds while the key is absent;
//  - the snapshot field "prefs": the store's content typed as in "prefs".
// Each looks its service up when it runs, so a test may provide its own.
#pragma once

namespace rb {

class ScenarioRunner;

void RegisterScenarioPlatform(ScenarioRunner& runner);

}  // namespace rb
