// CertMgr through the exported C functions: certificates and keys it makes,
// checked by openssl; reading, listing, chain display, export and save, the
// exports re-read by openssl; the component's numbers and refusals.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "../pki_test_support.h"
#include "velquor.h"

namespace velquor {
namespace {

using pki_test::ReadFile;

struct Captured {
  std::vector<std::string> logs;
  std::vector<std::string> listed;  // subject of each CertList
  std::vector<int> listedKeys;
  std::vector<std::string> chained;  // PEM of each CertChain
  std::vector<int> chainStatus;
};

int Sink(void* context, int id, int, void** argv, int* lens) {
  auto* c = static_cast<Captured*>(context);
  auto text = [&](int i) { return std::string(argv[i] != nullptr ? static_cast<const char*>(argv[i]) : ""); };
  auto number = [&](int i) { return static_cast<int>(reinterpret_cast<intptr_t>(argv[i])); };
  if (id == VELQUOR_CERTMGR_EVENT_LOG) c->logs.push_back(text(1));
  if (id == VELQUOR_CERTMGR_EVENT_CERTLIST) {
    c->listed.push_back(text(1));
    c->listedKeys.push_back(number(4));
  }
  if (id == VELQUOR_CERTMGR_EVENT_CERTCHAIN) {
    c->chained.push_back(std::string(static_cast<const char*>(argv[0]), static_cast<std::size_t>(lens[0])));
    c->chainStatus.push_back(number(4));
  }
  return 0;
}

// A scratch folder removed with the fixture.
class CertMgrTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/vqcertmgr_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir = pattern;
    h = Velquor_CertMgr_Create(Sink, &events, 0);
    ASSERT_NE(h, nullptr);
  }
  void TearDown() override {
    Velquor_CertMgr_Destroy(h);
    pki_test::Run("rm -rf " + dir);
  }
  std::string Path(const std::string& name) { return dir + "/" + name; }
  std::string Text(int p, int index = 0) {
    const void* v = Velquor_CertMgr_Get(h, p, index, nullptr, nullptr);
    return v != nullptr ? static_cast<const char*>(v) : "";
  }
  std::string Bytes(int p) {
    int length = 0;
    const void* v = Velquor_CertMgr_Get(h, p, 0, &length, nullptr);
    return v != nullptr ? std::string(static_cast<const char*>(v), static_cast<std::size_t>(length)) : "";
  }
  int Number(int p) { return static_cast<int>(reinterpret_cast<intptr_t>(Velquor_CertMgr_Get(h, p, 0, nullptr, nullptr))); }
  int SetText(int p, const char* v) { return Velquor_CertMgr_Set(h, p, 0, v, 0); }
  int SetBytes(int p, const std::string& v) { return Velquor_CertMgr_Set(h, p, 0, v.data(), static_cast<int>(v.size())); }
  int SetNumber(int p, intptr_t v) { return Velquor_CertMgr_Set(h, p, 0, reinterpret_cast<const void*>(v), 0); }
  std::string Config(const std::string& text) {
    void* argv[2] = {const_cast<char*>(text.c_str()), nullptr};
    int lens[2] = {0, 0};
    Velquor_CertMgr_Do(h, VELQUOR_CERTMGR_METHOD_CONFIG, 1, argv, lens, nullptr);
    return argv[1] != nullptr ? static_cast<const char*>(argv[1]) : "";
  }
  // Calls a method with text arguments (numbers as text are not used: ints
  // go as pointers through DoInt). result receives the slot after them.
  int Do(int method, std::vector<const char*> args, std::string* result = nullptr, bool* resultNull = nullptr) {
    std::vector<void*> argv(args.size() + 1, nullptr);
    std::vector<int> lens(args.size() + 1, 0);
    for (std::size_t i = 0; i < args.size(); ++i) argv[i] = const_cast<char*>(args[i]);
    const int rc = Velquor_CertMgr_Do(h, method, static_cast<int>(args.size()), argv.data(), lens.data(), nullptr);
    if (resultNull != nullptr) *resultNull = argv[args.size()] == nullptr;
    if (result != nullptr) *result = argv[args.size()] != nullptr ? static_cast<const char*>(argv[args.size()]) : "";
    return rc;
  }
  int Create(int method, const char* subject, int serial) {
    void* argv[3] = {const_cast<char*>(subject), reinterpret_cast<void*>(static_cast<intptr_t>(serial)), nullptr};
    int lens[3] = {0, 0, 0};
    return Velquor_CertMgr_Do(h, method, 2, argv, lens, nullptr);
  }
  std::string Error() { return Velquor_CertMgr_GetLastError(h); }
  // The selected certificate as PEM in a file, for openssl.
  std::string SaveSelectedPem(const std::string& name) {
    const std::string pem = Bytes(VELQUOR_CERTMGR_PROP_CERTENCODED);
    const std::string path = Path(name);
    FILE* f = std::fopen(path.c_str(), "wb");
    std::fwrite(pem.data(), 1, pem.size(), f);
    std::fclose(f);
    return path;
  }

  void* h = nullptr;
  Captured events;
  std::string dir;
};

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

TEST_F(CertMgrTest, NumbersDefaultsAndRefusedMembers) {
  EXPECT_EQ(Number(VELQUOR_CERTMGR_PROP_CERTSTORETYPE), 0);
  EXPECT_EQ(Bytes(VELQUOR_CERTMGR_PROP_CERTSTORE), "MY");
  EXPECT_EQ(Text(VELQUOR_CERTMGR_PROP_CERTSUBJECT), "CN=pem_cert");
  EXPECT_EQ(Text(VELQUOR_CERTMGR_PROP_CERTISSUER), "CN=pem_cert");
  EXPECT_EQ(Text(VELQUOR_CERTMGR_PROP_CERTSERIALNUMBER), "00");
  EXPECT_EQ(Text(VELQUOR_CERTMGR_PROP_EXPORTFORMAT), "PFX");
  EXPECT_EQ(Number(VELQUOR_CERTMGR_PROP_EXPORTPRIVATEKEY), 1);
  EXPECT_EQ(Text(0), "VELQUOR_VERSION_24_0_9357");
  EXPECT_EQ(Config("LogLevel"), "1");
  EXPECT_EQ(Config("MaskSensitiveData"), "1");
  EXPECT_EQ(Config("BuildInfo"), "24.0.9357");

  // The property leaves ExportPrivateKey alone; the setting turns it on.
  EXPECT_EQ(SetNumber(VELQUOR_CERTMGR_PROP_EXPORTPRIVATEKEY, 0), 0);
  EXPECT_EQ(SetText(VELQUOR_CERTMGR_PROP_EXPORTFORMAT, "JWK"), 0);
  EXPECT_EQ(Number(VELQUOR_CERTMGR_PROP_EXPORTPRIVATEKEY), 0);
  Config("ExportFormat=JWK");
  EXPECT_EQ(Number(VELQUOR_CERTMGR_PROP_EXPORTPRIVATEKEY), 1);

  EXPECT_EQ(SetText(VELQUOR_CERTMGR_PROP_CERTFINGERPRINTSHA1, "x"), -1);
  EXPECT_EQ(Velquor_CertMgr_Get(h, 35, 0, nullptr, nullptr), nullptr);
  EXPECT_EQ(SetBytes(VELQUOR_CERTMGR_PROP_CERTSTORE, ""), 1);
  EXPECT_EQ(Error(), "Either the store or its length not set correctly");

  for (int method : {VELQUOR_CERTMGR_METHOD_DELETECERTIFICATE, VELQUOR_CERTMGR_METHOD_GENERATECSR,
                     VELQUOR_CERTMGR_METHOD_LISTKEYS, VELQUOR_CERTMGR_METHOD_SIGNCSR}) {
    bool isNull = false;
    EXPECT_EQ(Do(method, {"CN=x", "k"}, nullptr, &isNull), VELQUOR_CERTMGR_ERR_NOT_AVAILABLE) << method;
    EXPECT_EQ(Error(), "This feature is not available on this platform.");
    EXPECT_TRUE(isNull) << method;
  }

  EXPECT_EQ(Do(VELQUOR_CERTMGR_METHOD_RESET, {}), 0);
  EXPECT_EQ(Number(VELQUOR_CERTMGR_PROP_CERTSTORETYPE), 2);
  void* argv[2] = {const_cast<char*>("UseFIPSCompliantAPI=true"), nullptr};
  int lens[2] = {0, 0};
  EXPECT_EQ(Velquor_CertMgr_Do(h, VELQUOR_CERTMGR_METHOD_CONFIG, 1, argv, lens, nullptr), -1);
}

// Each store type's road, with the extension settings, checked by openssl.
TEST_F(CertMgrTest, CreatedCertificatesVerifyInOpenssl) {
  if (!pki_test::HaveOpenssl()) GTEST_SKIP() << "openssl is not installed";
  struct Case {
    int storeType;
    const char* algorithm;
    int serial;
    const char* serialText;  // as openssl -serial prints it
  } cases[] = {
      {0, "RSA", 255, "serial=FF"}, {2, "ECDSA_P256", -1, "serial=FFFFFFFF"}, {3, "RSA", 0x1234, "serial=1234"},
      {6, "ECDSA_P384", 0, "serial=00"}, {11, "Ed25519", 7, "serial=07"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.storeType);
    ASSERT_EQ(Do(VELQUOR_CERTMGR_METHOD_RESET, {}), 0);
    const std::string file = Path("created" + std::to_string(c.storeType));
    SetNumber(VELQUOR_CERTMGR_PROP_CERTSTORETYPE, c.storeType);
    SetBytes(VELQUOR_CERTMGR_PROP_CERTSTORE, c.storeType == 3 ? std::string("old") : file);
    SetText(VELQUOR_CERTMGR_PROP_CERTSTOREPASSWORD, "pw");
    Config(std::string("CertPublicKeyAlgorithm=") + c.algorithm);
    Config("SubjectAltNames=dns:made.example, ip:127.0.0.1");
    Config("CertUsage=Digital Signature, Key Encipherment");
    Config("CertExtendedKeyUsage=1.3.6.1.5.5.7.3.1");
    Config("CertValidityOffset=-1");
    Config("CertValidityTime=30");
    ASSERT_EQ(Create(VELQUOR_CERTMGR_METHOD_CREATECERTIFICATE, "CN=Made Here, O=Velquor", c.serial), 0) << Error();
    EXPECT_EQ(Text(VELQUOR_CERTMGR_PROP_CERTSUBJECT), "CN=Made Here, O=Velquor");
    EXPECT_EQ(Text(VELQUOR_CERTMGR_PROP_CERTISSUER), "CN=Made Here, O=Velquor");
    EXPECT_EQ(Number(VELQUOR_CERTMGR_PROP_CERTPRIVATEKEYAVAILABLE), c.storeType == 11 ? 0 : 1);

    const std::string pem = SaveSelectedPem("selected.pem");
    const std::string text = pki_test::Run("openssl x509 -in " + pem + " -noout -text -serial && openssl verify -check_ss_sig "
                                 "-CAfile " + pem + " " + pem);
    EXPECT_TRUE(Contains(text, ": OK")) << text;
    EXPECT_TRUE(Contains(text, "DNS:made.example, IP Address:127.0.0.1")) << text;
    EXPECT_TRUE(Contains(text, "Digital Signature, Key Encipherment")) << text;
    EXPECT_TRUE(Contains(text, "TLS Web Server Authentication")) << text;
    EXPECT_TRUE(Contains(text, c.serialText)) << text;
    // notBefore one day back, notAfter 30 days on, both from now.
    const std::string check = pki_test::Run("openssl x509 -in " + pem + " -noout -checkend 2505600 && ! openssl x509 -in " +
                                  pem + " -noout -checkend 2678400 && echo inside");
    EXPECT_TRUE(Contains(check, "inside")) << check;
    const std::string before = pki_test::Run("date -u -d \"$(openssl x509 -in " + pem + " -noout -startdate | cut -d= -f2)\" +%s");
    const long ago = static_cast<long>(time(nullptr)) - std::atol(before.c_str());
    EXPECT_NEAR(ago, 86400, 120);

    switch (c.storeType) {
      case 2: {
        const std::string info = pki_test::Run("openssl pkcs12 -in " + file + " -passin pass:pw -nodes");
        EXPECT_TRUE(Contains(info, "BEGIN PRIVATE KEY") && Contains(info, "BEGIN CERTIFICATE")) << info;
        break;
      }
      case 3: {
        // The working store value holds the PFX; the property reads the old value.
        EXPECT_EQ(Bytes(VELQUOR_CERTMGR_PROP_CERTSTORE), "old");
        break;
      }
      case 6: {
        const std::string key = pki_test::Run("openssl pkey -in " + file + " -noout -text");
        EXPECT_TRUE(Contains(key, "Private-Key")) << "the PEM file keeps the private key";
        break;
      }
      case 11: {
        const std::string certs = pki_test::Run("openssl pkcs7 -inform DER -in " + file + " -print_certs");
        EXPECT_TRUE(Contains(certs, "subject=CN = Made Here, O = Velquor")) << certs;
        break;
      }
      default:
        EXPECT_NE(access(file.c_str(), F_OK), 0) << "type 0 writes no file";
    }
  }
}

TEST_F(CertMgrTest, CreationErrorsSerialSettingAndIssueCertificate) {
  Do(VELQUOR_CERTMGR_METHOD_RESET, {});
  SetNumber(VELQUOR_CERTMGR_PROP_CERTSTORETYPE, 4);
  EXPECT_EQ(Create(VELQUOR_CERTMGR_METHOD_CREATECERTIFICATE, "CN=x", 1), VELQUOR_CERTMGR_ERR_STORE_TYPE);
  EXPECT_EQ(Error(), "Create certificate failed. Unsupport certificate store type: 4");
  EXPECT_EQ(Create(VELQUOR_CERTMGR_METHOD_ISSUECERTIFICATE, "CN=x", 1), VELQUOR_CERTMGR_ERR_STORE_TYPE);

  SetNumber(VELQUOR_CERTMGR_PROP_CERTSTORETYPE, 0);
  Config("CertPublicKeyAlgorithm=ECDSA_P256");
  Config("SerialNumber=1234");
  ASSERT_EQ(Create(VELQUOR_CERTMGR_METHOD_ISSUECERTIFICATE, "CN=issued", 99), 0) << Error();
  EXPECT_EQ(Text(VELQUOR_CERTMGR_PROP_CERTSERIALNUMBER), "1234");
  EXPECT_EQ(Number(VELQUOR_CERTMGR_PROP_CERTEXTENSIONCOUNT), 0);
  Config("SubjectAltNames=ip:1.2.3");
  EXPECT_EQ(Create(VELQUOR_CERTMGR_METHOD_CREATECERTIFICATE, "CN=x", 1), -1);
  EXPECT_EQ(Error(), "Failed to encode SubjectAltNames extension.");
  Config("SubjectAltNames=");
  Config("CertExtendedKeyUsage=not an oid");
  EXPECT_EQ(Create(VELQUOR_CERTMGR_METHOD_CREATECERTIFICATE, "CN=x", 1), -1);
  EXPECT_EQ(Error(), "Failed to encode ExtendedKeyUsage extension.");
  // A key usage name outside the table is refused, and the usage set before
  // stays; separators and case are free.
  EXPECT_EQ(Do(VELQUOR_CERTMGR_METHOD_CONFIG, {"CertUsage=digital signature;CRL Signing"}), 0);
  EXPECT_EQ(Config("CertUsageFlags"), "130");
  EXPECT_EQ(Do(VELQUOR_CERTMGR_METHOD_CONFIG, {"CertUsage=Digital Signature, Key Cert Sign"}),
            VELQUOR_CERTMGR_ERR_KEY_USAGE);
  EXPECT_EQ(Error(), "Unknown key usage in CertUsage: \"Digital Signature, Key Cert Sign\".");
  EXPECT_EQ(Config("CertUsageFlags"), "130");
}

TEST_F(CertMgrTest, CreatedKeyLoadsInOpensslAndFailedGenerationSaysSo) {
  if (!pki_test::HaveOpenssl()) GTEST_SKIP() << "openssl is not installed";
  Config("CertPublicKeyAlgorithm=NoSuchKey");
  EXPECT_EQ(Do(VELQUOR_CERTMGR_METHOD_CREATEKEY, {"k"}), VELQUOR_ERR_UNSUPPORTED_ALGORITHM);
  EXPECT_EQ(Config("CreatedKey"), "");
  Config("CertPublicKeyAlgorithm=RSA");
  Config("CertKeyLength=1024");
  ASSERT_EQ(Do(VELQUOR_CERTMGR_METHOD_CREATEKEY, {"k"}), 0);
  const std::string pems = Config("CreatedKey");
  ASSERT_TRUE(Contains(pems, "-----BEGIN PRIVATE KEY-----") && Contains(pems, "\r\n-----BEGIN PUBLIC KEY-----")) << pems;
  // The public half is the private key's.
  const std::string fromPrivate = pki_test::OpensslOnBytes("openssl pkey -in {} -pubout -outform DER | od -An -tx1", pems);
  const std::string fromPublic = pki_test::OpensslOnBytes(
      "openssl pkey -pubin -in {} -outform DER | od -An -tx1", pems.substr(pems.find("-----BEGIN PUBLIC KEY")));
  EXPECT_FALSE(fromPrivate.empty());
  EXPECT_EQ(fromPrivate, fromPublic);
  EXPECT_TRUE(Contains(pki_test::OpensslOnBytes("openssl pkey -in {} -noout -text", pems), "1024 bit"));
}

// The created PFX holds the key under the store password: level 3 shows
// neither it nor the store's bytes.
TEST_F(CertMgrTest, ContentLogsAreMasked) {
  Config("LogLevel=3");
  Config("CertPublicKeyAlgorithm=ECDSA_P256");
  ASSERT_EQ(Create(VELQUOR_CERTMGR_METHOD_CREATECERTIFICATE, "CN=logged", 1), 0) << Error();
  bool sawContent = false;
  for (const std::string& line : events.logs) {
    if (Contains(line, "Created certificate content")) {
      sawContent = true;
      EXPECT_EQ(line, "Created certificate content: \n******");
    }
  }
  EXPECT_TRUE(sawContent);
  EXPECT_TRUE(Contains(events.logs.front(), "Creating certificate using internal security API:\n\tSubject: CN=logged"));
}

// One created certificate with its key, exported in every format and read
// back by openssl where openssl reads that format.
TEST_F(CertMgrTest, ExportsLoadInOpenssl) {
  if (!pki_test::HaveOpenssl()) GTEST_SKIP() << "openssl is not installed";
  Config("CertPublicKeyAlgorithm=RSA");
  ASSERT_EQ(Create(VELQUOR_CERTMGR_METHOD_CREATECERTIFICATE, "CN=exported", 5), 0) << Error();
  struct Case {
    const char* format;
    const char* command;  // {} the exported file; empty: only non-empty output is checked
    const char* expect;
  } cases[] = {
      {"PFX", "openssl pkcs12 -in {} -passin pass:secret -nodes", "BEGIN PRIVATE KEY"},
      {"PKCS12", "openssl pkcs12 -in {} -passin pass:secret -nokeys", "subject=CN = exported"},
      {"PEM", "openssl rsa -in {} -passin pass:secret -noout -text", "Private-Key"},
      {"X509", "openssl x509 -in {} -noout -subject", "subject=CN = exported"},
      {"P7B", "openssl pkcs7 -inform DER -in {} -print_certs", "subject=CN = exported"},
      {"PKCS8", "openssl pkey -in {} -passin pass:secret -noout -text", "Private-Key"},
      {"PKCS1", "openssl rsa -in {} -passin pass:secret -noout -text", "Private-Key"},
      {"openssh", "", ""},
      {"ssh2publickey", "", ""},
      {"JWK", "", ""},
      {"XML", "", ""},
      {"PPK", "", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.format);
    Config(std::string("ExportFormat=") + c.format);
    const std::string file = Path(std::string("export.") + c.format);
    ASSERT_EQ(Do(VELQUOR_CERTMGR_METHOD_EXPORTCERTIFICATE, {file.c_str(), "secret"}), 0) << Error();
    const std::string exported = Bytes(VELQUOR_CERTMGR_PROP_EXPORTEDCERT);
    EXPECT_FALSE(exported.empty());
    EXPECT_EQ(ReadFile(file), exported);
    if (c.command[0] == 0) continue;
    std::string command = c.command;
    command.replace(command.find("{}"), 2, file);
    EXPECT_TRUE(Contains(pki_test::Run(command), c.expect)) << command;
  }
  // Base64 of a PFX in 64-character lines; PEM stays as it is.
  Config("ExportFormat=PFX");
  Config("EncodeExportedCert=true");
  ASSERT_EQ(Do(VELQUOR_CERTMGR_METHOD_EXPORTCERTIFICATE, {"", "secret"}), 0) << Error();
  const std::string base64 = Bytes(VELQUOR_CERTMGR_PROP_EXPORTEDCERT);
  ASSERT_GT(base64.size(), 66u);
  EXPECT_EQ(base64.substr(64, 2), "\r\n");
  EXPECT_EQ(Config("ExportedCert"), base64);
  Config("ExportFormat=X509");
  ASSERT_EQ(Do(VELQUOR_CERTMGR_METHOD_EXPORTCERTIFICATE, {"", ""}), 0);
  EXPECT_EQ(Bytes(VELQUOR_CERTMGR_PROP_EXPORTEDCERT).substr(0, 27), "-----BEGIN CERTIFICATE-----");

  // A binary export reads back as lowercase hexadecimal, which it then holds.
  Config("EncodeExportedCert=false");
  Config("ExportFormat=PFX");
  ASSERT_EQ(Do(VELQUOR_CERTMGR_METHOD_EXPORTCERTIFICATE, {"", "secret"}), 0);
  const std::string der = Bytes(VELQUOR_CERTMGR_PROP_EXPORTEDCERT);
  const std::string hex = Config("ExportedCert");
  ASSERT_EQ(hex.size(), der.size() * 2);
  EXPECT_EQ(hex.substr(0, 2), "30");
  EXPECT_EQ(Bytes(VELQUOR_CERTMGR_PROP_EXPORTEDCERT), hex);
}

TEST_F(CertMgrTest, SaveFormatsAndErrors) {
  if (!pki_test::HaveOpenssl()) GTEST_SKIP() << "openssl is not installed";
  EXPECT_EQ(Do(VELQUOR_CERTMGR_METHOD_SAVECERTIFICATE, {""}), VELQUOR_CERTMGR_ERR_NO_CERTIFICATE);
  EXPECT_EQ(Error(), "No certificate selected.  Please select a certificate first.");
  EXPECT_EQ(Do(VELQUOR_CERTMGR_METHOD_EXPORTCERTIFICATE, {"", ""}), VELQUOR_CERTMGR_ERR_NO_CERTIFICATE);
  Config("CertPublicKeyAlgorithm=ECDSA_P256");
  ASSERT_EQ(Create(VELQUOR_CERTMGR_METHOD_CREATECERTIFICATE, "CN=saved", 5), 0) << Error();
  const std::string file = Path("saved.pem");
  ASSERT_EQ(Do(VELQUOR_CERTMGR_METHOD_SAVECERTIFICATE, {file.c_str()}), 0) << Error();
  EXPECT_TRUE(Contains(pki_test::Run("openssl x509 -in " + file + " -noout -subject"), "CN = saved"));
  EXPECT_FALSE(Contains(ReadFile(file), "PRIVATE KEY"));
  Config("CertificateOutputFormat=OpenSSHPublicKey");
  ASSERT_EQ(Do(VELQUOR_CERTMGR_METHOD_SAVECERTIFICATE, {""}), 0) << Error();
  EXPECT_EQ(Bytes(VELQUOR_CERTMGR_PROP_EXPORTEDCERT).substr(0, 19), "ecdsa-sha2-nistp256");
  Config("CertificateOutputFormat=Nonsense");
  EXPECT_EQ(Do(VELQUOR_CERTMGR_METHOD_SAVECERTIFICATE, {""}), VELQUOR_CERTMGR_ERR_OUTPUT_FORMAT);
  EXPECT_EQ(Error(), "CertificateOutputFormat \"Nonsense\" not supported.");
  EXPECT_EQ(Do(VELQUOR_CERTMGR_METHOD_EXPORTCERTIFICATE, {(dir + "/no/such/dir").c_str(), ""}),
            VELQUOR_CERTMGR_ERR_FILE_OPEN);
  EXPECT_EQ(Error(), "Can't open certificate file.");
}

// Certificates made by openssl: read from a file, selected inside a PFX by
// their bytes, a PEM bundle listed, a chain shown.
TEST_F(CertMgrTest, ReadingListingAndChain) {
  if (!pki_test::HaveOpenssl()) GTEST_SKIP() << "openssl is not installed";
  const std::string d = dir;
  const std::string made = pki_test::Run(
      "cd " + d + " && openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -keyout ca.key -out ca.pem "
      "-subj /CN=Test\\ CA -days 10 -addext basicConstraints=critical,CA:TRUE -addext keyUsage=keyCertSign,cRLSign && "
      "openssl req -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -keyout leaf.key -out leaf.csr -subj /CN=leaf && "
      "openssl x509 -req -in leaf.csr -CA ca.pem -CAkey ca.key -set_serial 0x0a0b -days 5 -out leaf.pem && "
      "openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -keyout other.key -out other.pem "
      "-subj /CN=other -days 10 && cat ca.pem leaf.pem other.pem > bundle.pem && "
      "openssl pkcs12 -export -in leaf.pem -inkey leaf.key -passout pass:pw -out leaf.pfx && echo made");
  if (!Contains(made, "made")) GTEST_SKIP() << "openssl could not make the fixtures";

  EXPECT_EQ(Do(VELQUOR_CERTMGR_METHOD_READCERTIFICATE, {(d + "/missing").c_str()}), 1);
  EXPECT_EQ(Error(), "Could not open certificate file.");

  ASSERT_EQ(Do(VELQUOR_CERTMGR_METHOD_READCERTIFICATE, {(d + "/leaf.pem").c_str()}), 0);
  EXPECT_EQ(Text(VELQUOR_CERTMGR_PROP_CERTSUBJECT), "CN=leaf");
  EXPECT_EQ(Text(VELQUOR_CERTMGR_PROP_CERTISSUER), "CN=Test CA");
  EXPECT_EQ(Text(VELQUOR_CERTMGR_PROP_CERTSERIALNUMBER), "0a0b");
  EXPECT_EQ(Number(VELQUOR_CERTMGR_PROP_CERTPRIVATEKEYAVAILABLE), 0);
  EXPECT_EQ(Text(VELQUOR_CERTMGR_PROP_CERTPUBLICKEYALGORITHM), "IdEcPublicKey");

  // The same bytes with the PFX as store: the store's entry, with its key.
  SetNumber(VELQUOR_CERTMGR_PROP_CERTSTORETYPE, 2);
  SetBytes(VELQUOR_CERTMGR_PROP_CERTSTORE, d + "/leaf.pfx");
  SetText(VELQUOR_CERTMGR_PROP_CERTSTOREPASSWORD, "pw");
  ASSERT_EQ(SetBytes(VELQUOR_CERTMGR_PROP_CERTENCODED, ReadFile(d + "/leaf.pem")), 0) << Error();
  EXPECT_EQ(Number(VELQUOR_CERTMGR_PROP_CERTPRIVATEKEYAVAILABLE), 1);

  // Extension rows and their index checks, on the CA.
  ASSERT_EQ(Do(VELQUOR_CERTMGR_METHOD_READCERTIFICATE, {(d + "/ca.pem").c_str()}), 0);
  const int count = Number(VELQUOR_CERTMGR_PROP_CERTEXTENSIONCOUNT);
  ASSERT_GT(count, 0);
  EXPECT_EQ(SetNumber(VELQUOR_CERTMGR_PROP_CERTEXTENSIONCOUNT, 7), 0);
  EXPECT_EQ(Number(VELQUOR_CERTMGR_PROP_CERTEXTENSIONCOUNT), count);
  EXPECT_FALSE(Text(VELQUOR_CERTMGR_PROP_CERTEXTENSIONOID, 0).empty());
  EXPECT_EQ(Velquor_CertMgr_CheckIndex(h, VELQUOR_CERTMGR_PROP_CERTEXTENSIONOID, count + 2), 280);
  EXPECT_EQ(Text(VELQUOR_CERTMGR_PROP_CERTEXTENSIONOID, count + 2), "");
  EXPECT_EQ(Velquor_CertMgr_GetLastErrorCode(h), 432);

  // The bundle by store type 99: listed last first; the detected type shown.
  SetNumber(VELQUOR_CERTMGR_PROP_CERTSTORETYPE, 99);
  SetBytes(VELQUOR_CERTMGR_PROP_CERTSTORE, d + "/bundle.pem");
  SetText(VELQUOR_CERTMGR_PROP_CERTSTOREPASSWORD, "");
  ASSERT_EQ(SetText(VELQUOR_CERTMGR_PROP_CERTSUBJECT, "*"), 0) << Error();
  EXPECT_NE(Number(VELQUOR_CERTMGR_PROP_CERTSTORETYPE), 99);
  EXPECT_EQ(Create(VELQUOR_CERTMGR_METHOD_CREATECERTIFICATE, "CN=x", 1), VELQUOR_CERTMGR_ERR_STORE_TYPE);
  std::string listing;
  ASSERT_EQ(Do(VELQUOR_CERTMGR_METHOD_LISTSTORECERTIFICATES, {}, &listing), 0) << Error();
  EXPECT_EQ(events.listed, (std::vector<std::string>{"CN=other", "CN=leaf", "CN=Test CA"}));
  EXPECT_TRUE(Contains(listing, "CN=leaf\tCN=Test CA\t0a0b\t0\r\n")) << listing;

  // The leaf's chain over CACerts: leaf, then the CA.
  ASSERT_EQ(Do(VELQUOR_CERTMGR_METHOD_READCERTIFICATE, {(d + "/leaf.pem").c_str()}), 0);
  Config("CACerts=" + ReadFile(d + "/ca.pem"));
  std::string chain;
  ASSERT_EQ(Do(VELQUOR_CERTMGR_METHOD_SHOWCERTIFICATECHAIN, {}, &chain), 0) << Error();
  EXPECT_TRUE(Contains(chain, "CN=leaf\tCN=Test CA\t\t0\r\nCN=Test CA\tCN=Test CA\t\t0\r\n")) << chain;
  ASSERT_EQ(events.chained.size(), 2u);
  std::string caPem = events.chained[1];
  caPem.erase(std::remove(caPem.begin(), caPem.end(), '\r'), caPem.end());
  EXPECT_EQ(caPem, ReadFile(d + "/ca.pem"));
  EXPECT_EQ(events.chainStatus, (std::vector<int>{events.chainStatus[0], events.chainStatus[0]}));
}

// readCertificate of a file that holds no certificate fails with the
// reader's code and text and selects nothing; a certificate with unique
// identifiers and the old "X509 CERTIFICATE" header read as openssl reads
// them.
TEST_F(CertMgrTest, ReadCertificateFailsOnFilesWithoutCertificate) {
  if (!pki_test::HaveOpenssl()) GTEST_SKIP() << "openssl is not installed";
  const std::string d = dir;
  const std::string made = pki_test::Run(
      "cd " + d + " && openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -keyout k.pem -out c.pem "
      "-subj /CN=cut -days 10 && openssl x509 -in c.pem -outform DER -out c.der && head -c 300 c.der > cut.der && "
      "openssl req -new -key k.pem -subj /CN=request -out request.pem && echo made");
  if (!Contains(made, "made")) GTEST_SKIP() << "openssl could not make the fixtures";
  FILE* f = std::fopen((d + "/plain.txt").c_str(), "wb");
  std::fputs("not a certificate\n", f);
  std::fclose(f);
  for (const char* file : {"plain.txt", "cut.der", "request.pem"}) {
    SCOPED_TRACE(file);
    ASSERT_EQ(Do(VELQUOR_CERTMGR_METHOD_READCERTIFICATE, {(d + "/c.pem").c_str()}), 0) << Error();
    const int rc = Do(VELQUOR_CERTMGR_METHOD_READCERTIFICATE, {(d + "/" + file).c_str()});
    EXPECT_NE(rc, 0);
    EXPECT_EQ(Velquor_CertMgr_GetLastErrorCode(h), rc);
    EXPECT_FALSE(Error().empty());
    EXPECT_EQ(Bytes(VELQUOR_CERTMGR_PROP_CERTENCODED), "");
    EXPECT_EQ(Text(VELQUOR_CERTMGR_PROP_CERTSUBJECT), "CN=pem_cert");
  }
  // PKITS certificates with unique identifiers keep their extensions.
  const std::string uid = pki_test::DataPath("certs/corpus/PKITS_data_certs_UIDCACert.der");
  ASSERT_EQ(Do(VELQUOR_CERTMGR_METHOD_READCERTIFICATE, {uid.c_str()}), 0) << Error();
  EXPECT_EQ(Number(VELQUOR_CERTMGR_PROP_CERTEXTENSIONCOUNT), 5);
  EXPECT_EQ(Number(VELQUOR_CERTMGR_PROP_CERTUSAGEFLAGS), 0x06);
  EXPECT_EQ(Text(VELQUOR_CERTMGR_PROP_CERTUSAGE), "Certificate Signing, CRL Signing");

  const std::string old = pki_test::DataPath("certs/cryptography.io.old_header.pem");
  ASSERT_EQ(Do(VELQUOR_CERTMGR_METHOD_READCERTIFICATE, {old.c_str()}), 0) << Error();
  const std::string subject =
      pki_test::Run("openssl x509 -in " + old + " -noout -subject -nameopt sep_comma_plus_space,sname,utf8");
  EXPECT_EQ("subject=" + Text(VELQUOR_CERTMGR_PROP_CERTSUBJECT) + "\n", subject);
  EXPECT_EQ(Text(VELQUOR_CERTMGR_PROP_CERTSERIALNUMBER),
            pki_test::Run("openssl x509 -in " + old + " -noout -serial | cut -d= -f2 | tr A-F a-f | tr -d '\\n'"));
}

// What a created certificate cannot hold is refused with a code and a
// text instead of written: alternative names openssl's way (prefixes in
// capitals) are encoded, an entry without a prefix is not; a validity that
// ends before it begins; a serial number of more than 20 octets.
TEST_F(CertMgrTest, CreationRefusesWhatCannotBeEncoded) {
  if (!pki_test::HaveOpenssl()) GTEST_SKIP() << "openssl is not installed";
  Config("CertPublicKeyAlgorithm=ECDSA_P256");
  SetNumber(VELQUOR_CERTMGR_PROP_CERTSTORETYPE, 0);
  Config("SubjectAltNames=DNS:www.example.com, IP:127.0.0.1, email:admin@example.com");
  ASSERT_EQ(Create(VELQUOR_CERTMGR_METHOD_CREATECERTIFICATE, "CN=named", 1), 0) << Error();
  const std::string pem = SaveSelectedPem("named.pem");
  EXPECT_EQ(pki_test::Run("openssl x509 -in " + pem + " -noout -ext subjectAltName"),
            "X509v3 Subject Alternative Name: \n"
            "    DNS:www.example.com, IP Address:127.0.0.1, email:admin@example.com\n");
  for (const char* names : {"www.example.com", "DNS:a.example.com, b.example.com", "dns:", "URL:http://x/", ","}) {
    SCOPED_TRACE(names);
    Config(std::string("SubjectAltNames=") + names);
    EXPECT_NE(Create(VELQUOR_CERTMGR_METHOD_CREATECERTIFICATE, "CN=unnamed", 1), 0);
    EXPECT_EQ(Error(), "Failed to encode SubjectAltNames extension.");
  }
  Config("SubjectAltNames=");

  struct Validity {
    int offset, time, rc;
  } validities[] = {{8500, 10, VELQUOR_CERTMGR_ERR_SETTING}, {30, 30, VELQUOR_CERTMGR_ERR_SETTING}, {-1, 0, 0}};
  for (const Validity& v : validities) {
    SCOPED_TRACE(v.offset);
    Config("CertValidityOffset=" + std::to_string(v.offset));
    Config("CertValidityTime=" + std::to_string(v.time));
    EXPECT_EQ(Create(VELQUOR_CERTMGR_METHOD_CREATECERTIFICATE, "CN=dated", 1), v.rc) << Error();
    if (v.rc != 0) {
      EXPECT_EQ(Error(), "CertValidityTime (" + std::to_string(v.time) +
                             " days) must end the validity after CertValidityOffset (" + std::to_string(v.offset) +
                             " days) begins it.");
    }
  }
  Config("CertValidityOffset=0");
  Config("CertValidityTime=365");

  // 20 octets (a magnitude of 20 with its top bit clear) is the most.
  const std::string twenty = "7f" + std::string(38, 'e');
  Config("SerialNumber=" + twenty);
  ASSERT_EQ(Create(VELQUOR_CERTMGR_METHOD_CREATECERTIFICATE, "CN=serial", 1), 0) << Error();
  EXPECT_EQ(pki_test::Run("openssl x509 -in " + SaveSelectedPem("serial.pem") + " -noout -serial"),
            "serial=7F" + std::string(38, 'E') + "\n");
  for (const std::string& serial : {"80" + std::string(38, '0'), "1" + std::string(40, '0'), std::string("12g4")}) {
    SCOPED_TRACE(serial);
    Config("SerialNumber=" + serial);
    EXPECT_EQ(Create(VELQUOR_CERTMGR_METHOD_CREATECERTIFICATE, "CN=serial", 1), VELQUOR_CERTMGR_ERR_SETTING);
    EXPECT_EQ(Error(), "The serial number \"" + serial + "\" is not hexadecimal of at most 20 octets.");
  }
}

// A validity whose dates fall outside the years 0000-9999 has no
// GeneralizedTime: it is refused with 202 before a key or certificate is
// made, and the selected certificate stays as it was. The last days that
// fit are written, and openssl reads them.
TEST_F(CertMgrTest, ValidityOnlyWithinTheYearsACertificateCanHold) {
  if (!pki_test::HaveOpenssl()) GTEST_SKIP() << "openssl is not installed";
  // The last days that fit change at midnight UTC: keep clear of it.
  while (time(nullptr) % 86400 < 5 || time(nullptr) % 86400 > 86395) sleep(1);
  const int64_t now = time(nullptr);
  constexpr int64_t kLastSecond = 253402300799;    // 9999-12-31 23:59:59 UTC
  constexpr int64_t kFirstSecond = -62167219200;   // 0000-01-01 00:00:00 UTC
  const int lastDay = static_cast<int>((kLastSecond - now) / 86400);
  const int firstDay = -static_cast<int>((now - kFirstSecond) / 86400);
  const struct {
    int offset, time;
    const char* openssl;  // what openssl prints of the date near a limit, or null when refused
    const char* year;
  } cases[] = {
      {0, 2920000, nullptr, nullptr},
      {0, INT32_MAX, nullptr, nullptr},
      {-800000, 10, nullptr, nullptr},
      {INT32_MIN, 10, nullptr, nullptr},
      {0, lastDay + 1, nullptr, nullptr},
      {firstDay - 1, 10, nullptr, nullptr},
      {0, lastDay, "notAfter=Dec 31 ", " 9999 GMT"},
      {firstDay, 10, "notBefore=Jan  1 ", " 0 GMT"},
  };
  for (const int storeType : {0, 6}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::to_string(storeType) + ": " + std::to_string(c.offset) + " to " + std::to_string(c.time));
      ASSERT_EQ(Do(VELQUOR_CERTMGR_METHOD_RESET, {}), 0);
      SetNumber(VELQUOR_CERTMGR_PROP_CERTSTORETYPE, storeType);
      Config("CertPublicKeyAlgorithm=ECDSA_P256");
      ASSERT_EQ(Create(VELQUOR_CERTMGR_METHOD_CREATECERTIFICATE, "CN=before", 1), 0) << Error();
      const std::string before = Bytes(VELQUOR_CERTMGR_PROP_CERTENCODED);
      Config("CertValidityOffset=" + std::to_string(c.offset));
      Config("CertValidityTime=" + std::to_string(c.time));
      const int rc = Create(VELQUOR_CERTMGR_METHOD_CREATECERTIFICATE, "CN=dated", 2);
      if (c.openssl == nullptr) {
        EXPECT_EQ(rc, VELQUOR_CERTMGR_ERR_SETTING);
        EXPECT_EQ(Error(), "CertValidityOffset (" + std::to_string(c.offset) + " days) and CertValidityTime (" +
                               std::to_string(c.time) + " days) must date the validity within the years 0000 to 9999.");
        EXPECT_EQ(Bytes(VELQUOR_CERTMGR_PROP_CERTENCODED), before);
        EXPECT_EQ(Text(VELQUOR_CERTMGR_PROP_CERTSUBJECT), "CN=before");
        continue;
      }
      ASSERT_EQ(rc, 0) << Error();
      EXPECT_EQ(Text(VELQUOR_CERTMGR_PROP_CERTSUBJECT), "CN=dated");
      const std::string dates =
          pki_test::Run("openssl x509 -in " + SaveSelectedPem("dated.pem") + " -noout -startdate -enddate");
      EXPECT_TRUE(Contains(dates, c.openssl) && Contains(dates, c.year)) << dates;
    }
  }
}

// A PKCS#8 key of each RFC 8410 curve made by openssl shows the public key
// openssl derives from it; the algorithm name stays "EdDSA".
TEST_F(CertMgrTest, EdwardsAndMontgomeryKeysShowTheirPublicKey) {
  if (!pki_test::HaveOpenssl()) GTEST_SKIP() << "openssl is not installed";
  for (const char* algorithm : {"X25519", "X448", "ED25519", "ED448"}) {
    SCOPED_TRACE(algorithm);
    const std::string key = Path(std::string(algorithm) + ".pem");
    const std::string made = pki_test::Run(std::string("openssl genpkey -algorithm ") + algorithm + " -out " + key +
                                           " && openssl pkey -in " + key + " -pubout");
    ASSERT_FALSE(made.empty());
    ASSERT_EQ(Do(VELQUOR_CERTMGR_METHOD_READCERTIFICATE, {key.c_str()}), 0) << Error();
    EXPECT_EQ(Text(VELQUOR_CERTMGR_PROP_CERTPUBLICKEYALGORITHM), "EdDSA");
    std::string shown = Text(VELQUOR_CERTMGR_PROP_CERTPUBLICKEY);
    shown.erase(std::remove(shown.begin(), shown.end(), '\r'), shown.end());
    if (!shown.empty() && shown.back() != '\n') shown += '\n';
    EXPECT_EQ(shown, made);
  }
}

// PFX files openssl lists: a certificate with an empty subject and its
// key, and a key alone. What is there is listed (the key alone: nothing).
TEST_F(CertMgrTest, ListingPfxWithEmptySubjectOrOnlyAKey) {
  if (!pki_test::HaveOpenssl()) GTEST_SKIP() << "openssl is not installed";
  const std::string d = dir;
  const std::string made = pki_test::Run(
      "cd " + d + " && openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -keyout k.pem -out c.pem "
      "-subj / -days 10 -set_serial 0x1234 && openssl pkcs12 -export -in c.pem -inkey k.pem -passout pass:pw "
      "-out empty.pfx && openssl pkcs12 -export -nocerts -inkey k.pem -passout pass:pw -out key.pfx && echo made");
  if (!Contains(made, "made")) GTEST_SKIP() << "openssl could not make the fixtures";
  EXPECT_TRUE(Contains(pki_test::Run("openssl pkcs12 -in " + d + "/empty.pfx -passin pass:pw -nokeys"), "subject="));
  SetNumber(VELQUOR_CERTMGR_PROP_CERTSTORETYPE, 2);
  SetText(VELQUOR_CERTMGR_PROP_CERTSTOREPASSWORD, "pw");

  SetBytes(VELQUOR_CERTMGR_PROP_CERTSTORE, d + "/empty.pfx");
  std::string listing;
  ASSERT_EQ(Do(VELQUOR_CERTMGR_METHOD_LISTSTORECERTIFICATES, {}, &listing), 0) << Error();
  EXPECT_EQ(listing, "\t\t1234\t1\r\n");
  EXPECT_EQ(events.listed, std::vector<std::string>{""});

  events.listed.clear();
  SetBytes(VELQUOR_CERTMGR_PROP_CERTSTORE, d + "/key.pfx");
  ASSERT_EQ(Do(VELQUOR_CERTMGR_METHOD_LISTSTORECERTIFICATES, {}, &listing), 0) << Error();
  EXPECT_EQ(listing, "");
  EXPECT_TRUE(events.listed.empty());
}

}  // namespace
}  // namespace velquor
