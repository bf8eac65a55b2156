#include "foundation/der/der_element.h"

#include <gtest/gtest.h>
#include <pthread.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "foundation/core/memory.h"
#include "foundation/der/oid_display_names.h"
#include "test_util.h"

namespace velquor {
namespace {

using test_util::HexBytes;
using test_util::SpacedHex;

void Load(DerElement& e, const std::string& hex) {
  std::vector<uint8_t> b = HexBytes(hex);
  ASSERT_EQ(e.Assign(b.data(), static_cast<int>(b.size())), 0);
}

// The tree as text: each element "tag(children...)" or "tag" for a leaf.
std::string Shape(const DerElement* e) {
  char tag[4];
  std::snprintf(tag, sizeof tag, "%02X", e->Tag());
  std::string out = tag;
  if (e->FirstChild() == nullptr) return out;
  out += '(';
  int count = 0;
  for (const DerElement* c = e->FirstChild(); c != nullptr; c = c->NextSibling(), ++count) {
    if (count > 0) out += ' ';
    out += Shape(c);
  }
  out += ')';
  EXPECT_EQ(count, e->ChildCount());
  return out;
}

// Runs `body` on a thread with a small stack: recursion over the input's
// width or depth would overflow it.
void RunOnSmallStack(const std::function<void()>& body) {
  pthread_attr_t attr;
  ASSERT_EQ(pthread_attr_init(&attr), 0);
  ASSERT_EQ(pthread_attr_setstacksize(&attr, 256 * 1024), 0);
  pthread_t thread;
  auto run = [](void* arg) -> void* {
    (*static_cast<const std::function<void()>*>(arg))();
    return nullptr;
  };
  ASSERT_EQ(pthread_create(&thread, &attr, run, const_cast<std::function<void()>*>(&body)), 0);
  pthread_join(thread, nullptr);
  pthread_attr_destroy(&attr);
}

TEST(DerElementParse, KeepOrDiscardTheParentBytes) {
  DerElement keep;
  Load(keep, "30 06 02 01 05 04 01 41");
  ASSERT_EQ(keep.Parse(0), 0);
  EXPECT_EQ(Shape(&keep), "30(02 04)");
  EXPECT_EQ(SpacedHex(keep), "30 06 02 01 05 04 01 41");
  const DerElement* first = keep.FirstChild();
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(SpacedHex(*first), "02 01 05");
  EXPECT_EQ(SpacedHex(*first->NextSibling()), "04 01 41");
  int64_t value = 0;
  ASSERT_EQ(first->GetInteger(0, value), 0);
  EXPECT_EQ(value, 5);

  DerElement discard;
  Load(discard, "30 06 02 01 05 04 01 41");
  ASSERT_EQ(discard.Parse(1), 0);
  EXPECT_EQ(Shape(&discard), "30(02 04)");
  EXPECT_EQ(discard.Length(), 0);
  EXPECT_EQ(SpacedHex(*discard.FirstChild()), "02 01 05");
  EXPECT_EQ(SpacedHex(*discard.FirstChild()->NextSibling()), "04 01 41");
}

TEST(DerElementParse, Shapes) {
  struct Case {
    const char* der;
    int rc;
    const char* shape;
  } cases[] = {
      {"04 03 41 42 43", 0, "04"},                      // primitive: a leaf
      {"04 04 30 02 05 00", 0, "04"},                   // even when it wraps DER
      {"04 05 41", kDerElementMissing, "04"},           // whose length runs past the data
      {"04 81", kDerElementMissing, "04"},
      {"04", kDerElementMissing, "04"},
      {"04 80 41 42 00 00", kDerMalformed, "04"},       // or is indefinite
      {"30 00", 0, "30"},
      {"30 80 02 01 05 00 00", 0, "30(02)"},
      {"30 80 00 00", 0, "30"},
      {"30 80 02 01 05", kDerElementMissing, "30"},     // no end-of-contents
      {"30 80 31 80 02 01 01 00 00 A0 80 30 80 00 00 00 00 04 00 00 00", 0, "30(31(02) A0(30) 04)"},
      {"30 0B 31 80 02 01 01 00 00 A0 80 00 00", 0, "30(31(02) A0)"},  // BER inside DER
      {"30 08 30 06 30 04 30 02 05 00", 0, "30(30(30(30(05))))"},
      {"30 05 02 01 05 04 05", kDerMalformed, "30(02)"},  // a later child is cut
      {"30 03 02 05 01", kDerElementMissing, "30"},       // the first one is
      {"30 04 1F 01 01 00", kDerElementMissing, "30"},    // multi-byte tag
      {"30 04 04 85 00 00", kDerElementMissing, "30"},
      {"30 09 04 84 00 00 00 01 41 05 00", 0, "30(04 05)"},  // non-minimal lengths are fine
      {"30 05 00 00 02 01 07", 0, "30(00 02)"},        // a stray end-of-contents is an element
      {"A0 03 02 01 05 FF FF", 0, "A0(02)"},           // bytes after the element are not split
      {"30 07 02 01 05", kDerElementMissing, "30"},
      {"", 0, "04"},
  };
  for (const Case& c : cases) {
    DerElement e;
    Load(e, c.der);
    EXPECT_EQ(e.Parse(0), c.rc) << c.der;
    EXPECT_EQ(Shape(&e), c.shape) << c.der;
  }
}

TEST(DerElementParse, IndefinitePrimitivesAreRefused) {
  // X.690 allows the indefinite form on constructed elements only. Taking it
  // on a primitive would end the content at some guessed marker (two spaces
  // in "A  B", say) and misread everything after it.
  struct Case {
    const char* der;
    int parse;
    int split;
  } cases[] = {
      {"04 80 41 20 20 42 00 00", kDerMalformed, kDerElementMissing},
      {"30 80 04 80 41 20 20 42 00 00 00 00", kDerElementMissing, kDerElementMissing},
      {"30 0A 04 80 41 20 20 42 00 00 00 00", kDerElementMissing, kDerElementMissing},
      {"30 80 24 80 04 80 00 00 00 00 00 00", kDerElementMissing, kDerElementMissing},
      {"30 07 05 00 04 80 20 20 00", kDerMalformed, kDerMalformed},
  };
  for (const Case& c : cases) {
    DerElement parsed;
    Load(parsed, c.der);
    EXPECT_EQ(parsed.Parse(0), c.parse) << c.der;
    DerElement split;
    Load(split, c.der);
    EXPECT_EQ(split.SplitChildren(0, nullptr), c.split) << c.der;
    // The header decoder follows indefinite contents only.
    std::vector<uint8_t> b = HexBytes(c.der);
    EXPECT_EQ(DerElement::IsSingleElement(b.data(), static_cast<int>(b.size())), b[1] != 0x80) << c.der;
  }
  // A constructed OCTET STRING with indefinite length is fine.
  DerElement e;
  Load(e, "24 80 04 02 41 20 04 01 20 00 00");
  ASSERT_EQ(e.Parse(0), 0);
  EXPECT_EQ(Shape(&e), "24(04 04)");
}

TEST(DerElementParse, SplitChildrenReportsTheSizeAndSplitsOctetStrings) {
  DerElement e;
  Load(e, "04 05 30 03 02 01 09 AA BB");
  int consumed = -1;
  ASSERT_EQ(e.Parse(0), 0);
  EXPECT_EQ(e.FirstChild(), nullptr);
  ASSERT_EQ(e.SplitChildren(1, &consumed), 0);
  EXPECT_EQ(consumed, 7);
  EXPECT_EQ(e.Length(), 0);
  EXPECT_EQ(Shape(&e), "04(30)");

  DerElement ber;
  Load(ber, "30 80 05 00 00 00 01 01 FF");
  ASSERT_EQ(ber.SplitChildren(0, &consumed), 0);
  EXPECT_EQ(consumed, 6);

  // Splitting again replaces the children, also by none.
  DerElement again;
  Load(again, "30 03 02 01 07");
  ASSERT_EQ(again.Parse(0), 0);
  Load(again, "30 00");
  ASSERT_EQ(again.SplitChildren(0, nullptr), 0);
  EXPECT_EQ(again.FirstChild(), nullptr);
  EXPECT_EQ(again.ChildCount(), 0);
  Load(again, "31 00 ");
  EXPECT_EQ(again.SplitChildren(0, nullptr), 0);
  EXPECT_EQ(again.Tag(), 0x31);
}

TEST(DerElementParse, IsSingleElement) {
  struct Case {
    const char* der;
    bool single;
  } cases[] = {
      {"02 01 05", true},        {"02 01 05 00", false},     {"02 01", false},
      {"30 80 05 00 00 00", true}, {"30 80 05 00 00 00 00", false}, {"", false},
      {"00 00", true},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> b = HexBytes(c.der);
    EXPECT_EQ(DerElement::IsSingleElement(b.data(), static_cast<int>(b.size())), c.single) << c.der;
  }
  EXPECT_FALSE(DerElement::IsSingleElement(nullptr, 3));
}

// `depth` nested SEQUENCEs around a NULL, definite or indefinite.
std::vector<uint8_t> Nested(int depth, bool indefinite) {
  std::vector<uint8_t> out;
  if (indefinite) {
    for (int i = 0; i < depth; ++i) out.insert(out.end(), {0x30, 0x80});
    out.insert(out.end(), {0x05, 0x00});
    out.insert(out.end(), 2 * static_cast<size_t>(depth), 0x00);
    return out;
  }
  std::vector<int32_t> content(depth);  // content[i]: content length of level depth-1-i
  int32_t inner = 2;
  for (int i = 0; i < depth; ++i) {
    content[i] = inner;
    inner += 1 + (inner < 0x80 ? 1 : inner < 0x100 ? 2 : inner < 0x10000 ? 3 : 4);
  }
  for (int i = depth - 1; i >= 0; --i) {
    DerBuffer header;
    header.AppendHeader(0x30, content[i]);
    out.insert(out.end(), header.Bytes(), header.Bytes() + header.Length());
  }
  out.insert(out.end(), {0x05, 0x00});
  return out;
}

TEST(DerElementParse, NestingIsBounded) {
  for (bool indefinite : {false, true}) {
    // The NULL sits at level `depth`.
    std::vector<uint8_t> ok = Nested(kDerMaxNestingDepth, indefinite);
    DerElement e;
    ASSERT_EQ(e.Assign(ok.data(), static_cast<int>(ok.size())), 0);
    ASSERT_EQ(e.Parse(1), 0) << indefinite;
    int levels = 0;
    for (const DerElement* p = &e; p->FirstChild() != nullptr; p = p->FirstChild()) ++levels;
    EXPECT_EQ(levels, kDerMaxNestingDepth);

    std::vector<uint8_t> deep = Nested(kDerMaxNestingDepth + 1, indefinite);
    DerElement d;
    ASSERT_EQ(d.Assign(deep.data(), static_cast<int>(deep.size())), 0);
    EXPECT_NE(d.Parse(0), 0) << indefinite;
  }
  // Far beyond the bound: a clean failure, no stack exhaustion.
  for (bool indefinite : {false, true}) {
    std::vector<uint8_t> deep = Nested(200000, indefinite);
    RunOnSmallStack([&] {
      DerElement d;
      ASSERT_EQ(d.Assign(deep.data(), static_cast<int>(deep.size())), 0);
      EXPECT_EQ(d.Parse(1), indefinite ? kDerElementMissing : kDerMalformed);
      EXPECT_EQ(DerElement::IsSingleElement(deep.data(), static_cast<int>(deep.size())), !indefinite);
    });
  }
}

TEST(DerElementParse, HundredThousandSiblingsAreFreedIteratively) {
  DerBuffer d;
  ASSERT_EQ(d.BeginIndefinite(0x30), 0);
  for (int i = 0; i < 100000; ++i) ASSERT_EQ(d.AppendInteger(i & 0x7F), 0);
  ASSERT_EQ(d.EndConstructed(0), 0);
  auto* e = new DerElement();
  ASSERT_EQ(e->Assign(d.Data(), d.Length()), 0);
  ASSERT_EQ(e->Parse(1), 0);
  EXPECT_EQ(e->ChildCount(), 100000);
  int64_t last = -1;
  const DerElement* c = e->FirstChild();
  while (c->NextSibling() != nullptr) c = c->NextSibling();
  ASSERT_EQ(c->GetInteger(0, last), 0);
  EXPECT_EQ(last, 99999 & 0x7F);
  RunOnSmallStack([e] { delete e; });

  // Splitting again releases the previous 100000 children the same way.
  DerElement reused;
  ASSERT_EQ(reused.Assign(d.Data(), d.Length()), 0);
  ASSERT_EQ(reused.Parse(0), 0);
  RunOnSmallStack([&] { ASSERT_EQ(reused.SplitChildren(0, nullptr), 0); });
  EXPECT_EQ(reused.ChildCount(), 100000);
  RunOnSmallStack([&] { reused.Clear(); ASSERT_EQ(reused.AppendEmptyElement(0x30), 0); ASSERT_EQ(reused.Parse(0), 0); });
  EXPECT_EQ(reused.ChildCount(), 0);

  // Depth and width together: 1000 siblings beside each of 60 nested levels.
  DerBuffer wide;
  ASSERT_EQ(wide.BeginIndefinite(0x30), 0);
  for (int level = 0; level < 60; ++level) {
    ASSERT_EQ(wide.BeginIndefinite(0x30), 0);
    for (int i = 0; i < 1000; ++i) ASSERT_EQ(wide.AppendEmptyElement(0x05), 0);
  }
  for (int level = 0; level <= 60; ++level) ASSERT_EQ(wide.EndConstructed(level % 2), 0);
  DerElement tree;
  ASSERT_EQ(tree.Assign(wide.Data(), wide.Length()), 0);
  ASSERT_EQ(tree.Parse(0), 0);
}

TEST(DerElementParse, OutOfMemory) {
  // Children of more than 99 bytes need a heap block each.
  DerBuffer d;
  std::string blob(120, 'b');
  ASSERT_EQ(d.BeginIndefinite(0x30), 0);
  for (int i = 0; i < 3; ++i) ASSERT_EQ(d.AppendElement(blob.data(), 120, 0x04), 0);
  ASSERT_EQ(d.EndConstructed(0), 0);
  for (long fail = 0; fail < 3; ++fail) {
    DerElement e;
    ASSERT_EQ(e.Assign(d.Data(), d.Length()), 0);
    memory_test_seam::FailAfter(fail);
    EXPECT_EQ(e.Parse(1), kOutOfMemory);
    memory_test_seam::Reset();
    EXPECT_EQ(e.FirstChild(), nullptr);
    EXPECT_EQ(e.Length(), d.Length());
    ASSERT_EQ(e.Parse(1), 0);
    EXPECT_EQ(e.ChildCount(), 3);
  }
}

// SEQUENCE { SEQUENCE { three OCTET STRINGs of 120 bytes }, 20 INTEGERs }:
// the inner children need heap blocks and the tree more than one arena block.
DerBuffer TreeWithLargeLeaves() {
  DerBuffer d;
  std::string blob(120, 'b');
  EXPECT_EQ(d.BeginIndefinite(0x30), 0);
  EXPECT_EQ(d.BeginIndefinite(0x30), 0);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(d.AppendElement(blob.data(), 120, 0x04), 0);
  EXPECT_EQ(d.EndConstructed(0), 0);
  for (int i = 0; i < 20; ++i) EXPECT_EQ(d.AppendInteger(i), 0);
  EXPECT_EQ(d.EndConstructed(0), 0);
  return d;
}

TEST(DerElementParse, SplittingAChildAgainUnderFailingAllocations) {
  const DerBuffer d = TreeWithLargeLeaves();
  const std::string shape = "30(30(04 04 04) 02 02 02 02 02 02 02 02 02 02 02 02 02 02 02 02 02 02 02 02)";
  DerElement e;
  ASSERT_EQ(e.Assign(d.Data(), d.Length()), 0);
  ASSERT_EQ(e.Parse(0), 0);
  ASSERT_EQ(Shape(&e), shape);
  DerElement* inner = e.FirstChild();
  // A failed split of a child keeps its previous children and the rest of
  // the tree; a successful one replaces them.
  int rc = kOutOfMemory;
  for (long fail = 0; rc == kOutOfMemory && fail < 20; ++fail) {
    memory_test_seam::FailAfter(fail);
    rc = inner->SplitChildren(0, nullptr);
    memory_test_seam::Reset();
    EXPECT_TRUE(rc == 0 || rc == kOutOfMemory) << rc;
    EXPECT_EQ(Shape(&e), shape) << fail;
    int64_t last = -1;
    const DerElement* c = inner;
    while (c->NextSibling() != nullptr) c = c->NextSibling();
    ASSERT_EQ(c->GetInteger(0, last), 0);
    EXPECT_EQ(last, 19);
  }
  EXPECT_EQ(rc, 0);
  EXPECT_EQ(SpacedHex(*inner->FirstChild()).substr(0, 8), "04 78 62");
}

// Counts the released blocks of one size.
struct FreedBlocks {
  std::size_t size;
  int count = 0;
  static void Observe(const void*, std::size_t size, void* context) {
    auto* self = static_cast<FreedBlocks*>(context);
    if (size == self->size) ++self->count;
  }
};

TEST(DerElementParse, BlocksOfElementsGoWithTheTree) {
  // The block a child grew after the parse, and the blocks of children
  // replaced by a second split, are released; nothing else is lost (the
  // sanitizer build reports leaks).
  const DerBuffer d = TreeWithLargeLeaves();
  FreedBlocks grown{0};
  FreedBlocks leaf{0};
  {
    auto e = std::make_unique<DerElement>();
    ASSERT_EQ(e->Assign(d.Data(), d.Length()), 0);
    ASSERT_EQ(e->Parse(1), 0);
    DerElement* last = e->FirstChild()->NextSibling();
    ASSERT_EQ(last->Resize(300), 0);
    grown.size = static_cast<std::size_t>(last->Capacity()) + 1;
    leaf.size = static_cast<std::size_t>(e->FirstChild()->FirstChild()->Capacity()) + 1;
    ASSERT_EQ(e->FirstChild()->Length(), 0);
    ASSERT_EQ(e->FirstChild()->Assign(d.Data() + 4, d.Length() - 4), 0);
    memory_test_seam::SetFreeObserver(&FreedBlocks::Observe, &leaf);
    ASSERT_EQ(e->FirstChild()->Parse(1), 0);  // the three leaves are replaced
    memory_test_seam::Reset();
    EXPECT_EQ(leaf.count, 3);
    EXPECT_EQ(Shape(e.get()).substr(0, 15), "30(30(04 04 04)");
    memory_test_seam::SetFreeObserver(&FreedBlocks::Observe, &grown);
    e.reset();
    memory_test_seam::Reset();
  }
  EXPECT_EQ(grown.count, 1);
}

TEST(DerElementParse, TreeAfterTreeOnOneThread) {
  // Each tree starts from the memory the previous one left: no element of an
  // earlier tree shows through.
  const DerBuffer large = TreeWithLargeLeaves();
  for (int round = 0; round < 3; ++round) {
    auto big = std::make_unique<DerElement>();
    ASSERT_EQ(big->Assign(large.Data(), large.Length()), 0);
    ASSERT_EQ(big->Parse(round % 2), 0);
    EXPECT_EQ(big->ChildCount(), 21);
    big.reset();
    DerElement small;
    Load(small, "31 08 30 03 02 01 07 04 01 41");
    ASSERT_EQ(small.Parse(0), 0);
    EXPECT_EQ(Shape(&small), "31(30(02) 04)");
    EXPECT_EQ(SpacedHex(*small.FirstChild()->FirstChild()), "02 01 07");
  }
}

TEST(OidDisplayNames, Table) {
  struct Case {
    const char* oid;
    const char* name;
  } cases[] = {
      {"1.2.840.113549.1.1.11", "RSA_SHA256RSA"},
      {"1.2.840.113549", "RSA"},
      {"1.2.840.113549.1.9.15.1", "RSA_preferSignedData"},
      {"1.2.840.113549.3.9", "RSA_RC5_CBCPad"},
      {"1.2.840.10045.4.3.2", "ECDSA_SHA256"},
      {"1.2.840.10045.2.1", "IdEcPublicKey"},
      {"2.16.840.1.101.3.4.3.2", "DSA-WITH-SHA256"},
      {"2.5.8.1.1", "DSALG_RSA"},
      {"1.3.14.3.2.29", "OIWSEC_sha1RSASign"},
      {"1.3.14.7.2.3.1", "OIWDIR_md2RSA"},
      {"1.3.14", "OIW"},
      {"2.16.840.1.101.2.1.1.21", "INFOSEC_mosaicUpdatedInteg"},
      {"1.2.3", "1.2.3"},
      {"1.2.840.113549.1.1.11.0", "1.2.840.113549.1.1.11.0"},
      {"1.2.840.113549.1.1", "PKCS_1"},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_STREQ(DerElement::OidDisplayName(c.oid), c.name) << c.oid;
  EXPECT_STREQ(DerElement::OidDisplayName(nullptr), "");
  EXPECT_EQ(FindOidDisplayName("1.2.3"), nullptr);
  EXPECT_STREQ(FindOidDisplayName("1.2.840.10040.4.1"), "X957_DSA");
}

}  // namespace
}  // namespace velquor
