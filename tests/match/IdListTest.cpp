/*
 * Pins down how IdList turns stored comma-separated text into an ordered set of ids and back into
 * text. One test sends a table of texts through Parse, then checks Ids, Contains and Join and
 * parses the written text once more. The other grows a list with Add and checks which ids are
 * taken and which of them Join leaves out.
 */
#include "match/IdList.h"

#include <gtest/gtest.h>

namespace rb {
namespace {

TEST(IdListTest, StoredTextReadsAndWritesBackAsTheShopsExpect) {
  const IdList firstStart{"sword"};
  struct Case {
    const char* name;
    std::optional<std::string> stored;  // nullopt: the key is missing
    std::vector<std::string> ids;       // the set after reading, in order
    std::string written;                // what the next write stores
  };
  const Case cases[] = {
      {"missing key gives the caller's default", std::nullopt, {"sword"}, "sword"},
      {"present but empty is the empty set", "", {}, ""},
      {"one id", "axe", {"axe"}, "axe"},
      {"order of appearance is kept", "mace,axe,sword", {"mace", "axe", "sword"}, "mace,axe,sword"},
      {"a repeat collapses onto its first occurrence", "axe,mace,axe", {"axe", "mace"}, "axe,mace"},
      {"an id twice and an empty piece between commas", "sword,,sword,axe", {"sword", "", "axe"}, "sword,axe"},
      {"a lone comma is the empty id once", ",", {""}, ""},
      {"leading and trailing commas", ",axe,", {"", "axe"}, "axe"},
      {"pieces are not trimmed", " axe, mace ", {" axe", " mace "}, " axe, mace "},
      {"comparison is case-sensitive", "Axe,axe", {"Axe", "axe"}, "Axe,axe"},
      {"unknown ids stay", "sword,laser", {"sword", "laser"}, "sword,laser"},
      {"any characters but the comma", "меч,\"q\"", {"меч", "\"q\""}, "меч,\"q\""},
  };
  for (const auto& c : cases) {
    // The fallback counts only when the key is missing: nullopt gives {"sword"}, while a stored ""
    // stays an empty set.
    IdList list = IdList::Parse(c.stored, firstStart);
    EXPECT_EQ(list.Ids(), c.ids) << c.name;
    EXPECT_EQ(list.Join(), c.written) << c.name;
    for (const auto& id : c.ids) EXPECT_TRUE(list.Contains(id)) << c.name << ": " << id;
    // Compares texts and not ids, since Join drops the empty id: ",axe," reads as {"", "axe"}, is
    // written as "axe" and comes back as {"axe"}.
    EXPECT_EQ(IdList::Parse(list.Join()).Join(), c.written) << c.name << ": a written list reads back the same";
  }
}

TEST(IdListTest, AddAppendsNewIdsOnlyAndRefusesCommas) {
  IdList list = IdList::Parse("axe");
  EXPECT_TRUE(list.Add("sword"));
  EXPECT_FALSE(list.Add("axe"));
  EXPECT_FALSE(list.Add("a,b")) << "it would read back as two ids";
  EXPECT_FALSE(list.Contains("a,b"));
  // The empty id is new to the list, so Add takes it and Ids shows it, although Join omits it.
  EXPECT_TRUE(list.Add(""));
  EXPECT_EQ(list.Ids(), (std::vector<std::string>{"axe", "sword", ""}));
  EXPECT_EQ(list.Join(), "axe,sword");
  EXPECT_FALSE(list.Contains("Sword"));
  EXPECT_EQ(IdList{}.Join(), "");
  EXPECT_EQ((IdList{"", ""}).Join(), "") << "a set of empty ids only is written as \"\"";
}

}  // namespace
}  // namespace rb
