// The component root: error recording, the common settings, the end of the
// configuration chain and the process-wide flags.
#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <string>

#include "foundation/frame/component_base.h"
#include "foundation/core/memory.h"
#include "foundation/core/process_flags.h"

namespace velquor {
namespace {

// A middle level of an engine chain: answers "Depth", passes the rest down.
class MiddleLevel : public ComponentBase {
 public:
  // A bare name arrives as a query and is answered as text through result; a name with a value is
  // stored. An unmatched name must go on to ComponentBase, or the common settings would stop
  // working for derived engines.
  int Config(ConfigSetting* setting, const char*& result) override {
    if (setting->NameIs("Depth")) {
      if (setting->isQuery) return ReturnConfigValue(result, depth);
      depth = setting->GetIntValue();
      return kOk;
    }
    return ComponentBase::Config(setting, result);
  }
  int32_t depth = 0;

 protected:
  // Protected, so code outside the hierarchy cannot destroy an engine through a MiddleLevel
  // pointer.
  ~MiddleLevel() = default;
};

// The most derived level: answers "Big" (a 64-bit value) and "Item(i)", and
// overrides two virtual operations that the root's settings go through.
class TestEngine final : public MiddleLevel {
 public:
  int Config(ConfigSetting* setting, const char*& result) override {
    if (setting->NameIs("Big")) {
      if (setting->isQuery) return ReturnConfigValue(result, big);
      big = setting->GetInt64Value();
      return kOk;
    }
    if (setting->NameIs("Item")) {
      // The range check stands before the query branch, so reading and writing a bad index are
      // both refused before items is touched. Valid indexes are 0 to 3.
      if (setting->index < 0 || setting->index >= 4) return SetError(kArrayIndexOutOfRange, "Bad item index.");
      if (setting->isQuery) return ReturnConfigValue(result, items[setting->index]);
      // Read as 64 bits and then narrowed, because a value such as 4000000000 fits uint32_t but
      // not int32_t.
      items[setting->index] = static_cast<uint32_t>(setting->GetUInt64Value());
      return kOk;
    }
    return MiddleLevel::Config(setting, result);
  }
  // Counts the call and still delegates, so a test can see both that the override was reached and
  // that the level was stored.
  int SetLogLevel(int level) override {
    ++logLevelCalls;
    return ComponentBase::SetLogLevel(level);
  }
  int GetCodePage() override { return codePageOverride >= 0 ? codePageOverride : ComponentBase::GetCodePage(); }

  int64_t big = 0;
  uint32_t items[4] = {};
  int logLevelCalls = 0;
  // Any negative value means no override, which leaves 0 usable as a forced code page.
  int codePageOverride = -1;
};

class ComponentBaseTest : public ::testing::Test {
 protected:
  // The two flags and the memory seam belong to the process, not to an engine, so a value left
  // here would leak into the next test.
  void TearDown() override {
    memory_test_seam::Reset();
    g_zero_memory_flag.store(0);
    g_internal_crypto_flag.store(0);
  }

  // Runs one Config text; returns the answer, and the code in *rc.
  std::string Run(TestEngine& engine, const char* text, int* rc = nullptr) {
    // Starts as null so that the check below proves Configure set an answer, even when it failed.
    const char* result = nullptr;
    int code = engine.Configure(text, result);
    if (rc != nullptr) *rc = code;
    EXPECT_NE(result, nullptr) << text;
    return result != nullptr ? result : "";
  }
};

TEST_F(ComponentBaseTest, ConstructorDefaults) {
  TestEngine engine;
  EXPECT_EQ(engine.lastErrorCode, 0);
  EXPECT_EQ(engine.eventErrorCode, 0);
  EXPECT_TRUE(engine.lastErrorText.IsEmpty());
  EXPECT_TRUE(engine.eventErrorText.IsEmpty());
  EXPECT_EQ(engine.CodePage, 0);
  EXPECT_EQ(engine.LogLevel, 1);
  EXPECT_EQ(engine.CharsetMode, 0);
  EXPECT_EQ(engine.LogDebugOption, 0u);
  EXPECT_EQ(engine.debugFileEnabled, 0);
  EXPECT_EQ(engine.eventInterface, nullptr);
  EXPECT_EQ(engine.SetBuildNumber("9357"), kOk);
  EXPECT_STREQ(engine.buildNumber.Data(), "9357");
  EXPECT_EQ(engine.SetBuildNumber(nullptr), kOk);
  EXPECT_TRUE(engine.buildNumber.IsEmpty());
}

TEST_F(ComponentBaseTest, CommonSettingsSetAndQueried) {
  struct {
    const char* set;
    const char* query;
    const char* answer;
  } cases[] = {
      {"CodePage=65001", "CodePage", "65001"},
      {"CodePage=TRUE", "CodePage", "1"},
      {"CodePage=no", "CodePage", "0"},
      {"codepage = 0x3A4", "CODEPAGE", "932"},
      {"LogLevel=0x10", "LogLevel", "16"},
      {"LogLevel=3", "loglevel", "3"},
      {"LogLevel=-2", "LogLevel", "-2"},
      {"CharsetMode=2", "CharsetMode", "2"},
      {"CharsetMode=300", "CharsetMode", "44"},  // kept in 8 bits
      {"CharsetMode=200", "CharsetMode", "-56"},
      {"LogDebugOption=0xFFFFFFFF", "LogDebugOption", "4294967295"},
      {"LogDebugOption=4294967297", "LogDebugOption", "1"},  // kept in 32 bits
      {"LogDebugFile=/tmp/velquor debug.log", "LogDebugFile", "/tmp/velquor debug.log"},
      {"LogDebugFile=\"/tmp/quoted.log\"", "logdebugfile", "/tmp/quoted.log"},
      {"ZeroMemory=yes", "ZeroMemory", "True"},
      {"ZeroMemory=2", "ZeroMemory", "False"},
      {"UseInternalCryptoAPI=1", "UseInternalCryptoAPI", "True"},
      {"UseInternalCryptoAPI=FALSE", "UseInternalCryptoAPI", "False"},
  };
  // A fresh engine keeps instance settings from carrying over between rows, but the ZeroMemory and
  // UseInternalCryptoAPI flags are shared by the process. Row order therefore matters:
  // "ZeroMemory=2" reads False although the row before it had left the flag True.
  for (const auto& c : cases) {
    TestEngine engine;
    // A value no successful call returns, so kOk below must come from Configure.
    int rc = -99;
    EXPECT_EQ(Run(engine, c.set, &rc), "") << c.set;
    EXPECT_EQ(rc, kOk) << c.set;
    EXPECT_EQ(Run(engine, c.query, &rc), c.answer) << c.set;
    EXPECT_EQ(rc, kOk) << c.query;
    EXPECT_TRUE(engine.lastErrorText.IsEmpty()) << c.set;
  }
}

TEST_F(ComponentBaseTest, SettingsReachTheVirtualOperations) {
  TestEngine engine;
  Run(engine, "LogLevel=4");
  EXPECT_EQ(engine.logLevelCalls, 1);
  EXPECT_EQ(engine.LogLevel, 4);
  // The stored CodePage is still 0 here, so 1252 can only come from the override.
  engine.codePageOverride = 1252;
  EXPECT_EQ(Run(engine, "CodePage"), "1252") << "the query answers through GetCodePage";
}

TEST_F(ComponentBaseTest, DebugFileFollowsItsPath) {
  TestEngine engine;
  Run(engine, "LogDebugFile=/var/tmp/a-rather-long-debug-file-name.log");
  EXPECT_EQ(engine.debugFileEnabled, 1);
  int rc = -99;
  Run(engine, "LogDebugFile=", &rc);
  EXPECT_EQ(rc, kOk);
  EXPECT_EQ(engine.debugFileEnabled, 0);
  EXPECT_EQ(Run(engine, "LogDebugFile"), "");
  Run(engine, "LogDebugFile=x");
  // A value of blanks counts as an empty path, so it turns off the debug file that "x" had just
  // turned on.
  Run(engine, "LogDebugFile=   ");
  EXPECT_EQ(engine.debugFileEnabled, 0);
}

TEST_F(ComponentBaseTest, LastErrorIsReadableAndSetIgnored) {
  TestEngine engine;
  int rc = 0;
  // Index 9 is outside 0 to 3, which gives LastError a known text to report.
  Run(engine, "Item(9)=1", &rc);
  EXPECT_EQ(rc, kArrayIndexOutOfRange);
  EXPECT_EQ(Run(engine, "LastError"), "Bad item index.");
  // Setting LastError succeeds but stores nothing, and neither this call nor the query before it
  // clears the recorded text.
  EXPECT_EQ(Run(engine, "LastError=something else", &rc), "");
  EXPECT_EQ(rc, kOk);
  EXPECT_STREQ(engine.lastErrorText.Data(), "Bad item index.");
}

TEST_F(ComponentBaseTest, ZeroMemoryIsSharedByEveryComponent) {
  TestEngine first, second;
  EXPECT_EQ(Run(second, "ZeroMemory"), "False");
  Run(first, "ZeroMemory=yes");
  EXPECT_EQ(Run(second, "ZeroMemory"), "True");
  EXPECT_EQ(ZeroMemoryFlag(), 1);
  Run(second, "ZeroMemory=False");
  EXPECT_EQ(Run(first, "ZeroMemory"), "False");
}

TEST_F(ComponentBaseTest, UseInternalCryptoApiChangesNothingElse) {
  TestEngine engine;
  EXPECT_EQ(Run(engine, "UseInternalCryptoAPI"), "False");
  Run(engine, "UseInternalCryptoAPI=1");
  // The flag holds 2 when the setting is on, while the query still answers True; compare
  // ZeroMemory, whose flag reads 1.
  EXPECT_EQ(g_internal_crypto_flag.load(), 2);
  EXPECT_EQ(Run(engine, "useinternalcryptoapi"), "True");
  EXPECT_EQ(Run(engine, "ZeroMemory"), "False");
  EXPECT_EQ(Run(engine, "LogLevel"), "1");
  EXPECT_EQ(Run(engine, "CodePage"), "0");
}

TEST_F(ComponentBaseTest, UnknownNamesEndTheChain) {
  // These cover near misses as well as unknown names. Without an equals sign the trailing space in
  // "LogLevel " stays part of the name, although "codepage = 0x3A4" is accepted with spaces around
  // the sign. "Depth2" shows that a matching prefix is not enough.
  const char* texts[] = {"NoSuchSetting", "NoSuchSetting=1", "LogLevel ", "Log Level=1", "", "=5", "Depth2"};
  for (const char* text : texts) {
    TestEngine engine;
    int rc = 0;
    EXPECT_EQ(Run(engine, text, &rc), "") << text;
    EXPECT_EQ(rc, kFailed) << text;
    EXPECT_STREQ(engine.lastErrorText.Data(), "Unknown config setting.") << text;
  }
}

TEST_F(ComponentBaseTest, EachLevelAnswersItsNamesAndPassesTheRestDown) {
  TestEngine engine;
  int rc = -99;
  Run(engine, "Depth=7", &rc);
  EXPECT_EQ(rc, kOk);
  EXPECT_EQ(Run(engine, "depth"), "7");
  // Brackets and parentheses name the same element. 4000000000 is above INT32_MAX, so it would
  // come back negative if it were kept or printed as a signed 32-bit value.
  Run(engine, "Item[2]=4000000000");
  EXPECT_EQ(Run(engine, "Item(2)"), "4000000000");
  EXPECT_EQ(Run(engine, "Item(0)"), "0");
  Run(engine, "LogLevel=2");
  EXPECT_EQ(Run(engine, "LogLevel"), "2");
  EXPECT_TRUE(engine.lastErrorText.IsEmpty());
}

TEST_F(ComponentBaseTest, SixtyFourBitAnswersKeepAllDigits) {
  TestEngine engine;
  // The rows take both ends of the int64_t range and values just past 32 bits: 0x100000000 is
  // 2^32, which would read as 0 if cut to 32 bits.
  struct {
    const char* set;
    const char* answer;
  } cases[] = {
      {"Big=5000000000", "5000000000"},
      {"Big=9223372036854775807", "9223372036854775807"},
      {"Big=-9223372036854775808", "-9223372036854775808"},
      {"Big=0x100000000", "4294967296"},
  };
  for (const auto& c : cases) {
    Run(engine, c.set);
    EXPECT_EQ(Run(engine, "Big"), c.answer) << c.set;
  }
  const char* result = nullptr;
  // Each integer type needs its own conversion: UINT64_MAX or UINT32_MAX passed through a signed
  // type of the same width would print as -1.
  EXPECT_EQ(engine.ReturnConfigValue(result, UINT64_MAX), kOk);
  EXPECT_STREQ(result, "18446744073709551615");
  EXPECT_EQ(engine.ReturnConfigValue(result, UINT32_MAX), kOk);
  EXPECT_STREQ(result, "4294967295");
  EXPECT_EQ(engine.ReturnConfigValue(result, INT32_MIN), kOk);
  EXPECT_STREQ(result, "-2147483648");
  // The answer points into the engine's own buffer, so a later answer may replace it. Run copies
  // it into a std::string for that reason.
  EXPECT_EQ(result, engine.configResult.Data());
  // The cast selects the text overload; a null text is answered as an empty string, not as a null
  // pointer.
  EXPECT_EQ(engine.ReturnConfigValue(result, static_cast<const char*>(nullptr)), kOk);
  EXPECT_STREQ(result, "");
}

TEST_F(ComponentBaseTest, ErrorTextOperations) {
  TestEngine engine;
  // A nonzero code is planted first to show that building a text from several parts also resets
  // lastErrorCode to 0.
  engine.lastErrorCode = 5;
  EXPECT_EQ(engine.SetLastErrorText("Line ", -12, " is bad."), kOk);
  EXPECT_STREQ(engine.lastErrorText.Data(), "Line -12 is bad.");
  EXPECT_EQ(engine.lastErrorCode, 0);

  engine.lastErrorCode = 5;
  // A null part is skipped and the others are still joined, giving "acd".
  EXPECT_EQ(engine.SetLastErrorText("a", nullptr, "c", "d"), kOk);
  EXPECT_STREQ(engine.lastErrorText.Data(), "acd");
  EXPECT_EQ(engine.lastErrorCode, 0);

  EXPECT_EQ(engine.AppendLastErrorText(nullptr), kOk);
  EXPECT_EQ(engine.AppendLastErrorText(""), kOk);
  EXPECT_EQ(engine.AppendLastErrorText(" [", 42, "]"), kOk);
  EXPECT_STREQ(engine.lastErrorText.Data(), "acd [42]");

  engine.lastErrorCode = 9;
  EXPECT_EQ(engine.SetError(7, "Bad thing."), 7);
  EXPECT_STREQ(engine.lastErrorText.Data(), "Bad thing.");
  EXPECT_EQ(engine.lastErrorCode, 9) << "SetError leaves the code to its caller's caller";
  // The form with a single text keeps the code at 9, unlike the forms with several parts above.
  EXPECT_EQ(engine.SetLastErrorText("Plain."), kOk);
  EXPECT_EQ(engine.lastErrorCode, 9);

  // The code is handed back unchanged in both calls, but only 200 replaces the text; 5 leaves
  // "Plain." in place.
  EXPECT_EQ(engine.SetOutOfMemoryText(5), 5);
  EXPECT_STREQ(engine.lastErrorText.Data(), "Plain.");
  EXPECT_EQ(engine.SetOutOfMemoryText(200), 200);
  EXPECT_STREQ(engine.lastErrorText.Data(), "Out of memory.");

  // Set directly before the call, since other library calls in between could change errno. 13 is
  // printed in hexadecimal as 0xd.
  errno = 13;
  EXPECT_EQ(engine.SetLastErrorTextWithErrno("Cannot open the file"), kOk);
  EXPECT_STREQ(engine.lastErrorText.Data(), "Cannot open the file (error 0xd).");

  engine.ClearLastError();
  EXPECT_TRUE(engine.lastErrorText.IsEmpty());
  EXPECT_EQ(engine.lastErrorCode, 0);
}

TEST_F(ComponentBaseTest, ResetClearsTheErrorStateOnly) {
  TestEngine engine;
  Run(engine, "CodePage=65001");
  Run(engine, "LogLevel=3");
  Run(engine, "CharsetMode=2");
  Run(engine, "LogDebugFile=/tmp/x.log");
  engine.lastErrorCode = 12;
  engine.SetLastErrorText("Failed.");
  EXPECT_EQ(engine.ResetErrorState(), 1);
  EXPECT_EQ(engine.lastErrorCode, 0);
  EXPECT_TRUE(engine.lastErrorText.IsEmpty());
  // CharsetMode goes back from 2 to 0 together with the error state, while the code page, log
  // level and debug file keep their settings.
  EXPECT_EQ(engine.CharsetMode, 0);
  EXPECT_EQ(engine.CodePage, 65001);
  EXPECT_EQ(engine.LogLevel, 3);
  EXPECT_STREQ(engine.LogDebugFile.Data(), "/tmp/x.log");
  EXPECT_EQ(engine.debugFileEnabled, 1);
}

TEST_F(ComponentBaseTest, ExhaustedMemoryLeavesTextsAsTheyWere) {
  TestEngine engine;
  // Long enough to need a heap block, so the allocation failure is actually met; a short text
  // might fit the inline area.
  const std::string long_text(150, 'e');
  engine.SetLastErrorText("Before.");
  // From here the first allocation already fails. Every way of setting or appending must report it
  // and leave "Before." whole, with no partly joined text.
  memory_test_seam::FailAfter(0);
  EXPECT_EQ(engine.SetLastErrorText(long_text.c_str()), kOutOfMemory);
  EXPECT_EQ(engine.SetLastErrorText(long_text.c_str(), 1, "x"), kOutOfMemory);
  EXPECT_EQ(engine.SetLastErrorText("a", long_text.c_str(), "c", "d"), kOutOfMemory);
  EXPECT_EQ(engine.AppendLastErrorText(long_text.c_str()), kOutOfMemory);
  EXPECT_EQ(engine.AppendLastErrorText(long_text.c_str(), 1, "x"), kOutOfMemory);
  EXPECT_STREQ(engine.lastErrorText.Data(), "Before.");
  const std::string set = "LogDebugFile=" + long_text;
  const char* result = nullptr;
  EXPECT_EQ(engine.Configure(set.c_str(), result), kOutOfMemory);
  // Even a failed setting leaves a readable empty answer, so a caller need not test result for
  // null.
  EXPECT_STREQ(result, "");
  EXPECT_EQ(engine.SetLogDebugFile(long_text.c_str()), kOutOfMemory);
  // The path was not stored, so the debug file must not count as enabled.
  EXPECT_EQ(engine.debugFileEnabled, 0);
  memory_test_seam::Reset();
}

struct WipeRecord {
  int blocks = 0;
  int zeroed = 0;
};

// Called for a block as it is freed, while its bytes can still be read. It counts the block, and
// counts it as zeroed only if all size bytes are 0.
void RecordWipe(const void* block, std::size_t size, void* context) {
  auto* record = static_cast<WipeRecord*>(context);
  const unsigned char* bytes = static_cast<const unsigned char*>(block);
  bool zero = true;
  for (std::size_t i = 0; i < size; ++i) zero = zero && bytes[i] == 0;
  ++record->blocks;
  record->zeroed += zero;
}

TEST_F(ComponentBaseTest, ClearLastErrorWipesWithZeroMemory) {
  TestEngine engine;
  Run(engine, "ZeroMemory=TRUE");
  // 150 characters force a heap block, so that clearing the text has something to free and wipe.
  engine.SetLastErrorText(std::string(150, 's').c_str());
  WipeRecord record;
  memory_test_seam::SetFreeObserver(RecordWipe, &record);
  engine.ClearLastError();
  // Removed before the checks, so that later frees, including those of the engine's destructor,
  // are not counted and record is not used after its scope ends.
  memory_test_seam::SetFreeObserver(nullptr, nullptr);
  EXPECT_EQ(record.blocks, 1);
  EXPECT_EQ(record.zeroed, 1);
  // The short-text storage inside the object is never freed, so the observer cannot see it; its
  // bytes 0 to 99 are checked directly.
  for (int i = 0; i <= 99; ++i) ASSERT_EQ(engine.lastErrorText.InlineAreaForTesting()[i], 0) << i;
}

}  // namespace
}  // namespace velquor
