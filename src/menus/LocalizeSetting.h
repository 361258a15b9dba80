// LocalizeSetting: applies the platform's language to the catalogue when its object is created.
// It stores nothing; a LanguageSetiing in the same scene overrides it at its first frame.
#pragma once

#include <string>
#include <string_view>

#include "engine/core/Behaviour.h"

namespace rb {

class LocalizeSetting : public Behaviour {
  RB_BEHAVIOUR(LocalizeSetting)
 public:
  // The catalogue name for a platform language value; "English" for every value we have no table for.
  static std::string CatalogueName(std::string_view platformLanguage);

  void OnCreate() override;
};

}  // namespace rb
