// Hosts of the DNS and MX components for the tests: they call the exported
// functions and record the events (the ICMP tests' recorder).
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "net/icmp/icmp_test_host.h"
#include "velquor.h"

namespace velquor::dns_test {

using icmp_test::AsInt;
using icmp_test::AsPtr;
using icmp_test::Event;
using icmp_test::Recorder;

// Wraps the exported C functions of two components in host objects a test can hold on the stack.
// One macro stamps out both structs. Each constructor hands the recorder a signature function,
// then creates the component with the host itself as context, so events come back through
// HostSink, which records them and may write an answer into argv. The signature functions turn an
// event id into a string of argument kinds, one letter per argument. The free functions at the end
// work on a DnsHost: UseTlsServer has to run before the queries it is meant for, while FieldByName
// and Fields read the records of an answer.
inline const char* DnsSignature(int id) {
  switch (id) {
    case VELQUOR_DNS_EVENT_ERROR: return "is";
    case VELQUOR_DNS_EVENT_LOG: return "iss";
    case VELQUOR_DNS_EVENT_RESPONSE: return "isisi";
    // Seven letters for seven arguments. The last one, at index 6, is the slot HostSink overwrites
    // with the host's answer, and it does so only when argc is 7.
    case VELQUOR_DNS_EVENT_SSLSERVERAUTHENTICATION: return "sibsssi";
    case VELQUOR_DNS_EVENT_SSLSTATUS: return "sis";
    // An id without a case gives an empty string, not a null pointer.
    default: return "";
  }
}

// Kept apart from DnsSignature because each switch covers the ids of one component, and a host
// installs just one of the two functions in its recorder.
inline const char* MxSignature(int id) {
  switch (id) {
    case VELQUOR_MX_EVENT_ERROR: return "is";
    case VELQUOR_MX_EVENT_RESPONSE: return "issiiisi";
    default: return "";
  }
}

// The calls of one component, by its exported functions.
#define VELQUOR_DNS_TEST_HOST(Name, Comp, Signature)                                                        \
  struct Name {                                                                                             \
    Name() {                                                                                                \
      recorder.signature = Signature;                                                                       \
      h = Velquor_##Comp##_Create(&Name::HostSink, this, 0);                                                \
    }                                                                                                       \
    ~Name() { Velquor_##Comp##_Destroy(h); }                                                                \
    Name(const Name&) = delete;                                                                             \
    Name& operator=(const Name&) = delete;                                                                  \
    int GetInt(int p, int i = 0) { return AsInt(Velquor_##Comp##_Get(h, p, i, nullptr, nullptr)); }         \
    std::string GetText(int p, int i = 0) {                                                                 \
      int length = 0;                                                                                       \
      const char* v = static_cast<const char*>(Velquor_##Comp##_Get(h, p, i, &length, nullptr));            \
      return v == nullptr ? "" : length > 0 ? std::string(v, length) : std::string(v);                      \
    }                                                                                                       \
    int SetInt(int p, intptr_t v, int i = 0) { return Velquor_##Comp##_Set(h, p, i, AsPtr(v), 0); }        \
    int SetText(int p, const std::string& v) { return Velquor_##Comp##_Set(h, p, 0, v.c_str(), 0); }        \
    int Config(const std::string& text, std::string* answer = nullptr) {                                    \
      return icmp_test::ConfigThrough(Velquor_##Comp##_Do, h, 2, text, answer);                             \
    }                                                                                                       \
    std::string ConfigValue(const std::string& name) {                                                      \
      std::string answer;                                                                                   \
      EXPECT_EQ(Config(name, &answer), 0) << name;                                                          \
      return answer;                                                                                        \
    }                                                                                                       \
    int Call(int method, const std::string& arg) {                                                          \
      void* argv[2] = {const_cast<char*>(arg.c_str()), nullptr};                                            \
      int lens[2] = {0, 0};                                                                                 \
      return Velquor_##Comp##_Do(h, method, 1, argv, lens, nullptr);                                        \
    }                                                                                                       \
    int Call(int method) { return Velquor_##Comp##_Do(h, method, 0, nullptr, nullptr, nullptr); }           \
    std::string LastError() { return Velquor_##Comp##_GetLastError(h); }                                    \
    std::vector<Event> Events(int id) const {                                                               \
      std::vector<Event> out;                                                                               \
      for (const Event& e : recorder.events)                                                                \
        if (e.id == id) out.push_back(e);                                                                   \
      return out;                                                                                           \
    }                                                                                                       \
    /* Records the event; answers the certificate check with acceptCertificate (-1 leaves it). */       \
    static int HostSink(void* context, int id, int argc, void** argv, int* lens) {                          \
      Name* self = static_cast<Name*>(context);                                                             \
      const int rc = Recorder::Sink(&self->recorder, id, argc, argv, lens);                                 \
      if (id == self->certificateEvent && self->acceptCertificate >= 0 && argc == 7) {                      \
        argv[6] = AsPtr(self->acceptCertificate);                                                           \
      }                                                                                                     \
      return rc;                                                                                            \
    }                                                                                                       \
    Recorder recorder;                                                                                      \
    int certificateEvent = -1;                                                                              \
    int acceptCertificate = -1;                                                                             \
    void* h = nullptr;                                                                                      \
  };

// The struct sets recorder.signature before Create, so an event raised during creation already
// finds it. Create receives this as its context, which is why copying is deleted: a copy would
// share the handle while events still went to the first object. The destructor body destroys the
// handle while the recorder is still alive. GetText uses the reported length when it is above 0,
// which keeps embedded zero bytes, and otherwise reads up to the terminator; a null result becomes
// "". With certificateEvent and acceptCertificate left at -1, HostSink only records.
VELQUOR_DNS_TEST_HOST(DnsHost, DNS, DnsSignature)
VELQUOR_DNS_TEST_HOST(MxHost, MX, MxSignature)
#undef VELQUOR_DNS_TEST_HOST

// DNS: queries over TLS to 127.0.0.1:port with a Timeout of 10 s, the
// server's certificate answered with accept.
inline void UseTlsServer(DnsHost& dns, int port, int accept) {
  // HostSink compares each event id with this field, so it has to be set for accept to have an
  // effect. An accept of 0 or 1 is written into the event as it is; a negative one leaves the
  // component's own value in place.
  dns.certificateEvent = VELQUOR_DNS_EVENT_SSLSERVERAUTHENTICATION;
  dns.acceptCertificate = accept;
  // ASSERT_EQ needs a function that returns void. A failure leaves this helper at once with the
  // later properties unset, but the calling test goes on unless it checks for the fatal failure
  // itself.
  ASSERT_EQ(dns.SetText(VELQUOR_DNS_PROP_DNSSERVER, "127.0.0.1"), 0);
  ASSERT_EQ(dns.SetInt(VELQUOR_DNS_PROP_DNSPORT, port), 0);
  ASSERT_EQ(dns.SetInt(VELQUOR_DNS_PROP_PROTOCOL, 2), 0);
  ASSERT_EQ(dns.SetInt(VELQUOR_DNS_PROP_TIMEOUT, 10), 0);
}

// DNS: the value of field `name` of record i, through GetFieldValue.
inline int FieldByName(DnsHost& dns, int record, const std::string& name, std::string& value) {
  // The record number travels as a pointer-sized integer in slot 0 and the name as a borrowed
  // pointer in slot 1. Slot 2 starts as null and is where the method leaves its result.
  void* argv[3] = {AsPtr(record), const_cast<char*>(name.c_str()), nullptr};
  int lens[3] = {0, 0, 0};
  // The count passed is 2 although the arrays hold 3 entries: it covers the inputs, and the third
  // slot is for output.
  const int rc = Velquor_DNS_Do(dns.h, VELQUOR_DNS_METHOD_GETFIELDVALUE, 2, argv, lens, nullptr);
  // Copied into the caller's string right away, so value does not depend on memory behind argv[2].
  // A slot still null gives "", which also clears what value held before; the return code tells an
  // empty field from a failed call.
  value = argv[2] != nullptr ? static_cast<const char*>(argv[2]) : "";
  return rc;
}

// DNS: every field of record i as "NAME=value" joined by "|".
inline std::string Fields(DnsHost& dns, int record) {
  std::string out;
  // A count of 0 skips the loop, and the result is "".
  const int n = dns.GetInt(VELQUOR_DNS_PROP_RECORDFIELDCOUNT, record);
  for (int f = 0; f < n; ++f) {
    // The field index is a setting of the record: it selects which field the two reads below
    // return. Both therefore pass the record number and not f, and the order matters. After the
    // loop the index stays on the record's last field.
    dns.SetInt(VELQUOR_DNS_PROP_RECORDFIELDINDEX, f, record);
    // Each field adds at least "=", so out is empty only before the first one. Two fields A and B
    // with the values 1 and 2 give "A=1|B=2"; a "|" inside a value is not escaped.
    if (!out.empty()) out += "|";
    out += dns.GetText(VELQUOR_DNS_PROP_RECORDFIELDNAME, record) + "=" +
           dns.GetText(VELQUOR_DNS_PROP_RECORDFIELDVALUE, record);
  }
  return out;
}

}  // namespace velquor::dns_test
