/*
 * Loads the game's texts from an index and one JSON table per language, then answers lookups from
 * memory. LoadFolder reads the index, has LoadTable fill each enabled language, compares the
 * tables with English and picks the starting language. Lookups go through Find for the current
 * language and then through FallbackTable. Loading tolerates faults: a bad entry or table is
 * logged and the rest is kept, so a false result does not mean an empty catalogue. The line
 * helpers search the raw text again, because the parsed JSON values carry no positions.
 */
#include "platform/LocalizationCatalog.h"

#include <optional>

#include <nlohmann/json.hpp>

#include "engine/core/DataFile.h"
#include "engine/core/Log.h"

namespace rb {

namespace {

using nlohmann::json;

// The file's text, or nullopt with `problem` saying why (a missing file, a folder, a FIFO, too big).
std::optional<std::string> ReadText(const std::filesystem::path& file, std::string& problem) {
  DataFileRead read = ReadDataFile(file);
  if (read.Ok()) return std::move(read.text);
  problem = read.status == DataFileRead::Status::Missing ? "it does not exist" : read.problem;
  return std::nullopt;
}

// Lines count from 1, and an offset past the end gives the last line. It scans from the start each
// time, which is acceptable because it serves error messages only.
int LineAt(std::string_view text, std::size_t offset) {
  int line = 1;
  for (std::size_t i = 0; i < offset && i < text.size(); ++i) {
    if (text[i] == '\n') ++line;
  }
  return line;
}

// The line of `"key":` in a flat object's text, for messages about one entry; 1 when not found.
int LineOfKey(std::string_view text, const std::string& key) {
  // Dumping the key as JSON adds the quotes and escapes, so searching for "menu" cannot stop
  // inside "menu.play".
  std::string token = json(key).dump();
  for (std::size_t at = text.find(token); at != std::string_view::npos; at = text.find(token, at + 1)) {
    std::size_t after = text.find_first_not_of(" \t\r\n", at + token.size());
    // The same quoted text may also appear as a value; only an occurrence followed by a colon is a
    // key.
    if (after != std::string_view::npos && text[after] == ':') return LineAt(text, at);
  }
  return 1;
}

// The line of `"key": value` (that exact value), for messages about one entry of a list; 1 when not found.
int LineOfValue(std::string_view text, const std::string& key, const json& value) {
  std::string token = json(key).dump();
  std::string wanted = value.dump();
  for (std::size_t at = text.find(token); at != std::string_view::npos; at = text.find(token, at + 1)) {
    std::size_t colon = text.find_first_not_of(" \t\r\n", at + token.size());
    if (colon == std::string_view::npos || text[colon] != ':') continue;
    std::size_t start = text.find_first_not_of(" \t\r\n", colon + 1);
    // The dumped value includes its closing quote, so "Russian" does not match an entry named
    // "Russian (Russia)".
    if (start != std::string_view::npos && text.substr(start, wanted.size()) == wanted) return LineAt(text, at);
  }
  return 1;
}

// Parses `text`, or says where and why it is not JSON (or nested too deep to be a locale file).
bool Parse(std::string_view text, json& out, int& line, std::string& problem) {
  // `line` and `problem` are written only on failure; after a success they keep what the caller
  // put there.
  JsonParseError error;
  if (ParseJson(text, out, error)) return true;
  line = error.line;
  problem = error.message;
  return false;
}

}  // namespace

LocalizationCatalog::LocalizationCatalog(Log& l) : log(l) {}

bool LocalizationCatalog::LoadFolder(const std::filesystem::path& folder) {
  // The old catalogue goes before anything is read, so a load that fails on the index leaves no
  // languages and an empty current name. Clearing warnedKeys lets a missing key be reported again
  // against the new tables.
  languages.clear();
  warnedKeys.clear();
  current.clear();
  std::filesystem::path index = folder / kIndexFile;
  std::string unreadable;
  std::optional<std::string> text = ReadText(index, unreadable);
  if (!text) {
    log.Errorf("Locale index '{}' could not be read ({}); the game has no translations", index.string(), unreadable);
    return false;
  }
  json document;
  int line = 1;
  std::string problem;
  if (!Parse(*text, document, line, problem)) {
    log.Errorf("Locale index '{}' line {}: {}; the game has no translations", index.string(), line, problem);
    return false;
  }
  if (!document.is_object() || !document.contains("languages") || !document["languages"].is_array()) {
    log.Errorf("Locale index '{}' line 1: expected {{\"languages\": [{{\"name\": ..., \"file\": ...}}, ...]}}",
               index.string());
    return false;
  }

  bool ok = true;
  const json& list = document["languages"];
  for (std::size_t i = 0; i < list.size(); ++i) {
    const json& entry = list[i];
    auto bad = [&](const std::string& what) {
      int at = entry.is_object() && entry.contains("name") && entry["name"].is_string()
                   ? LineOfValue(*text, "name", entry["name"])
                   : 1;
      log.Errorf("Locale index '{}' line {}: language entry {} {}; it is left out", index.string(), at, i + 1, what);
      ok = false;
    };
    if (!entry.is_object() || !entry.contains("name") || !entry["name"].is_string() ||
        entry["name"].get_ref<const std::string&>().empty()) {
      bad("needs a \"name\" text");
      continue;
    }
    if (!entry.contains("file") || !entry["file"].is_string()) {
      bad("needs a \"file\" text");
      continue;
    }
    // Checked before the read further down, because json's value() throws when the field is there
    // with a type that does not convert.
    if (entry.contains("enabled") && !entry["enabled"].is_boolean()) {
      bad("has \"enabled\" that is not true or false");
      continue;
    }
    // A table sits in the locale folder: an index must not make the game read any other file.
    if (!IsInsideFolder(entry["file"].get<std::string>())) {
      bad("has a \"file\" outside the locale folder");
      continue;
    }
    Language language;
    language.name = entry["name"].get<std::string>();
    language.enabled = entry.value("enabled", true);
    bool duplicate = false;
    // Compares with the entries kept so far, disabled ones included, so the first entry of a name
    // wins.
    for (const Language& other : languages) duplicate = duplicate || other.name == language.name;
    if (duplicate) {
      bad("\"" + language.name + "\" is listed twice");
      continue;
    }
    // A disabled language is listed without its table being read. An enabled one whose table fails
    // is still added; with no texts of its own, its lookups fall through to English.
    if (language.enabled && !LoadTable(folder / entry["file"].get<std::string>(), language)) ok = false;
    languages.push_back(std::move(language));
  }

  // Every language should say everything English says; each gap is reported once, here.
  if (const Language* fallback = FallbackTable()) {
    for (const Language& language : languages) {
      // Languages are told apart by address, which holds because the vector no longer grows at
      // this point. A language with no texts is skipped, or it would give a warning for every
      // English key.
      if (&language == fallback || !language.enabled || language.texts.empty()) continue;
      for (const auto& [key, english] : fallback->texts) {
        if (language.texts.find(key) == language.texts.end())
          log.Warningf("Locale: {} has no text for \"{}\"; the English text is shown", language.name, key);
      }
      for (const auto& [key, textOfKey] : language.texts) {
        if (fallback->texts.find(key) == fallback->texts.end())
          log.Warningf("Locale: {} has \"{}\", which English lacks", language.name, key);
      }
    }
  } else if (!languages.empty()) {
    log.Errorf("Locale index '{}' lists no {}, the language every other one falls back to", index.string(),
               kFallbackLanguage);
    ok = false;
  }

  // Find sees enabled languages only, while FallbackTable ignores that flag. With English
  // disabled, the first enabled language becomes current; with none enabled, the name stays empty.
  // No change is announced from here, unlike in SetCurrentLanguage.
  if (const Language* first = Find(kFallbackLanguage)) {
    current = first->name;
  } else {
    for (const Language& language : languages) {
      if (language.enabled) {
        current = language.name;
        break;
      }
    }
  }
  return ok;
}

// Adds the file's texts to `language`. Entries that are not strings are left out one by one, so a
// false result may still come with a partly filled table.
bool LocalizationCatalog::LoadTable(const std::filesystem::path& file, Language& language) {
  std::string unreadable;
  std::optional<std::string> text = ReadText(file, unreadable);
  if (!text) {
    log.Errorf("Locale table '{}' could not be read ({}); {} shows the English texts", file.string(), unreadable,
               language.name);
    return false;
  }
  json table;
  int line = 1;
  std::string problem;
  if (!Parse(*text, table, line, problem)) {
    log.Errorf("Locale table '{}' line {}: {}; {} shows the English texts", file.string(), line, problem,
               language.name);
    return false;
  }
  if (!table.is_object()) {
    log.Errorf("Locale table '{}' line 1: expected an object of keys and texts, not {}; {} shows the English texts",
               file.string(), table.type_name(), language.name);
    return false;
  }
  bool ok = true;
  for (const auto& [key, value] : table.items()) {
    if (!value.is_string()) {
      log.Errorf("Locale table '{}' line {}: \"{}\" should be a text, not {}; it is left out", file.string(),
                 LineOfKey(*text, key), key, value.type_name());
      ok = false;
      continue;
    }
    language.texts.emplace(key, value.get<std::string>());
  }
  return ok;
}

// The exact name is tried first, so a language listed with its own parentheses is found as itself.
// Otherwise "Russian (Russia)" is cut at the last " (" and "Russian" is tried. The pointer is good
// until the next LoadFolder.
const LocalizationCatalog::Language* LocalizationCatalog::Find(std::string_view name) const {
  auto exact = [&](std::string_view wanted) -> const Language* {
    for (const Language& language : languages) {
      if (language.enabled && language.name == wanted) return &language;
    }
    return nullptr;
  };
  if (const Language* found = exact(name)) return found;
  if (auto paren = name.rfind(" ("); paren != std::string_view::npos && !name.empty() && name.back() == ')')
    return exact(name.substr(0, paren));
  return nullptr;
}

const LocalizationCatalog::Language* LocalizationCatalog::FallbackTable() const {
  for (const Language& language : languages) {
    if (language.name == kFallbackLanguage) return &language;
  }
  return nullptr;
}

std::vector<std::string> LocalizationCatalog::AllLanguages() const {
  std::vector<std::string> names;
  for (const Language& language : languages) {
    if (language.enabled) names.push_back(language.name);
  }
  return names;
}

bool LocalizationCatalog::HasLanguage(std::string_view name) const { return Find(name) != nullptr; }

bool LocalizationCatalog::SetCurrentLanguage(std::string_view name) {
  const Language* language = Find(name);
  // Compares the matched name, not the requested one: asking for "Russian (Russia)" while
  // "Russian" is current changes nothing and announces nothing.
  if (!language || language->name == current) return false;
  // Must be set before the notification, since labels that translate again in response read
  // `current`.
  current = language->name;
  NotifyLanguageChanged();
  return true;
}

// On false, `text` is left untouched, which is what lets a label keep its own wording.
bool LocalizationCatalog::Translate(std::string_view key, std::string& text) const {
  if (const Language* language = Find(current)) {
    if (auto it = language->texts.find(key); it != language->texts.end()) {
      text = it->second;
      return true;
    }
  }
  if (const Language* fallback = FallbackTable()) {
    if (auto it = fallback->texts.find(key); it != fallback->texts.end()) {
      text = it->second;
      return true;
    }
  }
  // insert reports true only for a key not seen before, so a label asking repeatedly logs one
  // warning. The set is mutable because this lookup is const.
  if (warnedKeys.insert(std::string(key)).second) log.Warningf("Locale: no text for \"{}\" in any language", key);
  return false;
}

std::string LocalizationCatalog::Translate(std::string_view key) const {
  std::string text;
  return Translate(key, text) ? text : std::string(key);
}

// Searches every loaded table and logs nothing. Translate looks only at the current language and
// English, so a key that just one other language has is found here but not there.
bool LocalizationCatalog::HasKey(std::string_view key) const {
  for (const Language& language : languages) {
    if (language.texts.find(key) != language.texts.end()) return true;
  }
  return false;
}

}  // namespace rb
