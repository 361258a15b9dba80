/*
 * Pins down the text of the preferences file: a JSON object with a whole-number format and a
 * values object, in which each value is wrapped in an object naming its type, such as {"int": 5}.
 * Values go out through the serializer and back through the parser. Other tests feed the parser
 * hand-written text and check the status, the error wording and that a refused document hands back
 * no values. The UTF-8 check is tested by itself at the end.
 */
#include "platform/PrefsDocument.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <limits>
#include <random>

namespace rb {
namespace {

// Comparing bits is stricter than ==, which takes 0.0f and -0.0f as equal and a NaN as different
// from itself.
std::uint32_t Bits(float f) { return std::bit_cast<std::uint32_t>(f); }

// Sends one float through a whole document. A lost key makes at() throw and a changed type makes
// get() throw, so either one fails the test.
float RoundTrip(float f) {
  PrefsParseResult parsed = ParsePrefsDocument(SerializePrefsDocument({{"f", f}}));
  EXPECT_EQ(parsed.status, PrefsParseStatus::Ok) << parsed.error;
  return std::get<float>(parsed.values.at("f"));
}

TEST(PrefsDocumentTest, FloatsComeBackBitForBit) {
  // These are the edges where printing or parsing tends to lose a bit: values with no exact
  // decimal form, signed zeros, both ends of the subnormal range, the largest finite values, and
  // 2^24, beyond which a float can't hold every whole number.
  const float cases[] = {0.1f,
                         1.0f / 3.0f,
                         0.0f,
                         -0.0f,
                         std::numeric_limits<float>::denorm_min(),
                         -std::numeric_limits<float>::denorm_min(),
                         std::numeric_limits<float>::min(),
                         std::nextafter(std::numeric_limits<float>::min(), 0.0f),  // largest subnormal
                         std::numeric_limits<float>::max(),
                         -std::numeric_limits<float>::max(),
                         16777216.0f,
                         123456.789f,
                         2.0f};
  for (float f : cases) EXPECT_EQ(Bits(RoundTrip(f)), Bits(f)) << f;

  // Every finite float is written as a JSON number, so sample the whole bit space too, in one file.
  std::mt19937 random(7);
  PrefsValues sample;
  // The fixed seed gives the same sample on each run.
  for (int i = 0; i < 20000; ++i) {
    float f = std::bit_cast<float>(static_cast<std::uint32_t>(random()));
    // About one pattern in 256 has the exponent of an infinity or NaN, so some 78 of the 20,000
    // are skipped. The loop below walks the sample itself, so the gaps in the keys do no harm.
    if (std::isfinite(f)) sample.emplace(std::to_string(i), f);
  }
  PrefsParseResult parsed = ParsePrefsDocument(SerializePrefsDocument(sample));
  ASSERT_EQ(parsed.status, PrefsParseStatus::Ok) << parsed.error;
  for (const auto& [key, value] : sample) {
    ASSERT_EQ(Bits(std::get<float>(parsed.values.at(key))), Bits(std::get<float>(value)))
        << "bits " << std::hex << Bits(std::get<float>(value));
  }
}

TEST(PrefsDocumentTest, FloatsAreWrittenShortForPeopleEditingTheFile) {
  // Widened to a double, 0.1f would print as 0.10000000149011612. The short form needs the fewest
  // digits that still give back the same float.
  EXPECT_EQ(PrefsValueToJson(0.1f).dump(), "0.1");
  EXPECT_EQ(PrefsValueToJson(2.0f).dump(), "2.0");
}

TEST(PrefsDocumentTest, NonFiniteFloatsAreTaggedStrings) {
  // JSON has no number for infinity or NaN, so these travel as strings, and the float tag keeps
  // them apart from real string values.
  const float inf = std::numeric_limits<float>::infinity();
  EXPECT_EQ(TypedPrefsValueToJson(inf).dump(), R"({"float":"inf"})");
  EXPECT_EQ(TypedPrefsValueToJson(-inf).dump(), R"({"float":"-inf"})");
  EXPECT_EQ(TypedPrefsValueToJson(std::numeric_limits<float>::quiet_NaN()).dump(), R"({"float":"nan"})");
  EXPECT_EQ(RoundTrip(inf), inf);
  EXPECT_EQ(RoundTrip(-inf), -inf);
  // NaN is unequal to itself, so EXPECT_EQ would fail here even after a perfect round trip.
  EXPECT_TRUE(std::isnan(RoundTrip(std::numeric_limits<float>::quiet_NaN())));
}

TEST(PrefsDocumentTest, SameValueComparesTypeAndBits) {
  EXPECT_TRUE(SamePrefsValue(1.5f, 1.5f));
  // In C++ 0.0f == -0.0f is true and nan == nan is false. The comparison gives the opposite answer
  // in both cases, because it looks at bits.
  EXPECT_FALSE(SamePrefsValue(0.0f, -0.0f));
  EXPECT_FALSE(SamePrefsValue(std::int32_t{1}, true));
  EXPECT_FALSE(SamePrefsValue(std::int32_t{1}, 1.0f));
  const float nan = std::numeric_limits<float>::quiet_NaN();
  EXPECT_TRUE(SamePrefsValue(nan, nan));
  EXPECT_TRUE(SamePrefsValue(std::string("a"), std::string("a")));
}

TEST(PrefsDocumentTest, AcceptsHandEditedNumbersThatFitTheirType) {
  // 1e-50 is below the smallest subnormal float, about 1.4e-45, and becomes 0. 3.4028235e38 is a
  // touch above the largest float but rounds back to it, so neither counts as out of range. A
  // whole number is accepted as a float.
  PrefsParseResult parsed = ParsePrefsDocument(R"({"format": 1, "values": {
      "sens": {"float": 2}, "big": {"int": 2147483647}, "small": {"int": -2147483648},
      "tiny": {"float": 1e-50}, "edge": {"float": 3.4028235e38}}})");
  ASSERT_EQ(parsed.status, PrefsParseStatus::Ok) << parsed.error;
  EXPECT_EQ(std::get<float>(parsed.values.at("sens")), 2.0f);
  EXPECT_EQ(std::get<std::int32_t>(parsed.values.at("big")), 2147483647);
  // Written as a subtraction because 2147483648 doesn't fit an int before the minus sign is
  // applied.
  EXPECT_EQ(std::get<std::int32_t>(parsed.values.at("small")), -2147483647 - 1);
  EXPECT_EQ(std::get<float>(parsed.values.at("tiny")), 0.0f);
  EXPECT_EQ(std::get<float>(parsed.values.at("edge")), std::numeric_limits<float>::max());
}

TEST(PrefsDocumentTest, CorruptDocumentsSayWhatIsWrong) {
  struct Case {
    const char* text;
    const char* problem;  // expected in the error
  };
  // The cases work inwards from broken syntax to the top-level members and then to single values.
  // Near the limits, 2147483648 is one past the largest int32, and 18446744073709551615 would turn
  // into -1 if cut to 32 bits. 3.5e38 still fits a double, so it gets the range message, while
  // 1e400 overflows even a double and is refused as JSON.
  const Case cases[] = {
      {"", "not valid JSON"},
      {"{\"format\": 1, \"values\": {", "not valid JSON"},
      {"[1, 2]", "JSON array, expected an object"},
      {R"({"values": {}})", "\"format\" is missing"},
      {R"({"format": "1", "values": {}})", "\"format\" must be a whole number"},
      {R"({"format": 0, "values": {}})", "not a valid version"},
      {R"({"format": 1})", "\"values\" is missing"},
      {R"({"format": 1, "values": []})", "\"values\" must be an object"},
      {R"({"format": 1, "values": {}, "extra": 1})", "unexpected top-level member \"extra\""},
      {R"({"format": 1, "values": {"money": 200}})", "value \"money\": expected an object"},
      {R"({"format": 1, "values": {"money": {"int": 1, "float": 1}}})", "value \"money\": expected an object"},
      {R"({"format": 1, "values": {"money": {"long": 1}}})", "unknown value type \"long\""},
      {R"({"format": 1, "values": {"money": {"int": 2147483648}}})", "outside the 32-bit integer range"},
      {R"({"format": 1, "values": {"money": {"int": -2147483649}}})", "outside the 32-bit integer range"},
      {R"({"format": 1, "values": {"money": {"int": 18446744073709551615}}})", "outside the 32-bit integer range"},
      {R"({"format": 1, "values": {"money": {"int": 1.5}}})", "fraction 1.5"},
      {R"({"format": 1, "values": {"money": {"int": "200"}}})", "whole JSON number, not string"},
      {R"({"format": 1, "values": {"s": {"float": 3.5e38}}})", "outside the 32-bit float range"},
      {R"({"format": 1, "values": {"s": {"float": 1e400}}})", "not valid JSON"},
      {R"({"format": 1, "values": {"s": {"float": "fast"}}})", "not the string \"fast\""},
      {R"({"format": 1, "values": {"sound": {"bool": 1}}})", "true or false"},
      {R"({"format": 1, "values": {"name": {"string": 5}}})", "JSON string, not number"},
      {"{\"format\": 1, \"values\": {\"name\": {\"string\": \"\xff\"}}}", "not valid JSON"},
  };
  for (const auto& c : cases) {
    PrefsParseResult parsed = ParsePrefsDocument(c.text);
    EXPECT_EQ(parsed.status, PrefsParseStatus::Corrupt) << c.text;
    EXPECT_NE(parsed.error.find(c.problem), std::string::npos) << c.text << "\n  gave: " << parsed.error;
    // A bad document gives back nothing, not even values read before the fault.
    EXPECT_TRUE(parsed.values.empty()) << c.text;
  }
}

TEST(PrefsDocumentTest, NewerFormatIsRecognisedWithoutReadingValues) {
  // The money2 type and the extra member would both be errors in format 1, so the version has to
  // be judged before the rest is checked.
  PrefsParseResult parsed = ParsePrefsDocument(R"({"format": 2, "values": {"money": {"money2": []}}, "more": 1})");
  EXPECT_EQ(parsed.status, PrefsParseStatus::NewerFormat);
  EXPECT_EQ(parsed.format, 2);
  EXPECT_TRUE(parsed.values.empty());
  // This number is above 2^64 - 1, so the JSON parser holds it as a floating-point value. The one
  // further down is exactly 2^64 - 1, still an integer, and counts as a newer format.
  EXPECT_EQ(ParsePrefsDocument(R"({"format": 99999999999999999999})").status, PrefsParseStatus::Corrupt)
      << "a format too big for an integer is not a version";
  EXPECT_EQ(ParsePrefsDocument(R"({"format": 18446744073709551615})").status, PrefsParseStatus::NewerFormat);
}

TEST(PrefsDocumentTest, Utf8CheckRejectsMalformedSequences) {
  struct Case {
    // A std::string and not a char pointer, so that the NUL case keeps its full length of 3.
    std::string text;
    bool valid;
  };
  const Case cases[] = {
      {"", true},
      {"plain", true},
      {"Привет, мир", true},
      {"\xF0\x9F\x97\xA1", true},      // U+1F5E1, a four-byte sequence
      {std::string("a\0b", 3), true},  // NUL is a character like any other
      {"\xff", false},
      {"\xC0\xAF", false},          // overlong "/"
      {"\xE0\x80\xAF", false},      // overlong, three bytes
      {"\xED\xA0\x80", false},      // a UTF-16 surrogate
      {"\xF4\x90\x80\x80", false},  // above U+10FFFF
      {"\xD0", false},              // cut short
      {"\xD0\x41", false},          // bad continuation
  };
  for (const auto& c : cases) EXPECT_EQ(IsValidUtf8(c.text), c.valid) << c.text;
}

}  // namespace
}  // namespace rb
