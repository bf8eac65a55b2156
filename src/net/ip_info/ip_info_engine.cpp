// The IP information engine: adapter enumeration and host lookups.
#include "net/ip_info/ip_info_engine.h"

#include <netdb.h>
#include <unistd.h>

#include <cstring>

#include "foundation/frame/config_setting.h"
#include "foundation/strings/platform_text_output.h"
#include "foundation/strings/text_utils.h"
#include "platform/sockets/host_database.h"
#include "platform/sockets/name_resolution.h"
#include "platform/sockets/socket_calls.h"

namespace velquor {

// The answer's strings and the receivers that the lookups fill them through.
struct IpInfoEngine::HostEntry {
  HostEntry() = default;
  // Copying is off because the receivers below are tied to this object's own strings; a copied
  // receiver would go on filling the object it came from.
  HostEntry(const HostEntry&) = delete;
  HostEntry& operator=(const HostEntry&) = delete;

  ByteString name;
  PackedStringList addresses;
  PackedStringList aliases;
  // Members are built in the order they are declared, so the strings must come first, then their
  // receivers, and output, which is made from the three receivers, last.
  ByteStringOutput nameOutput{name};
  StringListOutput addressesOutput{addresses};
  StringListOutput aliasesOutput{aliases};
  const platform::HostEntryOutput output{nameOutput, addressesOutput, aliasesOutput};
};

namespace {

// The four decimal parts of a dotted text; false unless there are exactly
// four, each made of digits only.
bool FourParts(const char* text, unsigned parts[4]) {
  // n counts the finished parts. "1.2.3" ends with n at 3 and fails, "1..2" fails on a part
  // without digits, and "1.2.3.4." fails at the top of a fifth round, before anything is written
  // past parts[3].
  int n = 0;
  const char* p = text;
  for (;;) {
    if (n == 4) return false;
    unsigned value = 0;
    int digits = 0;
    while (*p >= '0' && *p <= '9') {
      // The value stops growing once it has reached 100000, so it never exceeds 999999 and a long
      // run of digits cannot overflow. The remaining digits are still consumed and counted.
      if (value < 100000) value = value * 10 + static_cast<unsigned>(*p - '0');
      ++p;
      ++digits;
    }
    if (digits == 0) return false;
    parts[n++] = value;
    if (*p == 0) return n == 4;
    if (*p != '.') return false;
    ++p;
  }
}

// The component's code of a failed lookup: 134 no such host (or no address
// for it), 135 a temporary failure of the name service, 136 any other
// failure, 200 out of memory; text gets the failure's text.
int LookupFailure(bool notFound, bool temporary, bool noMemory, const char* detail, ByteString& text) {
  // Running out of memory leaves the text empty, since Complete sets the message for that code
  // itself. The order of the checks decides when several flags are set: memory, then not found,
  // then temporary.
  text.Clear();
  if (noMemory) return kOutOfMemory;
  while (*detail == ' ') ++detail;
  if (notFound) {
    text.Assign("Could not resolve remote host: No such host is known.");
    return VELQUOR_IPINFO_ERR_UNKNOWN_HOST;
  }
  if (temporary) {
    text.AppendFormat("Could not resolve remote host: the name service failed for now (%s).", detail);
    return VELQUOR_IPINFO_ERR_TRY_AGAIN;
  }
  text.AppendFormat("Could not resolve remote host: %s", detail);
  return VELQUOR_IPINFO_ERR_LOOKUP_FAILED;
}

// The host database's h_errno value, or 200.
int HostDatabaseFailure(int herr, ByteString& text) {
  // NO_DATA means that the name exists but has no address, which callers see as an unknown host
  // too. A value that matches none of the three flags, such as NO_RECOVERY, ends as 136.
  return LookupFailure(herr == HOST_NOT_FOUND || herr == NO_DATA, herr == TRY_AGAIN, herr == kOutOfMemory,
                       platform::HostDatabaseErrorText(herr), text);
}

// A getaddrinfo code.
int ResolverFailure(int code, ByteString& text) {
  // EAI_NODATA and EAI_ADDRFAMILY are not defined by every system's netdb.h, so each is added only
  // where it exists.
  bool notFound = code == EAI_NONAME || code == EAI_FAMILY;
#ifdef EAI_NODATA
  notFound = notFound || code == EAI_NODATA;
#endif
#ifdef EAI_ADDRFAMILY
  notFound = notFound || code == EAI_ADDRFAMILY;
#endif
  return LookupFailure(notFound, code == EAI_AGAIN, code == EAI_MEMORY, platform::ResolverErrorText(code), text);
}

// Joins the items from index from on with single spaces: for the items a, b, c and from 1 the
// result is "b c". A start at or past the end leaves out empty.
void JoinItems(const PackedStringList& list, int from, ByteString& out) {
  out.Clear();
  for (int i = from; i < list.Count(); ++i) {
    if (!out.IsEmpty()) out.AppendChar(' ');
    out.AppendText(list.GetItem(i));
  }
}

}  // namespace

// The result is 1 even when the enumeration fails, because ResetComponent's code is dropped here.
// quiet is true only while that call runs, so a later ResetComponent reports failed adapter
// queries again.
int IpInfoEngine::Reset() {
  SocketComponentBase::Reset();
  quiet = true;
  ResetComponent();
  quiet = false;
  return 1;
}

void IpInfoEngine::ClearResults() {
  HostName.Clear();
  HostAddress.Clear();
  HostAliases.Clear();
  OtherAddresses.Clear();
}

// EnumerateAdapters only appends to the table, so the table must be emptied first or the old
// records would stay in front of the new ones. The code returned is that of the enumeration.
int IpInfoEngine::ResetComponent() {
  ClearLastError();
  ClearResults();
  AdapterIndex = 0;
  adapters.Clear();
  return EnumerateAdapters();
}

// The socket serves only as a handle for the interface queries. found holds pairs of name and
// address; each pair becomes one record of nine items: these two and the seven query texts.
int IpInfoEngine::EnumerateAdapters() {
  int fd = -1;
  int rc = platform::OpenStreamSocket(AF_INET, fd);
  if (rc != 0) return rc;
  PackedStringList found;
  StringListOutput foundOutput(found);
  rc = platform::ListIPv4Interfaces(fd, foundOutput);
  if (rc == 137) SetLastErrorText("Adapter information is unavailable.");
  struct Query {
    bool (*ask)(int, const char*, platform::TextOutput&);
    const char* failure;
  };
  // The rows must keep the order of AdapterItem from kAdapterFlags on, as row i fills item i + 2:
  // the metric row is 4 and lands in item 6. The reserved row has no query but still adds its
  // empty item.
  static constexpr Query kQueries[] = {
      {platform::InterfaceFlagsText, "Error getting adapter type."},
      {platform::InterfaceDeviceIndex, "Error getting adapter index."},
      {platform::InterfaceNetmask, "Error getting adapter mask."},
      {nullptr, nullptr},  // reserved
      {platform::InterfaceMetric, "Error getting adapter metric."},
      {platform::InterfaceMtu, "Error getting adapter MTU."},
      {platform::InterfaceBroadcast, "Error getting adapter broadcast address."},
  };
  // Testing i + 1 skips a name left without an address at the end of the list.
  for (int i = 0; rc == 0 && i + 1 < found.Count(); i += 2) {
    const char* name = found.GetItem(i);
    adapters.AppendText(name);
    adapters.AppendText(found.GetItem(i + 1));
    for (const Query& q : kQueries) {
      ByteString text;
      ByteStringOutput textOutput(text);
      // A failed query raises an event at most. It does not end the enumeration, and its text is
      // still appended, which keeps the later items of the record and all following records in
      // place.
      if (q.ask != nullptr && !q.ask(fd, name, textOutput) && !quiet) {
        FireError(VELQUOR_IPINFO_ERR_ADAPTER_QUERY, q.failure);
      }
      if (adapters.AppendText(text.Data()) != 0) rc = kOutOfMemory;
    }
  }
  platform::CloseDescriptor(fd);
  return rc;
}

// A refused index leaves the earlier selection as it was. With an empty table even index 0 is
// refused.
int IpInfoEngine::SetAdapterIndex(int index) {
  ClearLastError();
  if (index < 0 || index >= GetAdapterCount()) {
    return SetError(VELQUOR_ERR_ARRAY_INDEX, "Invalid index (SetAdapterIndex).");
  }
  AdapterIndex = index;
  return 0;
}

// Records lie one after another in a flat list, so the mask (4) of adapter 2 is item 2 * 9 + 4 =
// 22.
const char* IpInfoEngine::AdapterText(AdapterItem item) const {
  return adapters.GetItem(AdapterIndex * kAdapterItems + item);
}

int IpInfoEngine::AdapterNumber(AdapterItem item) const {
  const char* text = AdapterText(item);
  // An empty text, as in the reserved item, counts as 0 without being parsed.
  return *text != 0 ? ParseInt32(text) : 0;
}

const char* IpInfoEngine::GetAdapterBroadcastAddress() {
  broadcastText.Clear();
  unsigned address[4];
  unsigned mask[4];
  if (!FourParts(AdapterText(kAdapterAddress), address) || !FourParts(AdapterText(kAdapterMask), mask)) return "";
  broadcastText.Format("%u.%u.%u.%u", ((255u - mask[0]) | address[0]), ((255u - mask[1]) | address[1]),
                       ((255u - mask[2]) | address[2]), ((255u - mask[3]) | address[3]));
  return broadcastText.Data();
}

int IpInfoEngine::ResolveName(const char* name) {
  ClearLastError();
  ClearResults();
  // An empty name only clears the earlier results: it succeeds and raises no event.
  if (name == nullptr || *name == 0) return 0;
  ByteString failure;
  int rc = 0;
  if (UseIPv6) {
    ByteString canonical;
    ByteStringOutput addressOutput(HostAddress);
    ByteStringOutput canonicalOutput(canonical);
    bool found = false;
    rc = platform::ResolveIPv6Text(name, 0, addressOutput, canonicalOutput, found);
    if (rc != 0) {
      rc = ResolverFailure(rc, failure);
    } else if (found) {
      // Without a canonical name from the resolver, the name that was asked for is shown.
      HostName.Assign(canonical.IsEmpty() ? name : canonical.Data());
    }
  } else {
    HostEntry entry;
    rc = platform::LookUpHostByName(name, entry.output);
    if (rc != 0) {
      rc = HostDatabaseFailure(rc, failure);
    } else {
      TakeHostEntry(entry);
    }
  }
  return Complete(rc, failure);
}

// The error text is set before the event is raised, so the event carries the same text that the
// last error holds. Emptying the results also removes what a lookup had written directly into
// HostAddress or HostName before it failed.
int IpInfoEngine::Complete(int code, const ByteString& text) {
  if (code != 0) {
    ClearResults();
    if (code == kOutOfMemory) {
      SetOutOfMemoryText(code);
    } else {
      SetError(code, text.Data());
    }
  }
  FireRequestComplete(0, code, code != 0 ? lastErrorText.Data() : "");
  return code;
}

void IpInfoEngine::TakeHostEntry(const HostEntry& entry) {
  HostName.CopyFrom(entry.name);
  HostAddress.Assign(entry.addresses.GetItem(0));
  JoinItems(entry.addresses, 1, OtherAddresses);
  JoinItems(entry.aliases, 0, HostAliases);
}

int IpInfoEngine::ResolveAddress(const char* address) {
  ClearLastError();
  ClearResults();
  if (address == nullptr || *address == 0) return 0;
  ByteString failure;
  // A colon selects the IPv6 path even when UseIPv6 is off, so "::1" works with either setting.
  if (!UseIPv6 && std::strchr(address, ':') == nullptr) {
    uint32_t a = 0;
    if (!platform::ParseIPv4Literal(address, a)) {
      // A text that is no IPv4 literal, such as a host name, is reported as 134 without asking the
      // host database.
      return Complete(LookupFailure(true, false, false, "", failure), failure);
    }
    HostEntry entry;
    const int rc = platform::LookUpHostByAddress(a, entry.output);
    if (rc != 0) return Complete(HostDatabaseFailure(rc, failure), failure);
    TakeHostEntry(entry);
    return Complete(0, failure);
  }
  // IPv6 (or a text with ':'): the numeric form of the address, and its name
  // by a reverse lookup.
  ByteString canonical;
  ByteStringOutput addressOutput(HostAddress);
  ByteStringOutput canonicalOutput(canonical);
  ByteStringOutput nameOutput(HostName);
  bool found = false;
  int rc = platform::ResolveIPv6Text(address, 0, addressOutput, canonicalOutput, found);
  // The reverse lookup takes the numeric form just written to HostAddress, not the caller's text.
  if (rc == 0 && found) rc = platform::ReverseLookUp(HostAddress.Data(), nameOutput);
  // No address found counts as a failure here, and EAI_NONAME turns it into 134.
  if (rc == 0 && !found) rc = EAI_NONAME;
  return Complete(rc != 0 ? ResolverFailure(rc, failure) : 0, failure);
}

// out points into HostAddress, so it holds only until the next lookup or reset changes that
// string. After a failure it is an empty text, as Complete has cleared the results.
int IpInfoEngine::ResolveNameToAddress(const char* name, const char*& out) {
  const int rc = ResolveName(name);
  out = HostAddress.Data();
  return rc;
}

int IpInfoEngine::ResolveAddressToName(const char* address, const char*& out) {
  const int rc = ResolveAddress(address);
  out = HostName.Data();
  return rc;
}

int IpInfoEngine::Config(ConfigSetting* setting, const char*& result) {
  // These three names can only be read, and they answer for the adapter selected by AdapterIndex.
  // An attempt to set one goes on to the base class like any unknown name.
  if (setting->isQuery) {
    if (setting->NameIs("AdapterMetric")) return ReturnConfigValue(result, AdapterText(kAdapterMetric));
    if (setting->NameIs("AdapterMTU")) return ReturnConfigValue(result, AdapterText(kAdapterMtu));
    if (setting->NameIs("AdapterBroadcast")) return ReturnConfigValue(result, AdapterText(kAdapterSystemBroadcast));
  }
  return SocketComponentBase::Config(setting, result);
}

int IpInfoEngine::FireError(int code, const char* text) { return ipinfo_events::kError.Fire(*this, code, text); }

int IpInfoEngine::FireRequestComplete(int requestId, int status, const char* text) {
  return ipinfo_events::kRequestComplete.Fire(*this, requestId, status, text);
}

}  // namespace velquor
