// SymmetricCipher authenticated encryption: AES-GCM, ChaCha20-Poly1305
// (and XChaCha20-Poly1305) and AES-OCB through BeginAead / EncryptAead /
// DecryptAead, including the tag rules and the wiping of failed output.
#include <gtest/gtest.h>

#include <fstream>

#include "cipher_facade_util.h"

using namespace velquor;
using namespace cipher_test;

namespace {

// Runs SymmetricCipher's authenticated modes against Wycheproof, RFC 7253 and recorded data, and
// checks tag rules and object reuse. Seal and Open take one message through Setup, BeginAead and a
// single final EncryptAead or DecryptAead, and hand back the status with the output bytes in an
// AeadRun. In these calls the tag travels as the tail of the ciphertext, so what Seal returns can
// go straight into Open. Tests that need several pieces, a preset tag or a second record on one
// key call the cipher directly, in the same order.
struct AeadRun {
  int status = 0;
  Bytes out;
};

// Returns ciphertext with the tag appended. The sixth Setup argument is the direction, 0 here for
// encryption; Open passes 1.
AeadRun Seal(SymmetricCipher& c, int alg, const Bytes& key, const Bytes& nonce, const Bytes& aad, const Bytes& pt,
             int tagBytes, const char* settings = nullptr) {
  AeadRun r;
  r.status = c.Setup(alg, key.data(), static_cast<int>(key.size()), nullptr, 0, 0, 0, 0, settings);
  if (r.status == 0)
    r.status = c.BeginAead(nonce.data(), static_cast<int>(nonce.size()), tagBytes, aad.data(),
                           static_cast<int>(aad.size()), 0);
  // A refusal by Setup or BeginAead ends here with out empty, so callers see the code of the first
  // step that failed.
  if (r.status != 0) return r;
  ByteString out;
  r.status = c.EncryptAead(pt.data(), 0, static_cast<int>(pt.size()), out, 1);
  r.out.assign(out.Bytes(), out.Bytes() + out.Length());
  return r;
}

// Expects ct to end with the tag; tagBytes must be the length used when sealing, or the split
// between ciphertext and tag moves.
AeadRun Open(SymmetricCipher& c, int alg, const Bytes& key, const Bytes& nonce, const Bytes& aad, const Bytes& ct,
             int tagBytes, const char* settings = nullptr) {
  AeadRun r;
  r.status = c.Setup(alg, key.data(), static_cast<int>(key.size()), nullptr, 0, 1, 0, 0, settings);
  if (r.status == 0)
    r.status = c.BeginAead(nonce.data(), static_cast<int>(nonce.size()), tagBytes, aad.data(),
                           static_cast<int>(aad.size()), 0);
  if (r.status != 0) return r;
  ByteString out;
  r.status = c.DecryptAead(ct.data(), 0, static_cast<int>(ct.size()), out, 1);
  // Copied even when DecryptAead fails, so that a caller can check that no plaintext was left in
  // the output.
  r.out.assign(out.Bytes(), out.Bytes() + out.Length());
  return r;
}

Bytes Concat(const Bytes& a, const Bytes& b) {
  Bytes r = a;
  r.insert(r.end(), b.begin(), b.end());
  return r;
}

// Every case of a Wycheproof AEAD file, valid and invalid.
void RunWycheproofAead(const char* file, int alg) {
  Json root = LoadJson(file);
  int count = 0;
  SymmetricCipher c;  // one object for every case, as the TLS engine reuses it
  for (const Json& g : root["testGroups"].items) {
    // The file gives the tag size in bits: 128 becomes 16 bytes.
    const int tagBytes = g["tagSize"].Int() / 8;
    for (const Json& t : g["tests"].items) {
      Bytes key = Hex(t["key"].str), iv = Hex(t["iv"].str), aad = Hex(t["aad"].str);
      Bytes msg = Hex(t["msg"].str), ct = Hex(t["ct"].str), tag = Hex(t["tag"].str);
      const int id = t["tcId"].Int();
      AeadRun o = Open(c, alg, key, iv, aad, Concat(ct, tag), tagBytes);
      // Only "valid" takes the success path; a case with any other result has to fail and give no
      // output.
      if (t["result"].str == "valid") {
        ASSERT_EQ(0, o.status) << file << " " << id;
        EXPECT_EQ(ToHex(msg), ToHex(o.out)) << file << " " << id;
        // For a given key, nonce and AAD the sealed bytes are fixed, so encrypting again must
        // reproduce the file's ciphertext and tag exactly.
        AeadRun s = Seal(c, alg, key, iv, aad, msg, tagBytes);
        ASSERT_EQ(0, s.status) << file << " " << id;
        EXPECT_EQ(ToHex(Concat(ct, tag)), ToHex(s.out)) << file << " " << id;
      } else {
        // No particular code is required, since a bad case may be refused by Setup, by BeginAead
        // or by the tag check.
        EXPECT_NE(0, o.status) << file << " " << id << " " << t["comment"].str;
        EXPECT_TRUE(o.out.empty()) << file << " " << id;
      }
      ++count;
    }
  }
  // Catches groups or tests lost in loading, which would otherwise pass unnoticed. A failed ASSERT
  // above leaves this helper before the count is compared.
  EXPECT_EQ(root["numberOfTests"].Int(), count);
}

TEST(SymmetricCipherAead, WycheproofAesGcm) { RunWycheproofAead("wycheproof/aes_gcm_test.json", kCipherAesGcm); }
TEST(SymmetricCipherAead, WycheproofChaCha20Poly1305) {
  RunWycheproofAead("wycheproof/chacha20_poly1305_test.json", kCipherChaCha20Poly1305);
}
// Passes the same algorithm constant as the ChaCha20-Poly1305 test. Nothing in the calls but the
// data differs, so the nonce length, 24 bytes instead of 12, has to select the extended variant.
TEST(SymmetricCipherAead, WycheproofXChaCha20Poly1305) {
  RunWycheproofAead("wycheproof/xchacha20_poly1305_test.json", kCipherChaCha20Poly1305);
}

TEST(SymmetricCipherAead, GcmRoundTripAndTamperingWipesOutput) {
  SymmetricCipher c;
  Bytes key(16, 0x42), nonce(12, 0x24), aad = {1, 2, 3}, pt(20, 0x77);
  AeadRun s = Seal(c, kCipherAesGcm, key, nonce, aad, pt, 16);
  ASSERT_EQ(0, s.status);
  // 20 bytes of ciphertext plus a 16-byte tag.
  ASSERT_EQ(36u, s.out.size());
  AeadRun o = Open(c, kCipherAesGcm, key, nonce, aad, s.out, 16);
  ASSERT_EQ(0, o.status);
  EXPECT_EQ(ToHex(pt), ToHex(o.out));
  // One bit flipped in the tag, the ciphertext or the AAD: 2010, and out is empty and
  // wiped even when it held bytes before the call and the plaintext was already written.
  for (int what = 0; what < 3; ++what) {
    Bytes ct = s.out, a = aad;
    // Index 35 is the last tag byte of the 36. Index 3, used in the next case, lies in the first
    // piece, so its altered plaintext is already in out before the tag is checked.
    if (what == 0) ct[35] ^= 1;
    if (what == 1) ct[3] ^= 0x80;
    if (what == 2) a[0] ^= 1;
    ASSERT_EQ(0, c.Setup(kCipherAesGcm, key.data(), 16, nullptr, 0, 1, 0, 0, nullptr));
    ASSERT_EQ(0, c.BeginAead(nonce.data(), 12, 16, a.data(), 3, 0));
    ByteString out;
    out.AppendBytes("previous", 8);
    // Not the final piece, so no tag is checked yet and the call succeeds even for tampered input.
    // GCM works as a stream, so all 10 bytes come out: 8 + 10 = 18.
    ASSERT_EQ(0, c.DecryptAead(ct.data(), 0, 10, out, 0));  // plaintext of the first piece is in out
    EXPECT_EQ(18, out.Length());
    // The remaining 26 bytes are 10 of ciphertext and 16 of tag. The failure must also drop the 8
    // bytes that were in out before the message began.
    EXPECT_EQ(kCipherTagMismatch, c.DecryptAead(ct.data(), 10, 26, out, 1)) << what;
    EXPECT_EQ(0, out.Length());
    // A length of 0 does not prove that the bytes are gone, so the storage itself is read: 8 old
    // bytes and 20 of plaintext, 28 in total.
    const char* area = out.InlineAreaForTesting();
    for (int i = 0; i < 28; ++i) EXPECT_EQ(0, area[i]) << what << " " << i;  // the 28 bytes out held
  }
}

TEST(SymmetricCipherAead, GcmTagLengthRules) {
  SymmetricCipher c;
  Bytes key(16, 1), nonce(12, 2);
  ASSERT_EQ(0, c.Setup(kCipherAesGcm, key.data(), 16, nullptr, 0, 0, 0, 0, nullptr));
  // Setup alone leaves a default of 96 bits, which is 12 bytes, until a length is chosen.
  EXPECT_EQ(96, c.TagBits());
  // Only 4, 8 and 12 to 16 bytes; 0 would make every tag verify.
  for (int bytes : {0, 1, 2, 3, 5, 6, 7, 9, 10, 11, 17}) {
    EXPECT_EQ(kCipherBadTagLength, c.BeginAead(nonce.data(), 12, bytes, nullptr, 0, 0)) << bytes;
  }
  // BeginAead may be called again and again after one Setup; each call sets the tag length anew.
  for (int bytes : {4, 8, 12, 13, 14, 15, 16}) EXPECT_EQ(0, c.BeginAead(nonce.data(), 12, bytes, nullptr, 0, 0)) << bytes;
  ASSERT_EQ(0, c.Setup(kCipherAesGcm, key.data(), 16, nullptr, 0, 0, CipherMode::GCM_TAG_RULE, 0, nullptr));
  // SetTagLength counts bits, unlike BeginAead: 8 is a single byte and refused, 64 is eight bytes
  // and allowed.
  EXPECT_EQ(kCipherBadTagLength, c.SetTagLength(8));
  EXPECT_EQ(0, c.SetTagLength(64));
  // Produced tag lengths.
  for (int bytes : {4, 8, 12, 16}) {
    AeadRun s = Seal(c, kCipherAesGcm, key, nonce, {}, Bytes(5, 3), bytes);
    ASSERT_EQ(0, s.status);
    EXPECT_EQ(static_cast<size_t>(5 + bytes), s.out.size());
    EXPECT_EQ(0, Open(c, kCipherAesGcm, key, nonce, {}, s.out, bytes).status);
    // With the last byte cut off, the split shifts by one: for a 4-byte tag the 8 bytes left are
    // read as 4 of ciphertext and 4 of tag. The input is still longer than the tag, hence a
    // mismatch and not a length error.
    EXPECT_EQ(kCipherTagMismatch, Open(c, kCipherAesGcm, key, nonce, {}, Bytes(s.out.begin(), s.out.end() - 1),
                                       bytes).status);
  }
  // A decrypting object needs an expected tag of exactly tagBits / 8 bytes.
  AeadRun s = Seal(c, kCipherAesGcm, key, nonce, {}, Bytes(5, 3), 16);
  ASSERT_EQ(0, c.Setup(kCipherAesGcm, key.data(), 16, nullptr, 0, 1, 0, 0, nullptr));
  ASSERT_EQ(0, c.BeginAead(nonce.data(), 12, 16, nullptr, 0, 0));
  // Skips the 5 ciphertext bytes and takes the first 12 of the 16 tag bytes. They are correct as
  // far as they go, yet must be refused because BeginAead asked for 16.
  c.MutableTag().Assign(s.out.data() + 5, 12);
  ByteString out;
  int len = 5;
  EXPECT_EQ(kCipherTagMismatch, c.Decrypt(s.out.data(), 0, len, out, 1));
  c.MutableTag().Clear();
  ASSERT_EQ(0, c.BeginAead(nonce.data(), 12, 16, nullptr, 0, 0));
  // Cleared once more after BeginAead, so that Decrypt surely meets an empty expected tag. That
  // case has its own code, apart from a wrong tag.
  c.MutableTag().Clear();
  len = 5;
  EXPECT_EQ(kCipherEmptyTag, c.Decrypt(s.out.data(), 0, len, out, 1));
  EXPECT_EQ(0, out.Length());
  // An empty IV is refused (its tag mask would be the hash key).
  EXPECT_EQ(kFailed, Seal(c, kCipherAesGcm, key, {}, {}, Bytes(5, 3), 16).status);
  // A final piece shorter than the tag.
  EXPECT_EQ(kCipherBadLength, Open(c, kCipherAesGcm, key, nonce, {}, Bytes(10, 0), 16).status);
}

TEST(SymmetricCipherAead, ChaCha20Poly1305TagIsAlwaysSixteenBytes) {
  SymmetricCipher c;
  Bytes key(32, 7), nonce(12, 8), pt(33, 9);
  // Asks for a tag length of 0 and still gets 16 bytes: 33 + 16 = 49.
  AeadRun s = Seal(c, kCipherChaCha20Poly1305, key, nonce, {}, pt, 0);
  ASSERT_EQ(0, s.status);
  EXPECT_EQ(pt.size() + 16, s.out.size());
  // When opening, a length of 0 is not raised to 16. The object ends up with no expected tag and
  // says so, although the input carries one.
  EXPECT_EQ(kCipherEmptyTag, Open(c, kCipherChaCha20Poly1305, key, nonce, {}, s.out, 0).status);
  EXPECT_EQ(0, Open(c, kCipherChaCha20Poly1305, key, nonce, {}, s.out, 16).status);
  // A shorter tag never verifies, even when it is a prefix of the right one.
  EXPECT_EQ(kCipherTagMismatch,
            Open(c, kCipherChaCha20Poly1305, key, nonce, {}, Bytes(s.out.begin(), s.out.end() - 4), 12).status);
  // A nonce of 10 bytes fits neither the 12-byte nor the 24-byte form.
  EXPECT_EQ(kCipherBadNonce, Seal(c, kCipherChaCha20Poly1305, key, Bytes(10, 1), {}, pt, 16).status);
  EXPECT_EQ(kCipherBadKeySize, Seal(c, kCipherChaCha20Poly1305, Bytes(16, 1), nonce, {}, pt, 16).status);
}

TEST(SymmetricCipherAead, OcbRfc7253Vectors) {
  SymmetricCipher c;
  int checked = 0;
  for (const char* file : {"rfc7253.txt", "test-vector-1-nonce104.txt", "test-vector-1-nonce112.txt",
                           "test-vector-1-nonce120.txt"}) {
    auto records = ReadRsp(DataPath(std::string("cipher/published/") + file));
    ASSERT_FALSE(records.empty()) << file;
    for (const auto& rec : records) {
      Bytes key = Hex(rec.Get("Key")), nonce = Hex(rec.Get("Nonce")), aad = Hex(rec.Get("AAD"));
      Bytes pt = Hex(rec.Get("Plaintext")), ct = Hex(rec.Get("Ciphertext"));
      // The Ciphertext field includes the tag, so the difference in size gives the tag length for
      // each record.
      const int tagBytes = static_cast<int>(ct.size() - pt.size());
      AeadRun s = Seal(c, kCipherAesOcb, key, nonce, aad, pt, tagBytes);
      ASSERT_EQ(0, s.status) << file << " " << rec.Get("COUNT");
      EXPECT_EQ(ToHex(ct), ToHex(s.out)) << file << " " << rec.Get("COUNT");
      AeadRun o = Open(c, kCipherAesOcb, key, nonce, aad, ct, tagBytes);
      ASSERT_EQ(0, o.status) << file << " " << rec.Get("COUNT");
      EXPECT_EQ(ToHex(pt), ToHex(o.out));
      Bytes bad = ct;
      // The last byte belongs to the tag, so only the comparison can fail here.
      bad.back() ^= 1;
      AeadRun b = Open(c, kCipherAesOcb, key, nonce, aad, bad, tagBytes);
      EXPECT_EQ(kCipherTagMismatch, b.status);
      EXPECT_TRUE(b.out.empty());
      ++checked;
    }
  }
  EXPECT_GT(checked, 20);
  // The 96-bit tag example of RFC 7253.
  Bytes key = Hex("0F0E0D0C0B0A09080706050403020100"), nonce = Hex("BBAA9988776655443322110D");
  Bytes data(40);
  for (int i = 0; i < 40; ++i) data[i] = static_cast<uint8_t>(i);
  // The same 40 bytes serve as AAD and plaintext, giving 40 + 12 = 52 bytes. OCB mixes the tag
  // length into its nonce block, so this answer is not a 16-byte-tag result cut short.
  AeadRun s = Seal(c, kCipherAesOcb, key, nonce, data, data, 12);
  ASSERT_EQ(0, s.status);
  EXPECT_EQ("1792a4e31e0755fb03e31b22116e6c2ddf9efd6e33d536f1a0124b0a55bae884ed93481529c76b6ad0c515f4d1cdd4fdac4f02aa",
            ToHex(s.out));
}

// A long message (more than 1024 blocks, so L_i grows) whole and in pieces of whole blocks.
TEST(SymmetricCipherAead, OcbLongMessageInPieces) {
  std::ifstream in(DataPath("cipher/ocb_long.txt"));
  // Only the line starting with "ciphertext " is used; that prefix is 11 characters long, which is
  // where the hex begins.
  std::string line, ctHex;
  while (std::getline(in, line))
    if (line.rfind("ciphertext ", 0) == 0) ctHex = line.substr(11);
  Bytes ct = Hex(ctHex);
  Bytes key(16), nonce(12), aad = {'h', 'e', 'a', 'd', 'e', 'r'};
  for (int i = 0; i < 16; ++i) key[i] = static_cast<uint8_t>(i);
  for (int i = 0; i < 12; ++i) nonce[i] = static_cast<uint8_t>(i);
  // 16485 bytes: block 1024 is 2 to the power 10 and so needs a higher L_i than any block before
  // it, and the 5 bytes at the end exercise the partial block.
  Bytes pt(16 * 1030 + 5);
  for (size_t i = 0; i < pt.size(); ++i) pt[i] = static_cast<uint8_t>(i * 7);
  ASSERT_EQ(pt.size() + 16, ct.size());
  SymmetricCipher c;
  AeadRun whole = Seal(c, kCipherAesOcb, key, nonce, aad, pt, 16);
  EXPECT_TRUE(ct == whole.out);
  // Pieces of 16 and 20 bytes: a non-final piece contributes its whole blocks only.
  ASSERT_EQ(0, c.Setup(kCipherAesOcb, key.data(), 16, nullptr, 0, 0, 0, 0, nullptr));
  ASSERT_EQ(0, c.BeginAead(nonce.data(), 12, 16, aad.data(), 6, 0));
  ByteString out;
  ASSERT_EQ(0, c.EncryptAead(pt.data(), 0, 16, out, 0));
  ASSERT_EQ(0, c.EncryptAead(pt.data(), 16, 20, out, 0));
  EXPECT_EQ(32, out.Length());
  // Of the 36 bytes offered, 32 were used. Input resumes at 32, not 36, so that the 4 bytes left
  // out of the second piece are sent again.
  size_t pos = 32;
  // 4000 bytes are 250 whole blocks, so nothing is left out and pos can advance by the full size.
  // Four rounds bring pos to 16032.
  while (pt.size() - pos > 4000) {
    ASSERT_EQ(0, c.EncryptAead(pt.data(), static_cast<int>(pos), 4000, out, 0));
    pos += 4000;
  }
  // The last 453 bytes are 28 blocks and 5 bytes. The final flag lets the partial block through
  // and appends the tag.
  ASSERT_EQ(0, c.EncryptAead(pt.data(), static_cast<int>(pos), static_cast<int>(pt.size() - pos), out, 1));
  EXPECT_TRUE(ct == Bytes(out.Bytes(), out.Bytes() + out.Length()));
}

// The next record under the same key: a new nonce restarts GHASH, the Poly1305 key and the OCB offsets.
TEST(SymmetricCipherAead, ReusingTheObjectForTheNextRecord) {
  for (int alg : {kCipherAesGcm, kCipherChaCha20Poly1305, kCipherAesOcb}) {
    Bytes key(alg == kCipherChaCha20Poly1305 ? 32 : 16, 5), n1(12, 1), n2(12, 2), aad1(13, 3), aad2(13, 4), pt(50, 6);
    // fresh never sees the first record, so its output shows what the second must look like
    // without any leftover state.
    SymmetricCipher reused, fresh;
    ASSERT_EQ(0, reused.Setup(alg, key.data(), static_cast<int>(key.size()), nullptr, 0, 0, 0, 0, nullptr));
    ByteString out1, out2;
    ASSERT_EQ(0, reused.BeginAead(n1.data(), 12, 16, aad1.data(), 13, 0));
    ASSERT_EQ(0, reused.EncryptAead(pt.data(), 0, 50, out1, 1));
    // No Setup in between: BeginAead alone must reset everything tied to the message while keeping
    // the key.
    ASSERT_EQ(0, reused.BeginAead(n2.data(), 12, 16, aad2.data(), 13, 0));
    ASSERT_EQ(0, reused.EncryptAead(pt.data(), 0, 50, out2, 1));
    AeadRun expect = Seal(fresh, alg, key, n2, aad2, pt, 16);
    EXPECT_EQ(ToHex(expect.out), ToHex(Bytes(out2.Bytes(), out2.Bytes() + out2.Length()))) << alg;
  }
}

}  // namespace
