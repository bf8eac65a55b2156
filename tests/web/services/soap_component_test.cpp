// The SOAP component through its exported functions: its own members on a
// fresh handle, the request envelope byte for byte under each option, the
// evaluation of response texts (method responses, faults, broken XML) with
// the lookups and XML views over the response document, and calls to the
// spyne SOAP 1.1 service of peers/soap_spyne_peer.py, which the test starts
// on loopback and which logs every request as it came.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "foundation/frame/declared_components.h"
#include "net/client/scripted_peer.h"
#include "web/component_host.h"
#include "web/logged_requests.h"
#include "velquor/web/soap.h"

namespace velquor {
namespace {


// Drives one SOAP component handle through its exported functions. The calls that set, read and
// run things (SetText, Text, Int, Do, Config, Result) come from ComponentHost; this type adds the
// event sink and shortcuts for describing a call, building an envelope and evaluating a response.
// State stays in the handle from call to call, so the table-driven tests declare a new Host for
// each case.
struct Host : peer_test::ComponentHost {
  // In order of arrival. Nothing empties it, so entries of several requests on one Host follow
  // each other.
  std::vector<std::string> transfers;  // "Start 1", "Transfer 1", "End 1"

  // The context is the Host that the constructor passed in, which is how a static function reaches
  // the object. Integer arguments sit in the pointer slots themselves, so num converts argv[i] and
  // does not dereference it: a slot holding 1 becomes "1". Events other than the three transfer
  // ones return 0 and leave no trace.
  static int Sink(void* context, int id, int, void** argv, int*) {
    Host& h = *static_cast<Host*>(context);
    auto num = [&](int i) { return std::to_string(reinterpret_cast<intptr_t>(argv[i])); };
    switch (id) {
      case VELQUOR_SOAP_EVENT_STARTTRANSFER: h.transfers.push_back("Start " + num(0)); return 0;
      case VELQUOR_SOAP_EVENT_TRANSFER: h.transfers.push_back("Transfer " + num(0)); return 0;
      case VELQUOR_SOAP_EVENT_ENDTRANSFER: h.transfers.push_back("End " + num(0)); return 0;
      default: return 0;
    }
  }
  // The base receives the address of this object before transfers is constructed, so no transfer
  // event may arrive while the component is being created. The sink casts that address back later,
  // so a Host has to stay where it was made.
  Host() : ComponentHost(VELQUOR_COMPONENT_FUNCTIONS(SOAP, VELQUOR_SOAP_METHOD_CONFIG), &Host::Sink, this) {}

  // Method Add of urn:calc with a = 1 and b = 2.
  void DescribeAdd() {
    // Setting these two also makes ActionURI "urn:calc#Add", so a test that wants another action
    // sets it after this call.
    SetText(VELQUOR_SOAP_PROP_METHODURI, "urn:calc");
    SetText(VELQUOR_SOAP_PROP_METHOD, "Add");
    Do(VELQUOR_SOAP_METHOD_ADDPARAM, {"a", "1"});
    Do(VELQUOR_SOAP_METHOD_ADDPARAM, {"b", "2"});
  }
  // A failure comes back as text such as "error 171", so a comparison with an expected envelope
  // shows the code in its message.
  std::string Build() {
    const int rc = Do(VELQUOR_SOAP_METHOD_BUILDPACKET);
    return rc == 0 ? Text(VELQUOR_SOAP_PROP_SOAPPACKET) : "error " + std::to_string(rc);
  }
  // SOAPPacket is the input here and the output of BuildPacket, so evaluating a text replaces an
  // envelope built before. The return value is the component's code, for example 173 for a fault.
  int Eval(const std::string& packet) {
    SetText(VELQUOR_SOAP_PROP_SOAPPACKET, packet);
    return Do(VELQUOR_SOAP_METHOD_EVALPACKET);
  }
};

// The expected envelope of the Add call is the declaration, the start tag and the body joined with
// nothing between them. kAddBody also closes the Envelope element that kEnvelopeStart opens, so a
// case that puts something between them still ends correctly.
constexpr char kDeclaration[] = "<?xml version=\"1.0\" encoding=\"utf-8\"?>";
constexpr char kEnvelopeStart[] =
    "<SOAP-ENV:Envelope xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\" "
    "SOAP-ENV:encodingStyle=\"http://schemas.xmlsoap.org/soap/encoding/\">";
constexpr char kAddBody[] =
    "<SOAP-ENV:Body><m:Add xmlns:m=\"urn:calc\"><a>1</a><b>2</b></m:Add></SOAP-ENV:Body></SOAP-ENV:Envelope>";

// ---- The component's own members on a fresh handle ---------------------------------------

TEST(SoapComponent, NumbersOfTheTables) {
  const ComponentDescription& d = DescribeComponent_SOAP();
  // The counts pin the exported tables: a row added or removed fails here before any test of
  // behaviour does. The defaults test relies on this number too, using 161 as an id past the last
  // property.
  EXPECT_EQ(d.properties.size(), 160u);
  // Fifteen methods: the rows and Config, which the frame answers.
  EXPECT_EQ(d.methods.size() + 1, 15u);
  EXPECT_EQ(d.configMethod, VELQUOR_SOAP_METHOD_CONFIG);
  EXPECT_EQ(d.events.size(), 14u);
  const std::set<std::string> kOwnReadOnly = {"FaultActor", "FaultCode", "FaultString", "ReturnValue", "XText"};
  const std::set<std::string> kOwnIndexed = {"NamespacePrefix", "NamespaceURI", "ParamAttrs", "ParamName",
                                             "ParamValue"};
  // Rows are picked by name, so this check holds wherever a row sits in the table. The order is
  // checked separately below.
  for (const PropertyDescription& p : d.properties) {
    if (kOwnReadOnly.count(p.name) == 1) {
      EXPECT_FALSE(p.writable) << p.name;
    }
    if (kOwnIndexed.count(p.name) == 1) {
      EXPECT_TRUE(p.indexed && p.writable) << p.name;
    }
  }
  // Property ids start at 1 and rows at 0, so a property sits at its id minus one. A row inserted
  // in the wrong place would shift the names found here.
  EXPECT_STREQ(d.properties[VELQUOR_SOAP_PROP_VALUEFORMAT - 1].name, "ValueFormat");
  EXPECT_STREQ(d.properties[VELQUOR_SOAP_PROP_ATTRCOUNT - 1].name, "AttrCount");
}

TEST(SoapComponent, CreationDefaultsAndIndexRules) {
  Host h;
  // The action is MethodURI, "#" and Method; with both of them empty only the "#" is left.
  EXPECT_EQ(h.Text(VELQUOR_SOAP_PROP_ACTIONURI), "#");
  EXPECT_EQ(h.Text(VELQUOR_SOAP_PROP_CONTENTTYPE), "");
  EXPECT_EQ(h.Text(VELQUOR_SOAP_PROP_SOAPENCODING), "http://schemas.xmlsoap.org/soap/encoding/");
  EXPECT_EQ(h.Int(VELQUOR_SOAP_PROP_VALUEFORMAT), 1);
  EXPECT_EQ(h.Int(VELQUOR_SOAP_PROP_TIMEOUT), 60);
  EXPECT_EQ(h.Int(VELQUOR_SOAP_PROP_NAMESPACECOUNT), 1);
  EXPECT_EQ(h.Text(VELQUOR_SOAP_PROP_NAMESPACEPREFIX, 0), "SOAP-ENV");
  EXPECT_EQ(h.Text(VELQUOR_SOAP_PROP_NAMESPACEURI, 0), "http://schemas.xmlsoap.org/soap/envelope/");
  // A getter returns only the value, so a failed read gives "" and the reason has to be taken from
  // Code() and LastError() straight after it. Index 1 fails because the count is 1 and indexes
  // start at 0.
  EXPECT_EQ(h.Text(VELQUOR_SOAP_PROP_NAMESPACEPREFIX, 1), "");
  EXPECT_EQ(h.Code(), 432);
  EXPECT_EQ(h.LastError(), "Invalid namespace index (out of range).");
  // CheckIndex answers with its own code: 280 for an index that the getter reports as 432, and 0
  // for one that exists.
  EXPECT_EQ(h.CheckIndex(VELQUOR_SOAP_PROP_NAMESPACEPREFIX, 1), 280);
  EXPECT_EQ(h.CheckIndex(VELQUOR_SOAP_PROP_NAMESPACEPREFIX, 0), 0);
  EXPECT_EQ(h.Text(VELQUOR_SOAP_PROP_PARAMVALUE, 0), "");
  EXPECT_EQ(h.Code(), 432);
  EXPECT_EQ(h.LastError(), "Invalid param index (out of range).");
  // Without any parameter ReturnValue is empty and no error, unlike ParamValue at index 0 above.
  EXPECT_EQ(h.Text(VELQUOR_SOAP_PROP_RETURNVALUE), "");
  EXPECT_EQ(h.Code(), 0);
  // No response evaluated yet: the fault fields are empty without an error.
  EXPECT_EQ(h.Text(VELQUOR_SOAP_PROP_FAULTCODE), "");
  EXPECT_EQ(h.Code(), 0);
  // Read-only members refuse a Set and stay.
  EXPECT_EQ(h.SetText(VELQUOR_SOAP_PROP_RETURNVALUE, "x"), -1);
  EXPECT_EQ(h.SetText(VELQUOR_SOAP_PROP_FAULTCODE, "x"), -1);
  // An id past the end of the table gets the same -1 as a read-only property.
  EXPECT_EQ(h.SetText(161, "x"), -1);

  // ParamCount: an index past the count fails until the count grows.
  h.Do(VELQUOR_SOAP_METHOD_ADDPARAM, {"a", "1"});
  h.Do(VELQUOR_SOAP_METHOD_ADDPARAM, {"b", "2"});
  EXPECT_EQ(h.SetText(VELQUOR_SOAP_PROP_PARAMNAME, "f", 5), 432);
  // A negative count is accepted with 0 and changes nothing: the two parameters are still there.
  EXPECT_EQ(h.SetInt(VELQUOR_SOAP_PROP_PARAMCOUNT, -1), 0);
  EXPECT_EQ(h.Int(VELQUOR_SOAP_PROP_PARAMCOUNT), 2);
  // Growing the count from 2 to 3 adds an entry with an empty name and value at index 2, which
  // reads without an error.
  EXPECT_EQ(h.SetInt(VELQUOR_SOAP_PROP_PARAMCOUNT, 3), 0);
  EXPECT_EQ(h.Text(VELQUOR_SOAP_PROP_PARAMNAME, 2), "");
  EXPECT_EQ(h.Text(VELQUOR_SOAP_PROP_PARAMVALUE, 2), "");
  EXPECT_EQ(h.Code(), 0);
  EXPECT_EQ(h.SetInt(VELQUOR_SOAP_PROP_PARAMCOUNT, 6), 0);
  EXPECT_EQ(h.SetText(VELQUOR_SOAP_PROP_PARAMNAME, "f", 5), 0);
  EXPECT_EQ(h.SetText(VELQUOR_SOAP_PROP_PARAMVALUE, "six", 5), 0);
  EXPECT_EQ(h.Text(VELQUOR_SOAP_PROP_PARAMVALUE, 5), "six");
  // ReturnValue is the value of the first parameter, whoever set it. Here that is the request's
  // own a = 1; after an evaluated response it is the response's first value.
  EXPECT_EQ(h.Text(VELQUOR_SOAP_PROP_RETURNVALUE), "1");
  EXPECT_EQ(h.SetInt(VELQUOR_SOAP_PROP_PARAMCOUNT, 0), 0);
  EXPECT_EQ(h.Int(VELQUOR_SOAP_PROP_PARAMCOUNT), 0);

  // ValueFormat keeps one byte and no check.
  EXPECT_EQ(h.SetInt(VELQUOR_SOAP_PROP_VALUEFORMAT, 7), 0);
  EXPECT_EQ(h.Int(VELQUOR_SOAP_PROP_VALUEFORMAT), 7);
  // 258 is 0x102, so the one byte that is kept holds 2.
  EXPECT_EQ(h.SetInt(VELQUOR_SOAP_PROP_VALUEFORMAT, 258), 0);
  EXPECT_EQ(h.Int(VELQUOR_SOAP_PROP_VALUEFORMAT), 2);
}

TEST(SoapComponent, SettingsAndTheirDefaults) {
  Host h;
  const struct {
    const char* query;
    const char* answer;
  } kDefaults[] = {
      {"MethodNamespacePrefix", "m"}, {"EncodingStyleNamespacePrefix", "encodingStyle"}, {"MethodAttributes", ""},
      {"RequestPacket", ""},          {"ParseResponse", "True"},                          {"CacheContent", "True"},
      {"IgnoreBadAttributePrefixes", "True"}, {"IgnoreBadElementPrefixes", "True"},       {"PreserveWhitespace", "True"},
      {"XSubTree", ""},               {"XContents", ""},
  };
  // A query without "=" reads a setting. One with "=" writes it and answers "", which is why the
  // writes below are compared with an empty text.
  for (const auto& d : kDefaults) EXPECT_EQ(h.Config(d.query), d.answer) << d.query;
  // Setting names and the yes/no words ignore case, and the stored value reads back as True or
  // False whatever word was written.
  EXPECT_EQ(h.Config("parseresponse=no"), "");
  EXPECT_EQ(h.Config("ParseResponse"), "False");
  EXPECT_EQ(h.Config("ParseResponse=YES"), "");
  EXPECT_EQ(h.Config("ParseResponse"), "True");
  // RequestPacket is read only: a value is not stored.
  EXPECT_EQ(h.Config("RequestPacket=<x/>"), "");
  EXPECT_EQ(h.Config("RequestPacket"), "");
  // False for either lenience clears both.
  EXPECT_EQ(h.Config("IgnoreBadElementPrefixes=False"), "");
  EXPECT_EQ(h.Config("IgnoreBadAttributePrefixes"), "False");
  // True sets only the lenience it names. The element setting that the False above cleared along
  // with this one therefore stays False.
  EXPECT_EQ(h.Config("IgnoreBadAttributePrefixes=True"), "");
  EXPECT_EQ(h.Config("IgnoreBadAttributePrefixes"), "True");
  EXPECT_EQ(h.Config("IgnoreBadElementPrefixes"), "False");
}

TEST(SoapComponent, ActionFollowsMethodAndMethodUri) {
  Host h;
  h.SetText(VELQUOR_SOAP_PROP_METHODURI, "urn:calc");
  EXPECT_EQ(h.Text(VELQUOR_SOAP_PROP_ACTIONURI), "urn:calc#");
  h.SetText(VELQUOR_SOAP_PROP_METHOD, "Add");
  EXPECT_EQ(h.Text(VELQUOR_SOAP_PROP_ACTIONURI), "urn:calc#Add");
  // An action set by hand, even an empty one, lasts only until the next Set of Method, which
  // builds it anew from both parts. A custom ActionURI therefore has to be set after Method.
  h.SetText(VELQUOR_SOAP_PROP_ACTIONURI, "");
  EXPECT_EQ(h.Text(VELQUOR_SOAP_PROP_ACTIONURI), "");
  h.SetText(VELQUOR_SOAP_PROP_METHOD, "Sub");
  EXPECT_EQ(h.Text(VELQUOR_SOAP_PROP_ACTIONURI), "urn:calc#Sub");
}

// ---- The envelope --------------------------------------------------------------------------

TEST(SoapComponent, EnvelopeByteForByte) {
  // The same two attributes as in kEnvelopeStart, held apart so that a case can leave one out or
  // change it. kStyle carries its own leading space.
  const std::string kSoapNs = "xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\"";
  const std::string kStyle = " SOAP-ENV:encodingStyle=\"http://schemas.xmlsoap.org/soap/encoding/\"";
  // Each setup runs after DescribeAdd and before Build, so a case states only what differs from
  // the plain Add call.
  const struct {
    const char* what;
    std::function<void(Host&)> setup;
    std::string envelope;
  } kCases[] = {
      {"defaults", [](Host&) {}, std::string(kDeclaration) + kEnvelopeStart + kAddBody},
      {"no method prefix: the default namespace",
       [](Host& h) { h.Config("MethodNamespacePrefix="); },
       std::string(kDeclaration) + kEnvelopeStart +
           "<SOAP-ENV:Body><Add xmlns=\"urn:calc\"><a>1</a><b>2</b></Add></SOAP-ENV:Body></SOAP-ENV:Envelope>"},
      {"no encoding style", [](Host& h) { h.SetText(VELQUOR_SOAP_PROP_SOAPENCODING, ""); },
       std::string(kDeclaration) + "<SOAP-ENV:Envelope " + kSoapNs + ">" + kAddBody},
      {"a header block as markup",
       [](Host& h) { h.SetText(VELQUOR_SOAP_PROP_SOAPHEADER, "<h:Token xmlns:h=\"urn:h\">a&amp;b</h:Token>"); },
       std::string(kDeclaration) + kEnvelopeStart +
           "<SOAP-ENV:Header><h:Token xmlns:h=\"urn:h\">a&amp;b</h:Token></SOAP-ENV:Header>" + kAddBody},
      {"a repeated namespace once, the same prefix with another URI twice",
       [](Host& h) {
         // A namespace counts as repeated only if prefix and URI both match: the second xsd with
         // urn:x is dropped, xsd with urn:y is kept. The added ones follow the encodingStyle
         // attribute in the order they were added.
         h.Do(VELQUOR_SOAP_METHOD_ADDNAMESPACE, {"xsd", "urn:x"});
         h.Do(VELQUOR_SOAP_METHOD_ADDNAMESPACE, {"xsd", "urn:x"});
         h.Do(VELQUOR_SOAP_METHOD_ADDNAMESPACE, {"xsd", "urn:y"});
       },
       std::string(kDeclaration) + "<SOAP-ENV:Envelope " + kSoapNs + kStyle +
           " xmlns:xsd=\"urn:x\" xmlns:xsd=\"urn:y\">" + kAddBody},
      {"an empty envelope prefix is SOAP-ENV, its URI stays",
       [](Host& h) {
         // Entry 0 is the envelope's own namespace, present from creation. Its prefix has a
         // fallback when empty, while its URI is written as set, so the two can be changed
         // independently.
         h.SetText(VELQUOR_SOAP_PROP_NAMESPACEPREFIX, "", 0);
         h.SetText(VELQUOR_SOAP_PROP_NAMESPACEURI, "urn:env", 0);
       },
       std::string(kDeclaration) + "<SOAP-ENV:Envelope xmlns:SOAP-ENV=\"urn:env\"" + kStyle + ">" + kAddBody},
      {"another envelope prefix names every envelope element",
       [](Host& h) { h.SetText(VELQUOR_SOAP_PROP_NAMESPACEPREFIX, "s", 0); },
       std::string(kDeclaration) +
           "<s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\" "
           "s:encodingStyle=\"http://schemas.xmlsoap.org/soap/encoding/\"><s:Body><m:Add xmlns:m=\"urn:calc\">"
           "<a>1</a><b>2</b></m:Add></s:Body></s:Envelope>"},
      {"method attributes get one space before them",
       [](Host& h) { h.Config("MethodAttributes=id=\"1\""); },
       std::string(kDeclaration) + kEnvelopeStart +
           "<SOAP-ENV:Body><m:Add xmlns:m=\"urn:calc\" id=\"1\"><a>1</a><b>2</b></m:Add></SOAP-ENV:Body>"
           "</SOAP-ENV:Envelope>"},
      {"method attributes that begin with a space get none",
       [](Host& h) { h.Config("MethodAttributes= id=\"1\""); },
       std::string(kDeclaration) + kEnvelopeStart +
           "<SOAP-ENV:Body><m:Add xmlns:m=\"urn:calc\" id=\"1\"><a>1</a><b>2</b></m:Add></SOAP-ENV:Body>"
           "</SOAP-ENV:Envelope>"},
      {"a parameter without a name writes nothing",
       [](Host& h) {
         // It becomes the third parameter, hence index 2 for its attributes, which are left out
         // along with the value. An empty name is skipped without an error, while a malformed one
         // makes the build fail.
         h.Do(VELQUOR_SOAP_METHOD_ADDPARAM, {"", "lost"});
         h.SetText(VELQUOR_SOAP_PROP_PARAMATTRS, "x=\"1\"", 2);
       },
       std::string(kDeclaration) + kEnvelopeStart + kAddBody},
  };
  for (const auto& c : kCases) {
    Host h;
    h.DescribeAdd();
    c.setup(h);
    EXPECT_EQ(h.Build(), c.envelope) << c.what;
    // RequestPacket holds the built envelope apart from SOAPPacket. That matters after a request,
    // when SOAPPacket has been replaced by the response.
    EXPECT_EQ(h.Config("RequestPacket"), c.envelope) << c.what;
  }
}

// Values and attribute texts by ValueFormat: 0 escapes the values (a CR as
// a reference, which a reader keeps), 1 writes them as markup; both escape
// the values inside the attribute text (TAB, LF and CR too, which a reader
// would make spaces) and keep its name="value" structure; 2 and above write
// everything as it is.
TEST(SoapComponent, ValueFormatsOfValuesAndAttributes) {
  // Each case sends the same value and attribute text. With format 0 the value's CR becomes &#13;
  // while its LF stays raw; in the attribute text TAB, CR and LF all become references. The
  // attribute text mixes double and single quotes to show that each value keeps its own kind. The
  // last row shows that 7 builds like 2, although XText gives "" for it.
  const struct {
    int format;
    const char* parameter;
  } kCases[] = {
      {0, "<p xsi:type=\"a&amp;b&lt;c\" n='1&lt;2&#9;&#13;&#10;'>a&lt;b &amp; \"c\" &gt;&#13;\n</p>"},
      {1, "<p xsi:type=\"a&amp;b&lt;c\" n='1&lt;2&#9;&#13;&#10;'>a<b & \"c\" >\r\n</p>"},
      {2, "<p xsi:type=\"a&b<c\" n='1<2\t\r\n'>a<b & \"c\" >\r\n</p>"},
      {7, "<p xsi:type=\"a&b<c\" n='1<2\t\r\n'>a<b & \"c\" >\r\n</p>"},
  };
  for (const auto& c : kCases) {
    Host h;
    h.SetText(VELQUOR_SOAP_PROP_METHODURI, "urn:calc");
    h.SetText(VELQUOR_SOAP_PROP_METHOD, "Echo");
    h.SetInt(VELQUOR_SOAP_PROP_VALUEFORMAT, c.format);
    h.Do(VELQUOR_SOAP_METHOD_ADDPARAM, {"p", "a<b & \"c\" >\r\n"});
    h.SetText(VELQUOR_SOAP_PROP_PARAMATTRS, "xsi:type=\"a&b<c\" n='1<2\t\r\n'", 0);
    EXPECT_EQ(h.Build(), std::string(kDeclaration) + kEnvelopeStart +
                             "<SOAP-ENV:Body><m:Echo xmlns:m=\"urn:calc\">" + c.parameter +
                             "</m:Echo></SOAP-ENV:Body></SOAP-ENV:Envelope>")
        << c.format;
  }
}

// A parameter's name becomes an element's name: a name that is no XML name
// is refused before any envelope is built; the names XML takes go out as
// they are.
TEST(SoapComponent, ParameterNamesMustBeXmlNames) {
  // The names fail for different reasons: a character no name may hold, a first character such as
  // a digit or hyphen, or a misplaced colon. One colon is allowed with text on both sides, as
  // "ns:p" below shows, so ":a", "a:" and "a:b:c" are refused.
  for (const char* name : {"p2\"x", "a b", "a<b", "a>b", "1a", "-a", "a/b", "a&b", "a:b:c", ":a", "a:", "a=b", "a\nb"}) {
    Host h;
    h.DescribeAdd();
    // A marker text: if it is still there after the failed build, the name was refused before
    // SOAPPacket was written.
    h.SetText(VELQUOR_SOAP_PROP_SOAPPACKET, "kept");
    h.Do(VELQUOR_SOAP_METHOD_ADDPARAM, {name, "1"});
    EXPECT_EQ(h.Do(VELQUOR_SOAP_METHOD_BUILDPACKET), VELQUOR_SOAP_ERR_BAD_VALUE) << name;
    EXPECT_EQ(h.LastError(), "Invalid parameter name: \"" + std::string(name) + "\".");
    EXPECT_EQ(h.Text(VELQUOR_SOAP_PROP_SOAPPACKET), "kept") << name;
    // No URL is set on this Host, so getting the name's error code here also shows that
    // SendRequest checks the names before it needs a server.
    EXPECT_EQ(h.Do(VELQUOR_SOAP_METHOD_SENDREQUEST), VELQUOR_SOAP_ERR_BAD_VALUE) << name;
  }
  // The last name ends in a two-byte UTF-8 letter, so names are not limited to ASCII.
  for (const char* name : {"p", "_p.1-x", "ns:p", "caf\xC3\xA9"}) {
    Host h;
    h.DescribeAdd();
    h.Do(VELQUOR_SOAP_METHOD_ADDPARAM, {name, "1"});
    EXPECT_NE(h.Build().find(std::string("<") + name + ">1</" + name + ">"), std::string::npos) << name;
  }
}

// Character data as written: a value keeps its blanks before and after, and
// around a CDATA section or a reference.
TEST(SoapComponent, ValuesKeepTheirBlanks) {
  // The left column is the markup inside the element, the right one the value read from it. XML
  // turns CR LF and a lone CR into LF before parsing, but leaves references alone, so
  // "a&#13;\r\nb" gives a CR from the reference followed by one LF.
  const struct {
    const char* element;
    const char* value;
  } kCases[] = {
      {"ab ab ", "ab ab "}, {"  lead", "  lead"}, {" a <![CDATA[b]]> c ", " a b c "}, {"x &amp; <![CDATA[y]]>", "x & y"},
      {"\t", "\t"}, {"", ""}, {"  <![CDATA[x]]>", "  x"},
      // Line ends read as LF, a reference to CR as CR.
      {"a\r\nb\rc", "a\nb\nc"}, {"a&#13;\r\nb", "a\r\nb"},
  };
  for (const auto& c : kCases) {
    Host h;
    h.DescribeAdd();
    // The line breaks and blanks around R lie between elements. They must not become a parameter
    // of their own, or ReturnValue would read them in place of R.
    const std::string packet =
        "<s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\"><s:Body><AddResponse>\n  <R>" +
        std::string(c.element) + "</R>\n</AddResponse></s:Body></s:Envelope>";
    ASSERT_EQ(h.Eval(packet), 0) << c.element << " " << h.LastError();
    EXPECT_EQ(h.Text(VELQUOR_SOAP_PROP_RETURNVALUE), c.value) << c.element;
  }
}

// A response that is no UTF-8 where it must be (no byte-order mark or
// declaration naming another charset) is refused whole, as REST refuses it;
// UTF-8 and a declared ISO-8859-1 document are read.
TEST(SoapComponent, ResponsesThatAreNoUtf8AreRefused) {
  // In the first value the literal is split before "b" because a hex escape takes every hex digit
  // that follows, so "\x28b" would be read as one escape. In the last row the single byte 0xE9 is
  // no valid UTF-8; it passes because the declaration names ISO-8859-1, where it is a whole
  // character.
  const struct {
    const char* declaration;
    const char* value;
    int code;
  } kCases[] = {
      {"<?xml version=\"1.0\" encoding=\"UTF-8\"?>", "a\xff\xfe\xc3\x28" "b", 434},
      {"", "\xed\xa0\x80", 434},          // an encoded surrogate
      {"", "\xc0\xaf", 434},               // an overlong '/'
      {"", "\xe2\x82", 434},               // a character cut short
      {"<?xml version='1.0' encoding='utf-8'?>", "\x80", 434},
      {"", "caf\xc3\xa9 \xf0\x9f\x98\x80", 0},
      {"<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>", "caf\xe9", 0},
  };
  for (const auto& c : kCases) {
    Host h;
    h.DescribeAdd();
    const std::string packet = std::string(c.declaration) +
                               "<s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\"><s:Body><R><v>" +
                               c.value + "</v></R></s:Body></s:Envelope>";
    EXPECT_EQ(h.Eval(packet), c.code) << c.value;
    if (c.code != 0) {
      EXPECT_EQ(h.LastError(), "The document is not valid UTF-8.");
    }
  }
}

TEST(SoapComponent, BuildNeedsMethodAndMethodUri) {
  Host h;
  h.SetText(VELQUOR_SOAP_PROP_SOAPPACKET, "kept");
  // The method name is checked before the method URI: with both missing the code is 171, and 172
  // appears only once Method is set.
  EXPECT_EQ(h.Do(VELQUOR_SOAP_METHOD_BUILDPACKET), 171);
  EXPECT_EQ(h.LastError(), "No method name. Please specify a valid Method.");
  EXPECT_EQ(h.Do(VELQUOR_SOAP_METHOD_SENDREQUEST), 171);
  h.SetText(VELQUOR_SOAP_PROP_METHOD, "Add");
  EXPECT_EQ(h.Do(VELQUOR_SOAP_METHOD_BUILDPACKET), 172);
  EXPECT_EQ(h.LastError(), "No method URI. Please specify a valid MethodURI.");
  EXPECT_EQ(h.Text(VELQUOR_SOAP_PROP_SOAPPACKET), "kept");
  EXPECT_EQ(h.Text(VELQUOR_SOAP_PROP_CONTENTTYPE), "");
  // The first envelope fills an empty ContentType; one the host set stays.
  h.SetText(VELQUOR_SOAP_PROP_METHODURI, "urn:calc");
  // The failed builds above left ContentType empty. This one fills it, and from then on it is no
  // longer empty, so later builds leave it alone.
  ASSERT_EQ(h.Do(VELQUOR_SOAP_METHOD_BUILDPACKET), 0);
  EXPECT_EQ(h.Text(VELQUOR_SOAP_PROP_CONTENTTYPE), "text/xml; charset=UTF-8");
  h.SetText(VELQUOR_SOAP_PROP_CONTENTTYPE, "application/xml");
  ASSERT_EQ(h.Do(VELQUOR_SOAP_METHOD_BUILDPACKET), 0);
  EXPECT_EQ(h.Text(VELQUOR_SOAP_PROP_CONTENTTYPE), "application/xml");
}

// ---- Evaluation of response texts ------------------------------------------------------------

constexpr char kTypedResponse[] =
    "<?xml version=\"1.0\"?><s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\" "
    "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\"><s:Body><ns:AddResponse xmlns:ns=\"urn:calc\">"
    "<ns:Result xsi:type=\"xsd:int\">3</ns:Result><result>r&amp;s</result><e/></ns:AddResponse></s:Body></s:Envelope>";
// It has no faultactor, so the tests can tell an absent fault field from a present one.
constexpr char kFaultResponse[] =
    "<SOAP-ENV:Envelope xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\"><SOAP-ENV:Body>"
    "<SOAP-ENV:Fault><faultcode>SOAP-ENV:Client</faultcode><faultstring>bad a</faultstring></SOAP-ENV:Fault>"
    "</SOAP-ENV:Body></SOAP-ENV:Envelope>";

TEST(SoapComponent, EvaluatesResponseTexts) {
  // Envelope and Body are matched without regard to their prefix: s, SOAP-ENV, e or none. The
  // parameters are replaced only by a method response that parses: kTypedResponse gives 3, and
  // AddResponse without children gives 0. An empty Body, a fault or a parser error leaves the
  // request's two.
  const struct {
    const char* what;
    const char* packet;
    int code;
    int params;  // afterwards; the two request parameters when kept
  } kCases[] = {
      {"a method response", kTypedResponse, 0, 3},
      {"a fault keeps the parameters", kFaultResponse, 173, 2},
      {"an empty Body keeps them",
       "<e:Envelope xmlns:e=\"http://schemas.xmlsoap.org/soap/envelope/\"><e:Body/></e:Envelope>", 0, 2},
      {"a method response without children",
       "<Envelope><Body><AddResponse/></Body></Envelope>", 0, 0},
      {"no markup at all", "3", 210, 2},
      {"another root element", "<Answer><Body><R>1</R></Body></Answer>", 209, 2},
      {"unbalanced elements", "<Envelope><Body><R>1</Body></Envelope>", 201, 2},
      {"a document cut short", "<Envelope><Body><R>1</R>", 206, 2},
  };
  for (const auto& c : kCases) {
    Host h;
    h.DescribeAdd();
    EXPECT_EQ(h.Eval(c.packet), c.code) << c.what;
    if (c.code == 173) {
      EXPECT_EQ(h.LastError(), "SOAP Fault. See the FaultCode or FaultString property for details.");
    } else if (c.code == 0) {
      EXPECT_EQ(h.LastError(), "") << c.what;
    } else {
      EXPECT_NE(h.LastError(), "") << c.what;
    }
    EXPECT_EQ(h.Int(VELQUOR_SOAP_PROP_PARAMCOUNT), c.params) << c.what;
    // The count alone could also match two new parameters, so the first value is checked to still
    // be the request's a = 1.
    if (c.params == 2) {
      EXPECT_EQ(h.Text(VELQUOR_SOAP_PROP_RETURNVALUE), "1") << c.what;
    }
  }
}

TEST(SoapComponent, ParametersFaultsAndLookupsOfAResponse) {
  Host h;
  ASSERT_EQ(h.Eval(kTypedResponse), 0) << h.LastError();
  EXPECT_EQ(h.Code(), 0);
  EXPECT_EQ(h.Text(VELQUOR_SOAP_PROP_PARAMNAME, 0), "ns:Result");
  EXPECT_EQ(h.Text(VELQUOR_SOAP_PROP_PARAMVALUE, 0), "3");
  EXPECT_EQ(h.Text(VELQUOR_SOAP_PROP_RETURNVALUE), "3");
  // ParamName keeps the prefix, as in "ns:Result", but the attribute text drops it: xsi:type reads
  // as type.
  EXPECT_EQ(h.Text(VELQUOR_SOAP_PROP_PARAMATTRS, 0), "type=\"xsd:int\"");
  EXPECT_EQ(h.Text(VELQUOR_SOAP_PROP_PARAMVALUE, 1), "r&s");
  EXPECT_EQ(h.Text(VELQUOR_SOAP_PROP_PARAMATTRS, 1), "");
  // Names compare whole, prefix included, ASCII case ignored.
  EXPECT_EQ(h.Result(VELQUOR_SOAP_METHOD_VALUE, {"RESULT"}), "r&s");
  EXPECT_EQ(h.Result(VELQUOR_SOAP_METHOD_VALUE, {"ns:result"}), "3");
  EXPECT_EQ(h.Result(VELQUOR_SOAP_METHOD_VALUE, {"Missing"}), "error 174");
  EXPECT_EQ(h.LastError(), "Parameter does not exist.");
  // No fault: each fault field fails with the parser's "No such child.".
  EXPECT_EQ(h.Text(VELQUOR_SOAP_PROP_FAULTCODE), "");
  // Before any evaluation the same read gave code 0; once there is a response document, an absent
  // field is an error.
  EXPECT_EQ(h.Code(), 208);
  EXPECT_NE(h.LastError(), "");

  // The fault replaces the response document, so the fault fields now have something to read, but
  // it leaves the parameter list alone.
  ASSERT_EQ(h.Eval(kFaultResponse), 173);
  EXPECT_EQ(h.Text(VELQUOR_SOAP_PROP_FAULTCODE), "SOAP-ENV:Client");
  EXPECT_EQ(h.Code(), 0);
  EXPECT_EQ(h.Text(VELQUOR_SOAP_PROP_FAULTSTRING), "bad a");
  EXPECT_EQ(h.Text(VELQUOR_SOAP_PROP_FAULTACTOR), "");
  EXPECT_EQ(h.Code(), 208);
  // The parameters of the response before stay.
  EXPECT_EQ(h.Text(VELQUOR_SOAP_PROP_RETURNVALUE), "3");
}

TEST(SoapComponent, XmlViewsOfTheResponseDocument) {
  Host h;
  ASSERT_EQ(h.Eval(kTypedResponse), 0);
  // Path steps are written without prefixes and still find prefixed elements. Their case counts:
  // Result here selects ns:Result, while result in the table below selects the sibling with that
  // name.
  ASSERT_EQ(h.SetText(VELQUOR_SOAP_PROP_XPATH, "/Envelope/Body/AddResponse/Result"), 0) << h.LastError();
  EXPECT_EQ(h.Text(VELQUOR_SOAP_PROP_XPATH), "/Envelope/Body/AddResponse/Result");
  EXPECT_EQ(h.Text(VELQUOR_SOAP_PROP_XELEMENT), "ns:Result");
  EXPECT_EQ(h.Int(VELQUOR_SOAP_PROP_ATTRCOUNT), 1);
  // The attribute's name and prefix are read separately, and Attr looks it up by the name alone,
  // ignoring case. These views all refer to the element that XPath selected last.
  EXPECT_EQ(h.Text(VELQUOR_SOAP_PROP_ATTRNAME, 0), "type");
  EXPECT_EQ(h.Text(VELQUOR_SOAP_PROP_ATTRPREFIX, 0), "xsi");
  EXPECT_EQ(h.Result(VELQUOR_SOAP_METHOD_ATTR, {"TYPE"}), "xsd:int");
  EXPECT_EQ(h.Result(VELQUOR_SOAP_METHOD_ATTR, {"size"}), "error 107");
  EXPECT_EQ(h.LastError(), "Attribute does not exist.");
  EXPECT_EQ(h.Text(VELQUOR_SOAP_PROP_ATTRNAME, 1), "");
  EXPECT_EQ(h.Code(), 432);
  EXPECT_EQ(h.CheckIndex(VELQUOR_SOAP_PROP_ATTRNAME, 1), 280);

  // XText by ValueFormat, on an element with text and on an empty one.
  const struct {
    const char* path;
    int format;
    const char* xtext;
  } kTexts[] = {
      {"/Envelope/Body/AddResponse/result", 0, "r&amp;s"}, {"/Envelope/Body/AddResponse/result", 1, "r&s"},
      {"/Envelope/Body/AddResponse/result", 2, "<result>r&s</result>"}, {"/Envelope/Body/AddResponse/e", 2, "<e/>"},
      {"/Envelope/Body/AddResponse/result", 7, ""},
  };
  for (const auto& t : kTexts) {
    h.SetText(VELQUOR_SOAP_PROP_XPATH, t.path);
    h.SetInt(VELQUOR_SOAP_PROP_VALUEFORMAT, t.format);
    EXPECT_EQ(h.Text(VELQUOR_SOAP_PROP_XTEXT), t.xtext) << t.path << " " << t.format;
  }

  ASSERT_EQ(h.SetText(VELQUOR_SOAP_PROP_XPATH, "/Envelope/Body/AddResponse"), 0);
  EXPECT_EQ(h.Int(VELQUOR_SOAP_PROP_XCHILDCOUNT), 3);
  EXPECT_EQ(h.Text(VELQUOR_SOAP_PROP_XCHILDNAME, 2), "e");
  // XContents is taken from the source text, so the reference stays "&amp;" where XText with
  // format 1 or 2 gives "&". XSubTree is the same text with the selected element's own tags around
  // it.
  EXPECT_EQ(h.Config("XContents"),
            "<ns:Result xsi:type=\"xsd:int\">3</ns:Result><result>r&amp;s</result><e/>");
  EXPECT_EQ(h.Config("XSubTree"), std::string("<ns:AddResponse xmlns:ns=\"urn:calc\">") + h.Config("XContents") +
                                      "</ns:AddResponse>");
  EXPECT_EQ(h.SetText(VELQUOR_SOAP_PROP_XPATH, "/Envelope/Nothing"), 208);
  void* found = nullptr;
  // Both an existing and a missing path return 0; the answer is the 1 or 0 placed in found, an
  // integer in a pointer slot. XPath itself reports a missing path as 208 instead.
  EXPECT_EQ(h.Do(VELQUOR_SOAP_METHOD_HASXPATH, {"/Envelope/Body/AddResponse/e"}, &found), 0);
  EXPECT_EQ(reinterpret_cast<intptr_t>(found), 1);
  EXPECT_EQ(h.Do(VELQUOR_SOAP_METHOD_HASXPATH, {"/Envelope/Header"}, &found), 0);
  EXPECT_EQ(reinterpret_cast<intptr_t>(found), 0);

  // Without the kept source text the two settings read "".
  Host plain;
  // It is set before Eval, as the evaluation is what would keep the text. The first Host, with the
  // default True, gave both settings their markup for this same response.
  plain.Config("CacheContent=False");
  ASSERT_EQ(plain.Eval(kTypedResponse), 0);
  plain.SetText(VELQUOR_SOAP_PROP_XPATH, "/Envelope/Body/AddResponse");
  EXPECT_EQ(plain.Config("XSubTree"), "");
  EXPECT_EQ(plain.Config("XContents"), "");
}

// ---- Calls to the spyne service ----------------------------------------------------------------

using Request = peer_test::LoggedRequest;

// Gives each test its own running service and its own component pointed at it. Tests describe a
// call, send it, then compare what the component reports with what the service logged.
class SoapSpyne : public ::testing::Test {
 protected:
  void SetUp() override {
    // Start returns an empty text on success and otherwise the reason. Skipping in SetUp keeps the
    // test body from running, so a machine without the service's Python package reports skips and
    // not failures.
    const std::string why = service_.Start(VELQUOR_SOAP_PEER);
    if (!why.empty()) GTEST_SKIP() << why << " (python3-spyne)";
    h_.SetInt(VELQUOR_SOAP_PROP_TIMEOUT, 20);
    Point("/");
  }
  // The path selects the service's behaviour: "/" answers calls, while "/badutf8" and "/html500"
  // give broken answers.
  void Point(const std::string& path) { h_.SetText(VELQUOR_SOAP_PROP_URL, service_.Url(path)); }
  // Sets only the method and its URI. Parameters from an earlier call stay, so a test that sends
  // again has to clear them first.
  void Describe(const std::string& method) {
    h_.SetText(VELQUOR_SOAP_PROP_METHODURI, "urn:calc");
    h_.SetText(VELQUOR_SOAP_PROP_METHOD, method);
  }
  std::vector<Request> Requests() { return service_.Requests(); }
  Request Last() { return service_.Last(); }

  // Declared before h_, so the component is destroyed first, while the service object still
  // exists.
  peer_test::LoggingService service_;
  Host h_;
};

TEST_F(SoapSpyne, ACallGivesTheReturnValue) {
  Describe("Add");
  h_.Do(VELQUOR_SOAP_METHOD_ADDPARAM, {"a", "1"});
  h_.Do(VELQUOR_SOAP_METHOD_ADDPARAM, {"b", "2"});
  ASSERT_EQ(h_.Do(VELQUOR_SOAP_METHOD_SENDREQUEST), 0) << h_.LastError();
  EXPECT_EQ(h_.Text(VELQUOR_SOAP_PROP_RETURNVALUE), "3");
  // The single result has replaced the two parameters that were sent.
  EXPECT_EQ(h_.Int(VELQUOR_SOAP_PROP_PARAMCOUNT), 1);
  EXPECT_EQ(h_.Text(VELQUOR_SOAP_PROP_PARAMNAME, 0), "tns:AddResult");
  EXPECT_EQ(h_.Result(VELQUOR_SOAP_METHOD_VALUE, {"TNS:ADDRESULT"}), "3");
  // The wire form: the envelope that RequestPacket keeps, one SOAPAction
  // line, the SOAP 1.1 Content-Type.
  const Request r = Last();
  EXPECT_EQ(r.method, "POST");
  EXPECT_EQ(r.body, std::string(kDeclaration) + kEnvelopeStart + kAddBody);
  EXPECT_EQ(h_.Config("RequestPacket"), r.body);
  EXPECT_EQ(r.Named("SOAPAction"), std::vector<std::string>{"urn:calc#Add"});
  EXPECT_EQ(r.Named("Content-Type"), std::vector<std::string>{"text/xml; charset=UTF-8"});
  // SOAPPacket holds the response, which the evaluation read.
  EXPECT_NE(h_.Text(VELQUOR_SOAP_PROP_SOAPPACKET).find("<tns:AddResult>3</tns:AddResult>"), std::string::npos);
  // Only the response body raised transfer events.
  ASSERT_GE(h_.transfers.size(), 3u);
  EXPECT_EQ(h_.transfers.front(), "Start 1");
  EXPECT_EQ(h_.transfers.back(), "End 1");
  // Each entry ends in its direction number, so this also covers any number of Transfer entries
  // between the first and the last.
  for (const std::string& t : h_.transfers) EXPECT_EQ(t.back(), '1') << t;

  // The response's parameters are sent by the next request unless replaced;
  // with ValueFormat 0 a text value travels escaped and comes back whole.
  Describe("Echo");
  h_.SetInt(VELQUOR_SOAP_PROP_PARAMCOUNT, 0);
  // With the default format 1 the value would go out as markup, and its "<" and "&" would break
  // the envelope.
  h_.SetInt(VELQUOR_SOAP_PROP_VALUEFORMAT, 0);
  h_.Do(VELQUOR_SOAP_METHOD_ADDPARAM, {"text", "a<b & \"c\""});
  ASSERT_EQ(h_.Do(VELQUOR_SOAP_METHOD_SENDREQUEST), 0) << h_.LastError();
  EXPECT_EQ(h_.Text(VELQUOR_SOAP_PROP_RETURNVALUE), "a<b & \"c\"");
  EXPECT_EQ(Last().Named("SOAPAction"), std::vector<std::string>{"urn:calc#Echo"});
  // Blanks at either end of a value, and its carriage returns (which go out
  // as references, as a raw one would reach the service as a LF), come back
  // as they went.
  for (const char* text : {"ab ab ", "  lead", " both\t", "a\r\nb\rc", "\r"}) {
    // The echo of the round before is now the only parameter; without this it would be sent again
    // ahead of the new one.
    h_.SetInt(VELQUOR_SOAP_PROP_PARAMCOUNT, 0);
    h_.Do(VELQUOR_SOAP_METHOD_ADDPARAM, {"text", text});
    ASSERT_EQ(h_.Do(VELQUOR_SOAP_METHOD_SENDREQUEST), 0) << h_.LastError();
    EXPECT_EQ(h_.Text(VELQUOR_SOAP_PROP_RETURNVALUE), text);
  }
  // The last request is the one for "\r", the final text of the loop.
  EXPECT_NE(Last().body.find("<text>&#13;</text>"), std::string::npos) << Last().body;
}

TEST_F(SoapSpyne, FaultsGive173WithTheirFields) {
  Describe("Fail");
  h_.Do(VELQUOR_SOAP_METHOD_ADDPARAM, {"reason", "no"});
  EXPECT_EQ(h_.Do(VELQUOR_SOAP_METHOD_SENDREQUEST), 173);
  EXPECT_EQ(h_.LastError(), "SOAP Fault. See the FaultCode or FaultString property for details.");
  // Only part of the code is compared, so a prefix in front of it does not matter.
  EXPECT_NE(h_.Text(VELQUOR_SOAP_PROP_FAULTCODE).find("Client.Refused"), std::string::npos);
  EXPECT_EQ(h_.Text(VELQUOR_SOAP_PROP_FAULTSTRING), "refused: no");
  EXPECT_EQ(h_.Text(VELQUOR_SOAP_PROP_FAULTACTOR), "");
  EXPECT_EQ(h_.Code(), 208);
  // This is still the request's own reason parameter, since a fault does not replace the list.
  EXPECT_EQ(h_.Int(VELQUOR_SOAP_PROP_PARAMCOUNT), 1);
  // "HTTP/1.1 " is nine characters long, so the status code starts at index 9. An error status
  // with a SOAP fault in its body is still evaluated and gives 173, unlike the error page in the
  // /html500 test, which gives 151.
  EXPECT_EQ(h_.Text(VELQUOR_SOAP_PROP_STATUSLINE).find("500"), 9u);

  Describe("FailWithActor");
  // Removes the reason parameter, which would otherwise be sent to this method as well.
  h_.SetInt(VELQUOR_SOAP_PROP_PARAMCOUNT, 0);
  EXPECT_EQ(h_.Do(VELQUOR_SOAP_METHOD_SENDREQUEST), 173);
  EXPECT_EQ(h_.Text(VELQUOR_SOAP_PROP_FAULTACTOR), "urn:calc:actor");
  EXPECT_EQ(h_.Code(), 0);
  EXPECT_EQ(h_.Text(VELQUOR_SOAP_PROP_FAULTSTRING), "broken");
}

TEST_F(SoapSpyne, AnAnswerThatIsNoUtf8IsRefused) {
  Point("/badutf8");
  Describe("Echo");
  h_.Do(VELQUOR_SOAP_METHOD_ADDPARAM, {"text", "x"});
  EXPECT_EQ(h_.Do(VELQUOR_SOAP_METHOD_SENDREQUEST), 434);
  EXPECT_EQ(h_.LastError(), "The document is not valid UTF-8.");
  // The refused answer has not touched the parameters: x is the value that was sent.
  EXPECT_EQ(h_.Text(VELQUOR_SOAP_PROP_RETURNVALUE), "x");
}

TEST_F(SoapSpyne, AnErrorPageIs151AndTheRequestStays) {
  Point("/html500");
  Describe("Add");
  h_.Do(VELQUOR_SOAP_METHOD_ADDPARAM, {"a", "1"});
  h_.Do(VELQUOR_SOAP_METHOD_ADDPARAM, {"b", "2"});
  EXPECT_EQ(h_.Do(VELQUOR_SOAP_METHOD_SENDREQUEST), 151);
  // SOAPPacket is replaced only by an accepted answer, so after this error it still holds the
  // envelope that was sent.
  EXPECT_EQ(h_.Text(VELQUOR_SOAP_PROP_SOAPPACKET), h_.Config("RequestPacket"));
  EXPECT_EQ(h_.Int(VELQUOR_SOAP_PROP_PARAMCOUNT), 2);
  EXPECT_EQ(Last().target, "/html500");
}

TEST_F(SoapSpyne, SendPacketPostsTheTextAndKeepsTheAnswerUnevaluated) {
  // A fresh object's action is "#".
  const std::string packet =
      "<?xml version=\"1.0\"?><e:Envelope xmlns:e=\"http://schemas.xmlsoap.org/soap/envelope/\"><e:Body>"
      "<c:Add xmlns:c=\"urn:calc\"><a>20</a><b>22</b></c:Add></e:Body></e:Envelope>";
  // SendPacket posts SOAPPacket as it stands, so this parameter is not sent. It is here to show
  // below that the answer does not replace it.
  h_.Do(VELQUOR_SOAP_METHOD_ADDPARAM, {"kept", "1"});
  h_.SetText(VELQUOR_SOAP_PROP_SOAPPACKET, packet);
  ASSERT_EQ(h_.Do(VELQUOR_SOAP_METHOD_SENDPACKET), 0) << h_.LastError();
  const Request r = Last();
  EXPECT_EQ(r.body, packet);
  EXPECT_EQ(r.Named("SOAPAction"), std::vector<std::string>{"#"});
  // The answer has taken the place of the posted text, which is why packet is kept in a variable
  // for the comparison with the body.
  const std::string answer = h_.Text(VELQUOR_SOAP_PROP_SOAPPACKET);
  EXPECT_NE(answer.find("<tns:AddResult>42</tns:AddResult>"), std::string::npos) << answer;
  EXPECT_EQ(h_.Text(VELQUOR_SOAP_PROP_RETURNVALUE), "1");
  // The host evaluates it when it wants.
  ASSERT_EQ(h_.Do(VELQUOR_SOAP_METHOD_EVALPACKET), 0);
  EXPECT_EQ(h_.Text(VELQUOR_SOAP_PROP_RETURNVALUE), "42");
}

TEST_F(SoapSpyne, ParseResponseOffLeavesTheRequestParameters) {
  Describe("Add");
  h_.Do(VELQUOR_SOAP_METHOD_ADDPARAM, {"a", "5"});
  h_.Do(VELQUOR_SOAP_METHOD_ADDPARAM, {"b", "6"});
  h_.Config("ParseResponse=False");
  ASSERT_EQ(h_.Do(VELQUOR_SOAP_METHOD_SENDREQUEST), 0) << h_.LastError();
  EXPECT_EQ(h_.Int(VELQUOR_SOAP_PROP_PARAMCOUNT), 2);
  // The service answered 5 + 6 = 11, but ReturnValue is still the first request parameter, because
  // nothing was evaluated.
  EXPECT_EQ(h_.Text(VELQUOR_SOAP_PROP_RETURNVALUE), "5");
  EXPECT_NE(h_.Text(VELQUOR_SOAP_PROP_SOAPPACKET).find("<tns:AddResult>11</tns:AddResult>"), std::string::npos);
}

TEST_F(SoapSpyne, TheActionIsOneLineAndResetKeepsIt) {
  Describe("Add");
  h_.Do(VELQUOR_SOAP_METHOD_ADDPARAM, {"a", "1"});
  h_.Do(VELQUOR_SOAP_METHOD_ADDPARAM, {"b", "2"});
  // Line ends after the action are dropped; one inside it would add a
  // header line, and nothing is sent.
  h_.SetText(VELQUOR_SOAP_PROP_ACTIONURI, "urn:calc#Add\r\n\r\n");
  ASSERT_EQ(h_.Do(VELQUOR_SOAP_METHOD_SENDREQUEST), 0) << h_.LastError();
  EXPECT_EQ(Last().Named("SOAPAction"), std::vector<std::string>{"urn:calc#Add"});
  // The count taken before the refused action is compared afterwards, which proves that no request
  // reached the service.
  const size_t sent = Requests().size();
  h_.SetText(VELQUOR_SOAP_PROP_ACTIONURI, "urn:calc#Add\r\nX-Injected: 1");
  EXPECT_EQ(h_.Do(VELQUOR_SOAP_METHOD_SENDREQUEST), 202);
  EXPECT_EQ(Requests().size(), sent);

  h_.SetText(VELQUOR_SOAP_PROP_ACTIONURI, "urn:calc#Add");
  h_.Do(VELQUOR_SOAP_METHOD_ADDNAMESPACE, {"x", "urn:x"});
  ASSERT_EQ(h_.Do(VELQUOR_SOAP_METHOD_RESET), 0);
  // Only the added namespace is gone; the envelope's own entry survives a Reset.
  EXPECT_EQ(h_.Int(VELQUOR_SOAP_PROP_NAMESPACECOUNT), 1);
  EXPECT_EQ(h_.Int(VELQUOR_SOAP_PROP_PARAMCOUNT), 0);
  EXPECT_EQ(h_.Text(VELQUOR_SOAP_PROP_METHOD), "Add");
  EXPECT_EQ(h_.Text(VELQUOR_SOAP_PROP_ACTIONURI), "urn:calc#Add");
  EXPECT_EQ(h_.Text(VELQUOR_SOAP_PROP_SOAPPACKET), "");
  EXPECT_EQ(h_.Config("RequestPacket"), "");
  // The URL is set again so that the rest does not depend on whether Reset keeps it.
  Point("/");
  h_.Do(VELQUOR_SOAP_METHOD_ADDPARAM, {"a", "2"});
  h_.Do(VELQUOR_SOAP_METHOD_ADDPARAM, {"b", "2"});
  // MethodURI is not set again after the Reset, yet the build does not stop with 172, so Reset
  // keeps it along with Method. The new parameters give 2 + 2 = 4.
  ASSERT_EQ(h_.Do(VELQUOR_SOAP_METHOD_SENDREQUEST), 0) << h_.LastError();
  EXPECT_EQ(h_.Text(VELQUOR_SOAP_PROP_RETURNVALUE), "4");
  EXPECT_EQ(Last().Named("SOAPAction"), std::vector<std::string>{"urn:calc#Add"});
}

}  // namespace
}  // namespace velquor
