// The handler-call matrix (handler_calls.h) of the document and data
// components: JSON, XML, ... on local input.
#include "foundation/frame/handler_calls.h"

namespace velquor::handler_calls {
namespace {

// JSON: a parse of a document with objects, arrays, strings and numbers.
const char kJsonDocument[] = "{\n  \"list\": [1, 2, {\"b\": \"x\"}],\n  \"flag\": true,\n  \"last\": \"end\"\n}";

// The fields go by position, and setup and check share one signature, so swapping them would still
// compile. Both report by string: empty means success, and other words name the part that came out
// wrong.
const Scenario kJson = {
    "JSON",
    [](Case& c) {
      c.obj.Set(VELQUOR_JSON_PROP_INPUTDATA, kJsonDocument);
      return std::string();
    },
    [](Case& c) { return c.obj.Do(VELQUOR_JSON_METHOD_PARSE); },
    [](Case& c) {
      // XText and XChildCount read the node that XPath points to, so each path has to be set
      // before its values are read.
      if (c.obj.Set(VELQUOR_JSON_PROP_XPATH, "/json/last") != 0) return std::string("the tree (XPath)");
      // XText keeps the quotes of a JSON string, so the expected value includes them.
      if (c.obj.Text(VELQUOR_JSON_PROP_XTEXT) != "\"end\"") return "the tree (XText " + c.obj.Text(VELQUOR_JSON_PROP_XTEXT) + ")";
      // The list has three children: 1, 2 and the object. The "b" member inside the object is one
      // level deeper and does not count.
      if (c.obj.Set(VELQUOR_JSON_PROP_XPATH, "/json/list") != 0 || c.obj.Int(VELQUOR_JSON_PROP_XCHILDCOUNT) != 3) {
        return std::string("the tree (the list)");
      }
      return std::string();
    },
    [](Case& c) { return c.obj.Do(VELQUOR_JSON_METHOD_PARSE); },
    false,
    0,
    {},
    20,
    [](Case& c) { return c.obj.Text(VELQUOR_JSON_PROP_INPUTDATA).empty() ? std::string() : std::string("InputData"); },
};
TEST(HandlerCalls, JSON) { RunMatrix(kJson); }

// XML: a parse of a document with a comment, a processing instruction,
// namespaces, attributes, CDATA and white space.
const char kXmlDocument[] =
    "<?xml version=\"1.0\"?>\n<!-- the list -->\n<?app note?>\n"
    "<root xmlns:a=\"urn:a\">\n  <a:item k=\"v\">text</a:item>\n  <![CDATA[raw]]>\n  <last>end</last>\n</root>\n";

const Scenario kXml = {
    "XML",
    [](Case& c) {
      c.obj.Set(VELQUOR_XML_PROP_INPUTDATA, kXmlDocument);
      return std::string();
    },
    [](Case& c) { return c.obj.Do(VELQUOR_XML_METHOD_PARSE); },
    [](Case& c) {
      if (c.obj.Set(VELQUOR_XML_PROP_XPATH, "/root/last") != 0) return std::string("the document (XPath)");
      if (c.obj.Text(VELQUOR_XML_PROP_XTEXT) != "end") return "the document (XText " + c.obj.Text(VELQUOR_XML_PROP_XTEXT) + ")";
      // The two children are a:item and last; the CDATA section and the white space between the
      // elements are not counted.
      if (c.obj.Set(VELQUOR_XML_PROP_XPATH, "/root") != 0 || c.obj.Int(VELQUOR_XML_PROP_XCHILDCOUNT) != 2) {
        return std::string("the document (the children of root)");
      }
      return std::string();
    },
    [](Case& c) { return c.obj.Do(VELQUOR_XML_METHOD_PARSE); },
    false,
    0,
    {},
    20,
    [](Case& c) { return c.obj.Text(VELQUOR_XML_PROP_INPUTDATA).empty() ? std::string() : std::string("InputData"); },
};
TEST(HandlerCalls, XML) { RunMatrix(kXml); }

// MIME: a multipart message decoded from Message.
const char kMimeMessage[] =
    "MIME-Version: 1.0\r\nSubject: parts\r\nContent-Type: multipart/mixed; boundary=\"b1\"\r\n\r\n"
    "--b1\r\nContent-Type: text/plain\r\n\r\nthe first part\r\n"
    "--b1\r\nContent-Type: application/octet-stream\r\nContent-Transfer-Encoding: base64\r\n"
    "Content-Disposition: attachment; filename=\"a.bin\"\r\n\r\naGVsbG8gd29ybGQ=\r\n--b1--\r\n";

const Scenario kMime = {
    "MIME",
    [](Case& c) {
      c.obj.SetBytes(VELQUOR_MIME_PROP_MESSAGE, kMimeMessage);
      return std::string();
    },
    [](Case& c) { return c.obj.Do(VELQUOR_MIME_METHOD_DECODEFROMSTRING); },
    [](Case& c) {
      // The multipart container itself is not counted, so two parts are expected.
      if (c.obj.Int(VELQUOR_MIME_PROP_PARTCOUNT) != 2) return std::to_string(c.obj.Int(VELQUOR_MIME_PROP_PARTCOUNT)) + " parts";
      // The index starts at zero, so 1 is the second part. Its body aGVsbG8gd29ybGQ= is Base64 for
      // "hello world", which shows that the transfer encoding was undone.
      if (c.obj.Text(VELQUOR_MIME_PROP_PARTDECODEDSTRING, 1) != "hello world") return std::string("the second part");
      return std::string();
    },
    [](Case& c) { return c.obj.Do(VELQUOR_MIME_METHOD_DECODEFROMSTRING); },
};
TEST(HandlerCalls, MIME) { RunMatrix(kMime); }

// NetCode: Base64 of 64 KiB, with a Progress event per percent.
const std::string& NetCodeInput() {
  // Built once, on the first call, and kept for the whole run, so the reference stays valid and
  // setup and check work on the same bytes.
  static const std::string input = [] {
    std::string bytes;
    // 7 is odd, so the low byte runs through all 256 values before it repeats: 0, 7, 14, up to
    // 252, then 3 at i = 37. The input therefore holds NUL and high bytes too.
    for (int i = 0; i < 65536; ++i) bytes += static_cast<char>((i * 7) & 0xFF);
    return bytes;
  }();
  return input;
}

const Scenario kNetCode = {
    "NetCode",
    [](Case& c) {
      c.obj.SetInt(VELQUOR_NETCODE_PROP_FORMAT, VELQUOR_NETCODE_FORMAT_BASE64);
      c.obj.SetBytes(VELQUOR_NETCODE_PROP_DECODEDDATA, NetCodeInput());
      return std::string();
    },
    [](Case& c) { return c.obj.Do(VELQUOR_NETCODE_METHOD_ENCODE); },
    [](Case& c) {
      std::string encoded = c.obj.Text(VELQUOR_NETCODE_PROP_ENCODEDDATA);
      std::string plain;
      // Line breaks are dropped first, so the comparison does not depend on where the encoder
      // wraps. 65536 bytes give 87384 characters, ending in "==" because one byte is left over
      // after the groups of three.
      for (char ch : encoded) {
        if (ch != '\r' && ch != '\n') plain += ch;
      }
      return plain == Base64(NetCodeInput()) ? std::string() : std::string("the encoded data");
    },
    [](Case& c) { return c.obj.Do(VELQUOR_NETCODE_METHOD_ENCODE); },
};
TEST(HandlerCalls, NetCode) { RunMatrix(kNetCode); }

// CertMgr: the certificates of a PEM file listed.
std::string Pem(const std::string& der) {
  std::string out = "-----BEGIN CERTIFICATE-----\n";
  const std::string b64 = Base64(der);
  // Cuts the Base64 into lines of 64 characters; substr shortens the last one by itself. 100
  // characters become lines of 64 and 36.
  for (std::size_t at = 0; at < b64.size(); at += 64) out += b64.substr(at, 64) + "\n";
  return out + "-----END CERTIFICATE-----\n";
}

const Scenario kCertMgr = {
    "CertMgr",
    [](Case& c) {
      // An empty string from TestData is taken as a missing file, and the text returned here
      // reports that instead of letting the listing fail later.
      const std::string ca = TestData("pki/certs/ca.der"), leaf = TestData("pki/certs/leaf.der");
      if (ca.empty() || leaf.empty()) return std::string("the test certificates are missing");
      // Three PEM blocks, one after the other in a single file, make up the store; the check
      // relies on that number.
      const std::string path = c.File("store.pem", Pem(ca) + Pem(leaf) + Pem(TestData("pki/certs/p256.der")));
      c.obj.SetInt(VELQUOR_CERTMGR_PROP_CERTSTORETYPE, 6);
      c.obj.SetBytes(VELQUOR_CERTMGR_PROP_CERTSTORE, path);
      c.obj.Config("LogLevel=3");
      return std::string();
    },
    [](Case& c) {
      std::string listing;
      const int rc = c.obj.Do(VELQUOR_CERTMGR_METHOD_LISTSTORECERTIFICATES, {}, &listing);
      // Kept in the notes because the check runs as a separate function and has no other way to
      // see this call's output.
      c.notes["listing"] = listing;
      return rc;
    },
    [](Case& c) {
      std::size_t n = 0;
      // Counts the places where "CN=" occurs. The search resumes one character past the last hit,
      // so no hit is counted twice.
      for (std::size_t at = c.notes["listing"].find("CN="); at != std::string::npos; at = c.notes["listing"].find("CN=", at + 1)) ++n;
      // Three is a lower bound, one for each certificate, so a listing that shows more than one
      // CN= for a certificate passes too.
      return n >= 3 ? std::string() : "the listing (\"" + c.notes["listing"] + "\")";
    },
    [](Case& c) { return c.obj.Do(VELQUOR_CERTMGR_METHOD_LISTSTORECERTIFICATES); },
};
TEST(HandlerCalls, CertMgr) { RunMatrix(kCertMgr); }

}  // namespace
}  // namespace velquor::handler_calls
