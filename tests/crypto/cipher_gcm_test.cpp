// AES-GCM against the CAVP files (whole and byte by byte) and Wycheproof.
#include <gtest/gtest.h>

#include "crypto/cipher/aead/gcm.h"
#include "foundation/core/cpu_features.h"
#include "cipher_test_util.h"

using namespace velquor;
using namespace cipher_test;

namespace {

// Checks AesGcmCipher against published vectors and against its rules for tag lengths, call order,
// copying and reuse. StateErrors and CopyFromContinuesTheMessage call the cipher directly; the
// other tests go through RunGcm, which makes the calls in the order the cipher demands: Setup, IV,
// AAD, text, Final. It stops at the first non-zero status, so a test has one status, the output
// and the tag to compare. Encryption fills the tag of the outcome, while decryption only has the
// given tag verified and leaves that field empty.
struct GcmOutcome {
  int status = 0;  // first non-zero status of the run
  Bytes output;
  Bytes tag;
};

// Runs one message through AesGcmCipher (a fresh one, or `reused` after its
// earlier messages); pieces of `step` bytes (0: whole).
GcmOutcome RunGcm(const Bytes& key, const Bytes& iv, const Bytes& aad, const Bytes& in, bool encrypt,
                  Bytes tag, int tagLen, size_t step, AesGcmCipher* reused = nullptr) {
  GcmOutcome r;
  AesGcmCipher fresh;
  AesGcmCipher& gcm = reused != nullptr ? *reused : fresh;
  if ((r.status = gcm.Setup(key.data(), static_cast<int>(key.size()))) != 0) return r;
  // Cuts data into pieces of n bytes, the last one possibly shorter: 20 bytes with step 6 go in as
  // 6, 6, 6 and 2. Empty data makes no call and counts as success.
  auto feed = [&](const Bytes& data, auto fn) {
    size_t n = step == 0 ? (data.empty() ? 1 : data.size()) : step;
    for (size_t i = 0; i < data.size(); i += n) {
      const int len = static_cast<int>(std::min(n, data.size() - i));
      if ((r.status = fn(data.data() + i, len)) != 0) return false;
    }
    return true;
  };
  if (!feed(iv, [&](const uint8_t* p, int n) { return gcm.AddIv(p, n); })) return r;
  // Closes the IV even when there is no AAD. Fed byte by byte, a 12-byte IV cannot be told from a
  // longer one before this point, and GCM derives the first counter block differently for 12 bytes
  // than for other lengths. With an empty IV no AddIv call was made, and the run ends here with
  // kGcmWrongState.
  if ((r.status = gcm.AddAad(nullptr, 0)) != 0) return r;
  if (!feed(aad, [&](const uint8_t* p, int n) { return gcm.AddAad(p, n); })) return r;
  r.output.resize(in.size());
  size_t off = 0;
  // feed makes no call for an empty message, so this zero-length call is the only Process such a
  // message gets.
  if ((r.status = gcm.Process(in.data(), 0, r.output.data(), encrypt)) != 0) return r;
  if (!feed(in, [&](const uint8_t* p, int n) {
        const int rc = gcm.Process(p, n, r.output.data() + off, encrypt);
        off += static_cast<size_t>(n);
        return rc;
      }))
    return r;
  if (encrypt) {
    r.tag.resize(16);
    // Final takes len as the length asked for and sets it to the length written, so 20 comes back
    // as 16. The buffer therefore holds 16 bytes whatever tagLen says, and a refused tag ends up
    // empty.
    int len = tagLen;
    r.status = gcm.Final(r.tag.data(), len, true);
    r.tag.resize(r.status == 0 ? static_cast<size_t>(len) : 0);
  } else {
    int len = tagLen;
    // An empty vector may have a null data(), so one byte gives Final a real pointer, while len
    // still carries tagLen. The parameter is a copy, and the caller's tag keeps its size.
    if (tag.empty()) tag.resize(1);
    // The output was written before this check. After kGcmTagMismatch it holds text that failed
    // authentication, and only the status says so.
    r.status = gcm.Final(tag.data(), len, false);
  }
  return r;
}

TEST(AesGcm, CavpEncryptFilesWholeAndByteByByte) {
  int checked = 0;
  for (const char* bits : {"128", "192", "256"}) {
    auto records = ReadRsp(DataPath(std::string("cipher/nist/gcmEncryptExtIV") + bits + ".rsp"));
    ASSERT_FALSE(records.empty());
    for (const auto& rec : records) {
      Bytes key = Hex(rec.Get("Key")), iv = Hex(rec.Get("IV")), aad = Hex(rec.Get("AAD"));
      Bytes pt = Hex(rec.Get("PT")), ct = Hex(rec.Get("CT")), tag = Hex(rec.Get("Tag"));
      for (size_t step : {size_t(0), size_t(1)}) {
        if (step == 1 && rec.Get("Count") != "0") continue;  // byte by byte on one record per section
        GcmOutcome r = RunGcm(key, iv, aad, pt, true, {}, static_cast<int>(tag.size()), step);
        ASSERT_EQ(0, r.status);
        EXPECT_EQ(ToHex(ct), ToHex(r.output)) << bits << " " << rec.Get("Count") << " step " << step;
        EXPECT_EQ(ToHex(tag), ToHex(r.tag)) << bits << " " << rec.Get("Count") << " step " << step;
        // Counts runs, not records: a record with Count 0 adds two.
        ++checked;
      }
    }
  }
  // The floor catches files that parse to only a few records, which would otherwise pass with
  // little tested.
  EXPECT_GT(checked, 3000);
}

TEST(AesGcm, CavpDecryptFilesIncludingFailures) {
  int failures = 0;
  for (const char* bits : {"128", "192", "256"}) {
    auto records = ReadRsp(DataPath(std::string("cipher/nist/gcmDecrypt") + bits + ".rsp"));
    ASSERT_FALSE(records.empty());
    for (const auto& rec : records) {
      Bytes key = Hex(rec.Get("Key")), iv = Hex(rec.Get("IV")), aad = Hex(rec.Get("AAD"));
      Bytes ct = Hex(rec.Get("CT")), tag = Hex(rec.Get("Tag"));
      GcmOutcome r = RunGcm(key, iv, aad, ct, false, tag, static_cast<int>(tag.size()), 0);
      if (rec.Has("FAIL")) {
        // A failing record must get through all earlier steps and be turned down by the tag check
        // itself; another error code does not count.
        EXPECT_EQ(kGcmTagMismatch, r.status) << bits << " " << rec.Get("Count");
        ++failures;
      } else {
        ASSERT_EQ(0, r.status) << bits << " " << rec.Get("Count");
        EXPECT_EQ(rec.Get("PT"), ToHex(r.output));
      }
    }
  }
  EXPECT_GT(failures, 100);
}

// The worked examples of the published GCM paper (McGrew and Viega) with 8- and 60-byte IVs (test cases 5 and 6).
TEST(AesGcm, ShortAndLongIvsFedWholeAndByteByByte) {
  const Bytes key = Hex("feffe9928665731c6d6a8f9467308308");
  const Bytes pt = Hex(
      "d9313225f88406e5a55909c5aff5269a86a7a9531534f7da2e4c303d8a318a721c3c0c95956809532fcf0e2449a6b525b16aedf5aa0de657ba637b39");
  const Bytes aad = Hex("feedfacedeadbeeffeedfacedeadbeefabaddad2");
  struct Case {
    const char *iv, *ct, *tag;
  } cases[] = {
      {"cafebabefacedbad",
       "61353b4c2806934a777ff51fa22a4755699b2a714fcdc6f83766e5f97b6c742373806900e49f24b22b097544d4896b424989b5e1ebac0f07c23f4598",
       "3612d2e79e3b0785561be14aaca2fccb"},
      {"9313225df88406e555909c5aff5269aa6a7a9538534f7da1e4c303d2a318a728c3c0c95156809539fcf0e2429a6b525416aedbf5a0de6a57a637b39b",
       "8ce24998625615b603a033aca13fb894be9112a5c3a211a8ba262a3cca7e2ca701e4a9a4fba43c90ccdcb281d48c7c6fd62875d2aca417034c34aee5",
       "619cc5aefffe0bfa462af43c1699d050"},
      {"cafebabefacedbaddecaf888",
       "42831ec2217774244b7221b784d0d49ce3aa212f2c02a4e035c17e2329aca12e21d514b25466931c7d8f6a5aac84aa051ba30b396a0aac973d58e091",
       "5bc94fbc3221a5db94fae95ae7121a47"},
  };
  for (const auto& c : cases) {
    // Six does not divide the 16-byte block, so pieces straddle block edges: the third piece of pt
    // covers bytes 12 to 17.
    for (size_t step : {size_t(0), size_t(1), size_t(6)}) {
      GcmOutcome r = RunGcm(key, Hex(c.iv), aad, pt, true, {}, 16, step);
      ASSERT_EQ(0, r.status);
      EXPECT_EQ(c.ct, ToHex(r.output)) << c.iv << " step " << step;
      EXPECT_EQ(c.tag, ToHex(r.tag)) << c.iv << " step " << step;
    }
  }
}

TEST(AesGcm, TagLengthRules) {
  const Bytes key(16, 0x11), iv(12, 0x22), pt(20, 0x33);
  // Computing: 12 writes 12 bytes; 20 writes 16 and reports 16; lengths GCM forbids are refused.
  for (int asked : {4, 8, 12, 13, 16, 20}) {
    GcmOutcome r = RunGcm(key, iv, {}, pt, true, {}, asked, 0);
    ASSERT_EQ(0, r.status) << asked;
    EXPECT_EQ(static_cast<size_t>(asked > 16 ? 16 : asked), r.tag.size());
  }
  for (int asked : {0, 1, 3, 5, 7, 9, 11}) {
    // Computing with a forbidden length answers kGcmWrongState, whereas verifying with one answers
    // kGcmTagMismatch, the same as for a wrong tag.
    EXPECT_EQ(kGcmWrongState, RunGcm(key, iv, {}, pt, true, {}, asked, 0).status) << asked;
  }
  // Verifying: a zero-length tag never verifies, every byte of the tag counts.
  GcmOutcome full = RunGcm(key, iv, {}, pt, true, {}, 16, 0);
  for (int len : {0, 1, 2, 3, 5, 10, 17}) {
    EXPECT_EQ(kGcmTagMismatch, RunGcm(key, iv, {}, full.output, false, full.tag, len, 0).status) << len;
  }
  for (int len : {4, 8, 12, 15, 16}) {
    EXPECT_EQ(0, RunGcm(key, iv, {}, full.output, false, full.tag, len, 0).status) << len;
    Bytes bad = full.tag;
    // Flips the last byte inside the length being checked, byte 3 for length 4, so a comparison
    // that stops one byte early would accept the tag.
    bad[len - 1] ^= 1;
    EXPECT_EQ(kGcmTagMismatch, RunGcm(key, iv, {}, full.output, false, bad, len, 0).status) << len;
  }
}

TEST(AesGcm, StateErrors) {
  const Bytes key(16, 1), iv(12, 2);
  AesGcmCipher gcm;
  ASSERT_EQ(0, gcm.Setup(key.data(), 16));
  uint8_t tag[16];
  int len = 16;
  EXPECT_EQ(kGcmWrongState, gcm.Final(tag, len, true));
  uint8_t out[4];
  EXPECT_EQ(kGcmWrongState, gcm.Process(key.data(), 4, out, true));
  // An empty IV is refused: its tag mask would be the hash key itself.
  EXPECT_EQ(kGcmWrongState, gcm.AddAad(nullptr, 0));
  // The refused AddAad has not moved the state on, so the IV can still be added.
  ASSERT_EQ(0, gcm.AddIv(iv.data(), 12));
  ASSERT_EQ(0, gcm.AddAad(nullptr, 0));
  // The empty AddAad has closed the IV, just as the first text closes the AAD below.
  EXPECT_EQ(kGcmWrongState, gcm.AddIv(iv.data(), 1));
  ASSERT_EQ(0, gcm.Process(key.data(), 4, out, true));
  EXPECT_EQ(kGcmWrongState, gcm.AddAad(key.data(), 1));
  // The refused calls in between have left the message intact, and it can still be finished.
  EXPECT_EQ(0, gcm.Final(tag, len, true));
}

TEST(AesGcm, CopyFromContinuesTheMessage) {
  const Bytes key(16, 5), iv(12, 6), pt(40, 7);
  AesGcmCipher a, b;
  ASSERT_EQ(0, a.Setup(key.data(), 16));
  a.AddIv(iv.data(), 12);
  a.AddAad(nullptr, 0);
  Bytes o1(40), o2(40);
  // 13 bytes stop inside the first 16-byte block, so the copy has to carry a partly used keystream
  // block and a partly filled hash block besides key and counter. b has had no Setup of its own.
  a.Process(pt.data(), 13, o1.data(), true);
  b.CopyFrom(a);
  a.Process(pt.data() + 13, 27, o1.data() + 13, true);
  // b did not produce the first 13 bytes; they are taken from a so that both outputs can be
  // compared whole.
  std::copy(o1.begin(), o1.begin() + 13, o2.begin());
  b.Process(pt.data() + 13, 27, o2.data() + 13, true);
  uint8_t t1[16], t2[16];
  int l1 = 16, l2 = 16;
  a.Final(t1, l1, true);
  b.Final(t2, l2, true);
  EXPECT_EQ(ToHex(o1), ToHex(o2));
  EXPECT_EQ(ToHex(t1, 16), ToHex(t2, 16));
}

// One cipher object across many messages, as a connection uses it: Setup
// with the key of the last message keeps the key schedule and hash tables,
// so a new key of the same length, a refused key in between and a change of
// the processor features between messages must each still give the answer of
// a fresh object.
TEST(AesGcm, ReusedCipherFollowsEveryKeyChange) {
  Json root = LoadJson("wycheproof/aes_gcm_test.json");
  AesGcmCipher reused;
  const Bytes badKey(17, 9);
  // Read before the loop overrides anything, so that the ordinary iterations run with the full
  // feature set.
  const uint32_t usable = UsableCpuFeatures();
  int index = 0;
  for (const Json& g : root["testGroups"].items) {
    for (const Json& t : g["tests"].items) {
      if (t["result"].str != "valid") continue;
      Bytes key = Hex(t["key"].str), iv = Hex(t["iv"].str), aad = Hex(t["aad"].str);
      Bytes msg = Hex(t["msg"].str), ct = Hex(t["ct"].str), tag = Hex(t["tag"].str);
      const int tagLen = static_cast<int>(tag.size());
      // Every message twice under its key; every fifth after a refused key,
      // every seventh with the carry-less path switched off.
      if (index % 5 == 4) {
        // index counts valid cases only, so this happens at 4, 9, 14 and so on. The kept schedule
        // must not be mistaken for a match afterwards.
        EXPECT_NE(0, reused.Setup(badKey.data(), 17));
      }
      // The override covers both encryptions and the decryption of this iteration. Index 6 is the
      // first to run without the features, and 34 the first that also follows a refused key.
      ScopedCpuFeatures features(index % 7 == 6 ? 0u : usable);
      // The second round repeats the key of the first, and so does the decryption after it, which
      // exercises the kept schedule.
      for (int round = 0; round < 2; ++round) {
        GcmOutcome enc = RunGcm(key, iv, aad, msg, true, {}, tagLen, 0, &reused);
        EXPECT_EQ(ToHex(ct), ToHex(enc.output)) << t["tcId"].Int();
        // RunGcm empties the tag when Final fails, so this comparison also stands in for a check
        // of the status.
        EXPECT_EQ(ToHex(tag), ToHex(enc.tag)) << t["tcId"].Int();
      }
      GcmOutcome dec = RunGcm(key, iv, aad, ct, false, tag, tagLen, 0, &reused);
      EXPECT_EQ(0, dec.status) << t["tcId"].Int();
      EXPECT_EQ(ToHex(msg), ToHex(dec.output)) << t["tcId"].Int();
      ++index;
    }
  }
}

TEST(AesGcm, WycheproofEveryCase) {
  Json root = LoadJson("wycheproof/aes_gcm_test.json");
  int count = 0;
  for (const Json& g : root["testGroups"].items) {
    for (const Json& t : g["tests"].items) {
      Bytes key = Hex(t["key"].str), iv = Hex(t["iv"].str), aad = Hex(t["aad"].str);
      Bytes msg = Hex(t["msg"].str), ct = Hex(t["ct"].str), tag = Hex(t["tag"].str);
      const bool valid = t["result"].str == "valid";
      GcmOutcome dec = RunGcm(key, iv, aad, ct, false, tag, static_cast<int>(tag.size()), 0);
      if (valid) {
        ASSERT_EQ(0, dec.status) << t["tcId"].Int();
        EXPECT_EQ(ToHex(msg), ToHex(dec.output)) << t["tcId"].Int();
        GcmOutcome enc = RunGcm(key, iv, aad, msg, true, {}, static_cast<int>(tag.size()), 0);
        EXPECT_EQ(ToHex(ct), ToHex(enc.output)) << t["tcId"].Int();
        EXPECT_EQ(ToHex(tag), ToHex(enc.tag)) << t["tcId"].Int();
      } else {
        // Whatever is not marked valid must be refused, but no particular step or code is asked
        // for: an empty IV already stops at AddAad, a wrong tag only in Final.
        EXPECT_NE(0, dec.status) << t["tcId"].Int() << " " << t["comment"].str;
      }
      ++count;
    }
  }
  // The file states its own number of tests, so a case lost in the loops shows up here.
  EXPECT_EQ(root["numberOfTests"].Int(), count);
}

}  // namespace
