// Zone abbreviations of parsed date text and their offsets in minutes east of
// UTC. Several are ambiguous in the world (BST, IST, CST...); each stands for
// the one offset written here.
#include <cstring>

#include "foundation/text/date_zone_table.h"

namespace velquor {
namespace {

// Finds the zone name that a text starts with and gives its fixed UTC offset. H computes the
// non-zero offsets in the table at compile time, and MatchZoneAbbreviation scans the whole table
// for the best match. Its result points into that static table, so it stays valid while the
// program runs and must not be freed. H gives the minutes the sign of the hours: H(-2, 30) is -120
// - 30 = -150, not -90.
constexpr int H(int hours, int minutes = 0) { return hours < 0 ? hours * 60 - minutes : hours * 60 + minutes; }

// No name occurs twice and the longest match wins, so the order of the entries does not affect a
// lookup.
const ZoneAbbreviation kZones[] = {
    {"ACDT", H(10, 30)}, {"ACST", H(9, 30)},  {"ADT", H(-3)},      {"AEDT", H(11)},     {"AEST", H(10)},
    {"AHDT", H(-9)},     {"AHST", H(-10)},    {"AST", H(-4)},      {"AT", H(-2)},       {"AWDT", H(9)},
    {"AWST", H(8)},      {"BAT", H(3)},       {"BDST", H(2)},      {"BET", H(-11)},     {"BST", H(-3)},
    {"BT", H(3)},        {"BZT2", H(-3)},     {"CADT", H(10, 30)}, {"CAST", H(9, 30)},  {"CAT", H(-10)},
    {"CCT", H(8)},       {"CDT", H(-5)},      {"CED", H(2)},       {"CET", H(1)},       {"CEST", H(2)},
    {"CST", H(-6)},      {"EAST", H(10)},     {"EDT", H(-4)},      {"EED", H(3)},       {"EET", H(2)},
    {"EEST", H(3)},      {"EST", H(-5)},      {"FST", H(2)},       {"FWT", H(1)},       {"GMT", 0},
    {"GST", H(10)},      {"HDT", H(-9)},      {"HST", H(-10)},     {"IDLE", H(12)},     {"IDLW", H(-12)},
    {"IST", H(5, 30)},   {"IT", H(3, 30)},    {"JST", H(9)},       {"JT", H(7)},        {"MDT", H(-6)},
    {"MED", H(2)},       {"MET", H(1)},       {"MEST", H(2)},      {"MEWT", H(1)},      {"MST", H(-7)},
    {"MT", H(8)},        {"NDT", H(-2, 30)},  {"NFT", H(-3, 30)},  {"NT", H(-11)},      {"NST", H(6, 30)},
    {"NZ", H(11)},       {"NZST", H(12)},     {"NZDT", H(13)},     {"NZT", H(12)},      {"PDT", H(-7)},
    {"PST", H(-8)},      {"ROK", H(9)},       {"SAD", H(10)},      {"SAST", H(9)},      {"SAT", H(9)},
    {"SDT", H(10)},      {"SST", H(2)},       {"SWT", H(1)},       {"USZ3", H(4)},      {"USZ4", H(5)},
    {"USZ5", H(6)},      {"USZ6", H(7)},      {"UT", 0},           {"UTC", 0},          {"UZ10", H(11)},
    {"WAT", H(-1)},      {"WET", 0},          {"WST", H(8)},       {"YDT", H(-8)},      {"YST", H(-9)},
    {"ZP4", H(4)},       {"ZP5", H(5)},       {"ZP6", H(6)},       {"Z", 0},
};

}  // namespace

const ZoneAbbreviation* MatchZoneAbbreviation(const char* text) {
  if (text == nullptr) return nullptr;
  const ZoneAbbreviation* best = nullptr;
  std::size_t bestLength = 0;
  for (const ZoneAbbreviation& z : kZones) {
    const std::size_t n = std::strlen(z.name);
    // The scan goes on after a hit because a longer name may follow: "NZDT" matches NZ first and
    // NZDT later. Case matters, and the text after the name is not looked at, so "ESTX" still
    // gives EST.
    if (n > bestLength && std::strncmp(text, z.name, n) == 0) {
      best = &z;
      bestLength = n;
    }
  }
  return best;
}

}  // namespace velquor
