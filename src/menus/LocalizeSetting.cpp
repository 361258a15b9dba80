/*
 * Turns the platform's language name into a catalogue name and makes it current as the object is
 * created.
 */
#include "menus/LocalizeSetting.h"

#include "engine/core/Engine.h"
#include "platform/LanguageService.h"
#include "platform/LocalizationCatalog.h"

namespace rb {

std::string LocalizeSetting::CatalogueName(std::string_view platformLanguage) {
  // The match is exact, case included: "German" gives "German", while "german" or "Italian" falls
  // through to "English".
  for (std::string_view known : {"Russian", "Turkish", "German", "Spanish", "French"})
    if (platformLanguage == known) return std::string(known);
  return "English";
}

void LocalizeSetting::OnCreate() {
  const LanguageService* platform = GetEngine().Service<LanguageService>();
  LocalizationCatalog* catalog = GetEngine().Service<LocalizationCatalog>();
  if (!catalog) return;
  catalog->SetCurrentLanguage(CatalogueName(platform ? platform->CurrentLanguage() : std::string()));
}

}  // namespace rb
