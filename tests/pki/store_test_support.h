// A test-only loader for the store tests: openssl opens the PKCS#12 and
// PKCS#7 fixtures of tests/data/pki/stores (decrypting where needed) and
// prints their bags in file order with their attributes; the loader turns
// that listing into the records, through their lists and the store's Add
// operations. Keys are taken from the fixture key dumps by their PKCS#8
// bytes, so no key reader is involved.
#pragma once

#include <gtest/gtest.h>

#include <cctype>
#include <sstream>
#include <string>
#include <vector>

#include "pki/store/certificate_store.h"
#include "pki/store/p7b_certificate_bundle.h"
#include "pki/store/pkcs12_store.h"
#include "pki/x509/x509_codec.h"
#include "pki_test_support.h"

namespace velquor::store_test {

using pki_test::Buffer;
using pki_test::Bytes;
using pki_test::ReadFixture;
using pki_test::Run;

inline std::string StorePath(const std::string& name) { return pki_test::DataPath("stores/" + name); }
inline std::string StoreFixture(const std::string& name) { return ReadFixture("stores/" + name); }

// The hexadecimal digits, lower-cased, of what `openssl x509` prints after
// '=' for a DER certificate file, e.g. option "-serial" or "-fingerprint -sha1".
inline std::string OpensslHexOfFile(const std::string& path, const char* option) {
  std::string out = Run(std::string("openssl x509 -inform DER -noout ") + option + " -in " + path);
  out = out.substr(out.find('=') + 1);
  std::string hex;
  for (char c : out) {
    if (std::isxdigit(static_cast<unsigned char>(c))) hex += static_cast<char>(std::tolower(c));
  }
  return hex;
}

// The same for a certificate fixture of the store tests.
inline std::string OpensslHex(const char* certificate, const char* option) {
  return OpensslHexOfFile(StorePath(certificate), option);
}

struct Bag {
  bool isKey = false;
  std::string der;
  std::string localKeyId;
  std::string friendlyName;
};

inline std::string HexBytes(const std::string& spacedHex) {
  std::string bytes;
  std::istringstream in(spacedHex);
  std::string pair;
  while (in >> pair) bytes += static_cast<char>(std::stoi(pair, nullptr, 16));
  return bytes;
}

inline std::string DecodeBase64Text(const std::string& text) {
  ByteString b = Buffer(text);
  b.DecodeBase64(0, 0, 1);
  return Bytes(b);
}

// The bags of a PEM listing of `openssl pkcs12 -info` or `pkcs7 -print_certs`.
inline std::vector<Bag> ParseListing(const std::string& listing) {
  std::vector<Bag> bags;
  std::istringstream lines(listing);
  std::string line, body;
  Bag pending;
  bool inBlock = false;
  while (std::getline(lines, line)) {
    if (line.rfind("-----BEGIN ", 0) == 0) {
      inBlock = true;
      pending.isKey = line.find("PRIVATE KEY") != std::string::npos;
      body.clear();
    } else if (line.rfind("-----END ", 0) == 0) {
      pending.der = DecodeBase64Text(body);
      bags.push_back(pending);
      pending = Bag();
      inBlock = false;
    } else if (inBlock) {
      body += line;
    } else if (line.find("localKeyID:") != std::string::npos) {
      pending.localKeyId = HexBytes(line.substr(line.find(':') + 1));
    } else if (line.find("friendlyName:") != std::string::npos) {
      pending.friendlyName = line.substr(line.find(':') + 2);
    }
  }
  return bags;
}

inline std::vector<Bag> OpensslPfxBags(const std::string& name, const std::string& password, bool legacy) {
  return ParseListing(Run("openssl pkcs12 " + std::string(legacy ? "-legacy " : "") + "-info -noenc -in " +
                          StorePath(name) + " -passin pass:" + password));
}

inline std::string StripLeadingZeros(std::string v) {
  std::size_t i = 0;
  while (i + 1 < v.size() && v[i] == '\0') ++i;
  return v.substr(i);
}

// key := the fixture RSA key whose PKCS#8 DER is pkcs8 (root, intermediate
// or leaf); false when it is none of them.
inline bool FixtureKey(const std::string& pkcs8, AsymmetricKey& key) {
  for (const char* name : {"root", "intermediate", "leaf"}) {
    auto dump = pki_test::KeyDump(StoreFixture(std::string(name) + ".key.txt"));
    // The bag may carry attributes inside its PrivateKeyInfo; the key is
    // known by its modulus.
    if (StoreFixture(std::string(name) + ".key.der") != pkcs8 &&
        pkcs8.find(StripLeadingZeros(dump["modulus"])) == std::string::npos) {
      continue;
    }
    key.type = AsymmetricKey::kRsa;
    const auto set = [&](ByteString& field, const char* label) {
      const std::string v = StripLeadingZeros(dump[label]);
      field.Assign(v.data(), static_cast<int>(v.size()));
    };
    set(key.rsa.n, "modulus");
    set(key.rsa.e, "publicExponent");
    set(key.rsa.d, "privateExponent");
    set(key.rsa.p, "prime1");
    set(key.rsa.q, "prime2");
    set(key.rsa.dP, "exponent1");
    set(key.rsa.dQ, "exponent2");
    set(key.rsa.qInv, "coefficient");
    key.AddAttribute("friendlyName", name);
    return true;
  }
  return false;
}

inline bool DecodeInto(const std::string& der, Certificate& certificate) {
  return X509Codec::DecodeCertificate(der.data(), static_cast<int32_t>(der.size()), certificate) == 0;
}

// pfx := the PFX file (shell parsed by Pkcs12Store::Parse) with the bags
// that openssl lists, in their order.
inline ::testing::AssertionResult LoadPfx(const std::string& name, const std::string& password, bool legacy,
                                          Pkcs12Store& pfx) {
  const std::string bytes = StoreFixture(name);
  pfx.pfxData.Assign(bytes.data(), static_cast<int>(bytes.size()));
  if (const int rc = pfx.Parse(); rc != 0) return ::testing::AssertionFailure() << "Parse " << rc;
  pfx.password.Assign(password.c_str());
  const auto bags = OpensslPfxBags(name, password, legacy);
  if (bags.empty()) return ::testing::AssertionFailure() << "openssl listed no bags of " << name;
  for (const Bag& bag : bags) {
    if (bag.isKey) {
      Pkcs12KeyBag* keyBag = pfx.keyBags.AppendNew();
      if (!FixtureKey(bag.der, keyBag->key)) return ::testing::AssertionFailure() << "unknown key in " << name;
      keyBag->algorithm.Assign("1.2.840.113549.1.1.1");
      pfx.keyBagKeyIds.AppendBytes(bag.localKeyId.data(), static_cast<int>(bag.localKeyId.size()));
    } else {
      if (!DecodeInto(bag.der, *pfx.certificates.AppendNew())) return ::testing::AssertionFailure() << "certificate";
      pfx.certificateKeyIds.AppendBytes(bag.localKeyId.data(), static_cast<int>(bag.localKeyId.size()));
    }
  }
  return ::testing::AssertionSuccess();
}

// bundle := the P7B file with the certificates that openssl prints, in order.
inline ::testing::AssertionResult LoadP7b(const std::string& name, P7bCertificateBundle& bundle) {
  const std::string bytes = StoreFixture(name);
  bundle.data.Assign(bytes.data(), static_cast<int>(bytes.size()));
  bundle.signedData.contentType.Assign("1.2.840.113549.1.7.1");
  const auto bags = ParseListing(Run("openssl pkcs7 -inform DER -print_certs -in " + StorePath(name)));
  if (bags.empty()) return ::testing::AssertionFailure() << "openssl listed nothing in " << name;
  for (const Bag& bag : bags) {
    if (!DecodeInto(bag.der, bundle.signedData.certificates.AppendNew()->certificate)) {
      return ::testing::AssertionFailure() << "certificate of " << name;
    }
  }
  return ::testing::AssertionSuccess();
}

inline ::testing::AssertionResult LoadCertificate(const std::string& name, Certificate& certificate) {
  if (DecodeInto(StoreFixture(name), certificate)) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "certificate " << name;
}

inline ::testing::AssertionResult LoadKey(const std::string& name, AsymmetricKey& key) {
  if (FixtureKey(StoreFixture(name), key)) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "key " << name;
}

}  // namespace velquor::store_test
