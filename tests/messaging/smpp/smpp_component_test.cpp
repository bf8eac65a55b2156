// The SMPP component through the exported C interface: its defaults and
// setter texts, the configuration names, ParseIncomingMessagePDU and
// DoSplitLargeMessages, a session against the scripted SMSC with its
// events (a binary message with its length), and the centres that end a session (a length of 0 or 4 GiB, a
// PDU cut mid-way, a million enquire_links) with a clear code and bounded
// memory.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <cstdint>
#include <string>
#include <vector>

#include "messaging/smpp/smpp_test_support.h"
#include "velquor/messaging/smpp.h"

namespace velquor {
namespace {

using smpp_test::Hex;
using smpp_test::Smsc;

// Integers cross the C interface inside pointer-sized argument slots, so the number is the pointer
// value itself and nothing is dereferenced. IntArg makes the reverse trip: IntArg(5) comes back
// from AsInt as 5, and negative values survive because intptr_t is signed.
intptr_t AsInt(void* p) { return reinterpret_cast<intptr_t>(p); }
void* IntArg(intptr_t v) { return reinterpret_cast<void*>(v); }

// Owns one component handle and gathers what its events report. The constructor hands out its own
// address as the event context, so an instance must stay where it was built, and a copy would
// destroy the same handle twice. h is declared first and so is created before the vectors exist,
// which means creation must not raise an event that Sink stores. Destroy runs in the destructor
// body, while the vectors are still alive.
struct Smpp {
  Smpp() : h(Velquor_SMPP_Create(&Sink, this, 0)) {}
  ~Smpp() { Velquor_SMPP_Destroy(h); }

  // Static, because the C interface takes a plain function pointer; the context argument leads
  // back to the instance. lens is consulted just for the arguments that may hold NULs, while the
  // others are read as NUL-terminated text through the text lambda.
  static int Sink(void* context, int id, int, void** argv, int* lens) {
    Smpp& s = *static_cast<Smpp*>(context);
    auto text = [&](int i) { return std::string(static_cast<const char*>(argv[i])); };
    switch (id) {
      // Flattens one delivery into a line the tests can compare: source, text,
      // part/count#reference, destination, data coding. Part 2 of 3 with reference 7 from 4711 to
      // 42 gives "4711|A@|2/3#7|42|0". The coding is no event argument, so it is asked for through
      // Config while the event is still running, which re-enters the component.
      case VELQUOR_SMPP_EVENT_MESSAGEIN:
        // The text comes with its length: binary data holds NULs.
        s.messages.push_back(text(0) + "|" + std::string(static_cast<const char*>(argv[3]), lens[3]) + "|" +
                             std::to_string(AsInt(argv[4])) + "/" +
                             std::to_string(AsInt(argv[5])) + "#" + std::to_string(AsInt(argv[6])) + "|" + text(7) +
                             "|" + s.Config("MessageInDataCoding"));
        // Slot 8 carries a value back to the component: the status for the deliver_sm_resp. The
        // session test sets 5 here and finds status 5 in the centre's log.
        argv[8] = IntArg(s.responseStatus);
        break;
      case VELQUOR_SMPP_EVENT_PITRAIL:
        ++s.trail;
        // Argument 0 is the direction, 1 for a PDU from the centre and 0 for one sent, and
        // argument 3 is the command id. Enquire_links (0x15) are counted rather than stored, so
        // that a flood of a million does not add to the memory being measured. The
        // bind_transceiver (9) is copied by length because its fields are separated by NULs.
        if (AsInt(argv[0]) == 1 && AsInt(argv[3]) == 0x15) ++s.enquireLinks;
        if (AsInt(argv[0]) == 0 && AsInt(argv[3]) == 9) s.bindPdu.assign(static_cast<const char*>(argv[1]), lens[1]);
        break;
      case VELQUOR_SMPP_EVENT_ERROR: s.errors.push_back(std::to_string(AsInt(argv[0])) + " " + text(1)); break;
      case VELQUOR_SMPP_EVENT_CONNECTED: s.connected.push_back(std::to_string(AsInt(argv[0])) + " " + text(1)); break;
      default: break;
    }
    return 0;
  }

  // Takes "Name" to read a setting or "Name=value" to write one. The result comes back in the slot
  // after the last parameter, so argv has two entries although the count passed is 1. A null
  // result becomes an empty string, and the return code is left in lastCode.
  std::string Config(const std::string& setting) {
    void* argv[2] = {const_cast<char*>(setting.c_str()), nullptr};
    int lens[2] = {0, 0};
    // The assignment happens after the call returns. An event raised during the call runs Config
    // again from Sink and sets lastCode too, and the outer call then overwrites it, so the caller
    // sees the code of its own setting.
    lastCode = Velquor_SMPP_Do(h, VELQUOR_SMPP_METHOD_CONFIG, 1, argv, lens, nullptr);
    return argv[1] != nullptr ? static_cast<const char*>(argv[1]) : "";
  }
  // The number itself travels as the pointer, whereas SetText passes the address of the
  // characters. Both return the component's code, 0 for success, and index matters just for the
  // per-recipient properties.
  int SetInt(int property, int value, int index = 0) {
    return Velquor_SMPP_Set(h, property, index, IntArg(value), 0);
  }
  int SetText(int property, const std::string& value, int index = 0) {
    return Velquor_SMPP_Set(h, property, index, value.c_str(), 0);
  }
  // The number is read from the returned pointer; value merely gives the out parameter somewhere
  // to point. A refused read cannot be told from a real 0 here, so the error code has to be asked
  // for separately.
  int64_t GetInt(int property, int index = 0) {
    int64_t value = 0;
    return AsInt(Velquor_SMPP_Get(h, property, index, nullptr, &value));
  }
  // Copies the text at once, so the result does not depend on how long the component keeps its
  // buffer. Null turns into an empty string.
  std::string GetText(int property, int index = 0) {
    void* p = Velquor_SMPP_Get(h, property, index, nullptr, nullptr);
    return p != nullptr ? static_cast<const char*>(p) : "";
  }
  // Runs a method with one extra null slot behind the arguments, where the component puts its
  // result. For {"hello"} the call gets two slots, a count of 1 and lengths {0, 0}. Lengths the
  // caller leaves out become 0, which goes with NUL-terminated text.
  int Do(int method, std::vector<void*> args, std::string* result = nullptr, std::vector<int> lengths = {}) {
    args.push_back(nullptr);
    lengths.resize(args.size(), 0);
    const int rc = Velquor_SMPP_Do(h, method, static_cast<int>(args.size()) - 1, args.data(), lengths.data(), nullptr);
    // A positive length is believed, so a binary result keeps its NULs; otherwise the text ends at
    // its first NUL. No result at all gives an empty string rather than keeping the caller's old
    // value.
    if (result != nullptr) {
      *result = args.back() != nullptr ? std::string(static_cast<const char*>(args.back()),
                                                     lengths.back() > 0 ? lengths.back()
                                                                        : std::strlen(static_cast<const char*>(args.back())))
                                       : "";
    }
    return rc;
  }
  std::string Error() { return Velquor_SMPP_GetLastError(h); }

  void* h;
  int lastCode = 0;
  // The status Sink answers each delivery with; 0 accepts the message.
  int responseStatus = 0;
  int trail = 0;
  int enquireLinks = 0;
  std::string bindPdu;
  std::vector<std::string> messages, errors, connected;
};

TEST(SmppComponent, DefaultsAndSetterTexts) {
  Smpp s;
  EXPECT_EQ(s.GetInt(VELQUOR_SMPP_PROP_SMPPPORT), 2775);
  EXPECT_EQ(s.GetInt(VELQUOR_SMPP_PROP_SMPPVERSION), 1);
  EXPECT_EQ(s.GetInt(VELQUOR_SMPP_PROP_MESSAGEPRIORITY), 1);
  EXPECT_EQ(s.GetInt(VELQUOR_SMPP_PROP_SSLSTARTMODE), 3);
  EXPECT_EQ(s.GetInt(VELQUOR_SMPP_PROP_TIMEOUT), 60);
  EXPECT_EQ(s.GetInt(VELQUOR_SMPP_PROP_IDLE), 1);
  EXPECT_EQ(s.GetInt(VELQUOR_SMPP_PROP_CONNECTED), 0);
  EXPECT_EQ(s.GetText(VELQUOR_SMPP_PROP_SMPPSERVER), "");

  // Each row is a value just outside its range. The return code and the last error text are
  // checked together, because callers of the C interface see both.
  struct Case {
    int property;
    int value;
    int code;
    const char* text;
  } cases[] = {
      {VELQUOR_SMPP_PROP_RECIPIENTCOUNT, 256, 664,
       "Field value out of range (recipient count must be between 0 and 255)."},
      {VELQUOR_SMPP_PROP_RECIPIENTCOUNT, -1, 664,
       "Field value out of range (recipient count must be between 0 and 255)."},
      {VELQUOR_SMPP_PROP_MESSAGEPRIORITY, 4, 664, "Field value out of range (Message Priority must be between 0 and 3)."},
      {VELQUOR_SMPP_PROP_SERVICETYPE, 8, 664, "Field value out of range (service type must be between 0 and 7)."},
      {VELQUOR_SMPP_PROP_SMPPVERSION, 3, 665, "Unsupported SMPP Version."},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(s.SetInt(c.property, c.value), c.code) << c.property;
    EXPECT_EQ(s.Error(), c.text) << c.property;
  }
  // The limit counts bytes without the terminator: "thirteen-byte" has 13 and is refused,
  // "twelve-bytes" has 12 and fits. In SMPP 3.4 the system_type field holds 13 octets including
  // its NUL.
  EXPECT_EQ(s.SetText(VELQUOR_SMPP_PROP_SYSTEMTYPE, "thirteen-byte"), 664);
  EXPECT_EQ(s.Error(), "Field value out of range (system type cannot be longer than 12 bytes).");
  EXPECT_EQ(s.SetText(VELQUOR_SMPP_PROP_SYSTEMTYPE, "twelve-bytes"), 0);

  // With three recipients the valid indexes are 0 to 2. A text getter has no way to return a code,
  // so reading index 5 gives an empty string and leaves 432 as the last error code, while the
  // setter at index 3 returns 432 directly.
  ASSERT_EQ(s.SetInt(VELQUOR_SMPP_PROP_RECIPIENTCOUNT, 3), 0);
  EXPECT_EQ(s.GetText(VELQUOR_SMPP_PROP_RECIPIENTADDRESS, 5), "");
  EXPECT_EQ(Velquor_SMPP_GetLastErrorCode(s.h), 432);
  EXPECT_EQ(s.SetText(VELQUOR_SMPP_PROP_RECIPIENTADDRESS, "x", 3), 432);
  EXPECT_EQ(s.Error(), "Recipient index out of bounds.");
  EXPECT_EQ(s.SetInt(VELQUOR_SMPP_PROP_RECIPIENTTYPE, 2, 1), 664);
  EXPECT_EQ(s.Error(), "Field value out of range (recipient type can only be 0 or 1).");
  ASSERT_EQ(s.SetText(VELQUOR_SMPP_PROP_RECIPIENTADDRESS, "4915", 2), 0);
  ASSERT_EQ(s.SetInt(VELQUOR_SMPP_PROP_RECIPIENTCOUNT, 5), 0);
  EXPECT_EQ(s.GetText(VELQUOR_SMPP_PROP_RECIPIENTADDRESS, 2), "4915") << "growing keeps the recipients";
  // Fills the list to its maximum, so that AddRecipient would need a 256th entry and has to be
  // refused instead of growing past 255.
  ASSERT_EQ(s.SetInt(VELQUOR_SMPP_PROP_RECIPIENTCOUNT, 255), 0);
  EXPECT_EQ(s.Do(VELQUOR_SMPP_METHOD_ADDRECIPIENT, {IntArg(0), const_cast<char*>("x")}), 664);
  EXPECT_EQ(s.Error(), "Field value out of range (already at max recipient count).");
}

TEST(SmppComponent, ConfigurationNames) {
  Smpp s;
  // The rows run in order on one instance, so an earlier row can influence a later one.
  // BindAsTransmitter is checked as True before BindAsReceiver is set, and the check after the
  // loop depends on that order. The after column also shows that "true", "yes" and "1" all read
  // back as "True".
  struct Case {
    const char* name;
    const char* initial;
    const char* set;  // nullptr: read only
    const char* after;
  } cases[] = {
      {"GSMSpecificFeatures", "0", "2", "2"},
      {"ANSISpecificFeatures", "0", nullptr, nullptr},
      {"MessageMode", "0", nullptr, nullptr},
      {"MessageType", "0", nullptr, nullptr},
      {"MessageInDataCoding", "0", nullptr, nullptr},
      {"MessageInReceiptedMessageId", "", nullptr, nullptr},
      {"IncomingDestinationAddress", "", nullptr, nullptr},
      {"MessageInDestinationAddress", "", nullptr, nullptr},
      {"AddressRange", "", "^49", "^49"},
      {"SourceTON", "0", "1", "1"},
      {"SourceNPI", "1", "9", "9"},
      {"DestinationTON", "0", "5", "5"},
      {"DestinationNPI", "0", "1", "1"},
      {"SenderAddress", "", "sender", "sender"},
      {"DataCoding", "0", "8", "8"},
      {"ProtocolId", "0", "64", "64"},
      {"MCReceipt", "0", "3", "3"},
      {"SMEAcknowledgement", "0", "1", "1"},
      {"IntermediateNotification", "False", "true", "True"},
      {"BindAsTransmitter", "False", "yes", "True"},
      {"BindAsReceiver", "False", "1", "True"},
      {"SynchronousSendMessage", "True", "false", "False"},
      {"SynchronousSendCommand", "True", "no", "False"},
      {"DecodeHexStrings", "False", "True", "True"},
      {"CustomTLV", "", "14010001ff", "14010001ff"},
      {"SplitLargeMessages", "False", "True", "True"},
      {"SplitMessageMethod", "0", "1", "1"},
      {"MessageInTimestamp", "", "x", "x"},
      {"SendSubmitPDU", "True", "False", "False"},
      {"SubAddr", "0", "3", "3"},
      {"WaitForBanner", "", "CIMD2", "CIMD2"},
      {"StatusReportRequest", "0", "12", "12"},
      {"MaxSMSLength", "140", "160", "160"},
      {"MaxCIMDSMSLength", "160", "200", "200"},
      {"DetectCIMDUDH", "False", "True", "True"},
      {"UseGSM7bitEncoding", "False", "True", "True"},
      {"UseGSM7bitEncodingCompression", "True", "False", "False"},
      {"BinaryDataCoding", "True", "False", "False"},
      {"PDUFormat", "0", "2", "2"},
      {"ReplaceIfPresent", "False", "True", "True"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(s.Config(c.name), c.initial) << c.name;
    EXPECT_EQ(s.lastCode, 0) << c.name;
    // For a read-only name the write must fail, but which code it fails with is left open.
    if (c.set == nullptr) {
      s.Config(std::string(c.name) + "=1");
      EXPECT_NE(s.lastCode, 0) << c.name << " is read only";
      continue;
    }
    s.Config(std::string(c.name) + "=" + c.set);
    EXPECT_EQ(s.lastCode, 0) << c.name;
    EXPECT_EQ(s.Config(c.name), c.after) << c.name;
  }
  // BindAsReceiver took the mode from BindAsTransmitter.
  EXPECT_EQ(s.Config("BindAsTransmitter"), "False");
  // Values one step outside each range, on either side. These go through the configuration string,
  // yet give the same code 664 as the property setters.
  struct Range {
    const char* setting;
    const char* text;
  } ranges[] = {
      {"GSMSpecificFeatures=4", "GSMSpecificFeatures must be between 0 and 3."},
      {"MCReceipt=4", "Field value out of range (MC receipt must be between 0 and 3)."},
      {"SMEAcknowledgement=-1", "Field value out of range (SME acknowledgement receipt must be between 0 and 3)."},
      {"PDUFormat=3", "Field value out of range (PDUFormat must be between 0 and 2)."},
  };
  for (const Range& r : ranges) {
    s.Config(r.setting);
    EXPECT_EQ(s.lastCode, 664) << r.setting;
    EXPECT_EQ(s.Error(), r.text) << r.setting;
  }
  // An unknown name gives -1, which keeps it distinct from a known name with a bad value (664).
  s.Config("NoSuchSetting=1");
  EXPECT_EQ(s.lastCode, -1);
}

TEST(SmppComponent, ParseIncomingMessagePduAndSplitPreview) {
  Smpp s;
  // deliver_sm: a user data header part 2 of 3, reference 7, GSM 7-bit.
  std::string body = std::string("\0\x01\x01", 3) + "4711" + std::string("\0\0\0", 3) + "42" + '\0' + '\x40' +
                     std::string(8, '\0') + '\x08' + std::string("\x05\x00\x03\x07\x03\x02\x41\x00", 8);
  // The length goes into a single byte behind three zeros, which works while the whole PDU stays
  // under 256 bytes; here it is 31 + 16 = 47. Then come command id 5, status 0 and sequence number
  // 1. In the body, the last two bytes 41 00 are "A@" in the GSM alphabet, where 0x00 is the at
  // sign.
  std::string pdu = std::string("\0\0\0", 3) + static_cast<char>(body.size() + 16) + std::string("\0\0\0\x05", 4) +
                    std::string(4, '\0') + std::string("\0\0\0\x01", 4) + body;
  s.Config("ParseIncomingMessagePDU=" + Hex(pdu));
  EXPECT_EQ(s.lastCode, 0) << s.Error();
  EXPECT_EQ(s.messages, std::vector<std::string>{"4711|A@|2/3#7|42|0"});
  // Thirty bytes are the 16-byte header and 14 bytes of body, which end right after esm_class,
  // while the length field still says 47.
  s.Config("ParseIncomingMessagePDU=" + Hex(pdu.substr(0, 30)));
  EXPECT_EQ(s.lastCode, 660);

  // One byte over the default limit of 140. Each part spends 6 bytes on the user data header, so
  // the first carries 134 bytes and the second the remaining 7. In hexadecimal that is 12 + 1 +
  // 268 characters, a semicolon, then 12 + 1 + 14.
  const std::string split = s.Config("DoSplitLargeMessages=" + std::string(141, 'x'));
  EXPECT_EQ(s.lastCode, 0);
  ASSERT_EQ(split.size(), 12 + 1 + 268 + 1 + 12 + 1 + 14);
  // The first 8 digits are 050003 and the reference; after them come the count 02, the part
  // number, a comma and "78", the letter x. The reference value is not fixed by this test, so just
  // its equality in both parts is compared.
  EXPECT_EQ(split.substr(8, 7), "0201,78");
  EXPECT_EQ(split.substr(split.find(';') + 9, 7), "0202,78");
  EXPECT_EQ(split.substr(0, 8), split.substr(split.find(';') + 1, 8)) << "one reference for both parts";
}

TEST(SmppComponent, SessionThroughTheInterface) {
  // The centre answers the bind, reads the submit and then sends two deliveries before it
  // responds. Both MessageIn events therefore arrive inside the blocking SENDMESSAGE call, and no
  // separate waiting is needed.
  Smsc smsc("expect\nrespond\nexpect\ndeliver short_message=" + Hex("in") +
            "\ndeliver data_coding=4 short_message=0001ff0041\nrespond\n");
  if (smsc.Port() <= 0) GTEST_SKIP() << "SMSC peer: " << smsc.Why();
  Smpp s;
  s.responseStatus = 5;
  ASSERT_EQ(s.SetText(VELQUOR_SMPP_PROP_SMPPSERVER, "127.0.0.1"), 0);
  ASSERT_EQ(s.SetInt(VELQUOR_SMPP_PROP_SMPPPORT, smsc.Port()), 0);
  ASSERT_EQ(s.SetInt(VELQUOR_SMPP_PROP_TIMEOUT, 10), 0);
  // CONNECT opens the connection without binding, and CONNECTTO then binds on it. The CONNECTED
  // property reports the bind, which is why it is still 0 between the two calls and 1 after the
  // second.
  ASSERT_EQ(s.Do(VELQUOR_SMPP_METHOD_CONNECT, {}), 0) << s.Error();
  EXPECT_EQ(s.GetInt(VELQUOR_SMPP_PROP_CONNECTED), 0) << "connected, not bound";
  ASSERT_EQ(s.Do(VELQUOR_SMPP_METHOD_CONNECTTO, {const_cast<char*>("user"), const_cast<char*>("secret")}), 0) << s.Error();
  EXPECT_EQ(s.GetInt(VELQUOR_SMPP_PROP_CONNECTED), 1);
  // Once bound, the password cannot be changed: the setter returns 662.
  EXPECT_EQ(s.SetText(VELQUOR_SMPP_PROP_PASSWORD, "new"), 662);
  EXPECT_EQ(s.bindPdu.find("secret"), std::string::npos) << "the trail masks the password";
  ASSERT_EQ(s.Do(VELQUOR_SMPP_METHOD_ADDRECIPIENT, {IntArg(0), const_cast<char*>("42")}), 0);
  std::string id;
  ASSERT_EQ(s.Do(VELQUOR_SMPP_METHOD_SENDMESSAGE, {const_cast<char*>("hello")}, &id), 0) << s.Error();
  // The bind took sequence number 1 and the submit 2; the scripted centre builds its message id
  // from that number.
  EXPECT_EQ(id, "id2");
  EXPECT_EQ(s.GetText(VELQUOR_SMPP_PROP_MESSAGEID), "id2");
  // The second delivery is binary (coding 4) with the bytes 00 01 ff 00 41. Both NULs must come
  // through, so the expected string is built with an explicit length of 5.
  EXPECT_EQ(s.messages, (std::vector<std::string>{"4711|in|0/0#0|42|0",
                                                   "4711|" + std::string("\0\x01\xff\0A", 5) + "|0/0#0|42|4"}));
  ASSERT_EQ(s.Do(VELQUOR_SMPP_METHOD_DISCONNECT, {}), 0) << s.Error();
  EXPECT_EQ(s.GetInt(VELQUOR_SMPP_PROP_CONNECTED), 0);
  const auto log = smsc.Log();
  // The log holds what the centre received: the bind, the submit, then the answer to the first
  // delivery with the handler's status.
  ASSERT_GE(log.size(), 3u);
  EXPECT_EQ(Smsc::Command(log[2]), "deliver_sm_resp");
  EXPECT_EQ(Smsc::Field(log[2], "status"), "5");
}

// ru_maxrss is the peak of the whole process, in KiB on Linux, and it never falls. A difference of
// two readings shows growth beyond the earlier peak, not the memory in use at the moment.
long MaxRssKiB() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss;
}

// Centres that end the session, each with its code and text; memory stays
// within what one PDU needs.
TEST(SmppComponent, HostileCentres) {
  // The raw PDUs are submit_sm_resp headers with the submit's sequence number 2, so their length
  // field alone makes the first two wrong. The third announces 0x1a = 26 bytes but delivers 18
  // before the close; that counts as a lost connection (671) and not as a protocol error (660).
  struct Case {
    const char* name;
    std::string script;
    int code;
    const char* text;
  } cases[] = {
      {"length 0", "expect\nrespond\nexpect\nraw 00000000000000040000000000000002\n", 660,
       "SMPP protocol error (invalid command length 0)."},
      {"length 4 GiB", "expect\nrespond\nexpect\nraw ffffffff800000040000000000000002\n", 660,
       "SMPP protocol error (invalid command length 4294967295)."},
      {"cut mid-way", "expect\nrespond\nexpect\nraw 0000001a8000000400000000000000026964\nclose\n", 671,
       "Server disconnected."},
      {"a million enquire_links", "expect\nrespond\nexpect\nflood 1000000\nrespond\n", 0, ""},
  };
  for (const Case& c : cases) {
    Smsc smsc(c.script);
    if (smsc.Port() <= 0) GTEST_SKIP() << "SMSC peer: " << smsc.Why();
    Smpp s;
    s.SetText(VELQUOR_SMPP_PROP_SMPPSERVER, "127.0.0.1");
    s.SetInt(VELQUOR_SMPP_PROP_SMPPPORT, smsc.Port());
    s.SetInt(VELQUOR_SMPP_PROP_TIMEOUT, 60);
    // CONNECTTO without an earlier CONNECT opens the connection itself and then binds.
    ASSERT_EQ(s.Do(VELQUOR_SMPP_METHOD_CONNECTTO, {const_cast<char*>("u"), const_cast<char*>("p")}), 0) << s.Error();
    s.Do(VELQUOR_SMPP_METHOD_ADDRECIPIENT, {IntArg(0), const_cast<char*>("42")});
    const long before = MaxRssKiB();
    std::string id;
    EXPECT_EQ(s.Do(VELQUOR_SMPP_METHOD_SENDMESSAGE, {const_cast<char*>("x")}, &id), c.code) << c.name;
    EXPECT_EQ(s.Error(), c.text) << c.name;
    // The limit is 64 MiB in KiB. A buffer sized from a claimed 4 GiB, or a million PDUs kept in a
    // queue, would be expected to exceed it.
    EXPECT_LT(MaxRssKiB() - before, 64 * 1024) << c.name;
    if (c.code == 0) {
      // Both ends are counted: the component must have reported each enquire_link in its trail,
      // and the centre must have received an answer to each, before the waiting submit got its
      // response.
      EXPECT_EQ(s.enquireLinks, 1000000);
      s.Do(VELQUOR_SMPP_METHOD_DISCONNECT, {});
      const auto log = smsc.Log();
      bool answered = false;
      for (const auto& line : log) answered |= line == "flood sent=1000000 answered=1000000";
      EXPECT_TRUE(answered) << smsc.Why();
    } else {
      EXPECT_EQ(s.GetInt(VELQUOR_SMPP_PROP_CONNECTED), 0) << c.name;
    }
  }
}

}  // namespace
}  // namespace velquor
