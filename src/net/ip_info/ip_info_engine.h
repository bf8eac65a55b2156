// IpInfoEngine: host name and address lookups and the machine's IPv4 network
// adapters, the engine of the IPInfo component. The TCP server uses a
// temporary one to resolve the host names of its client lists. Every lookup
// runs to its end inside the call and raises RequestComplete before it
// returns; the request id is always 0.
#pragma once

#include "foundation/frame/component_event.h"
#include "foundation/strings/packed_string_list.h"
#include "net/socket_component_base.h"
#include "velquor/net/ipinfo.h"

namespace velquor {

namespace ipinfo_events {
using namespace event_arg;
inline constexpr Event<Text, Int, Int, Int, Text, Text, Text> kDNSCacheEntry{
    VELQUOR_EVENT(IPINFO, DNSCACHEENTRY, "DNSCacheEntry")};
inline constexpr Event<Int, Text> kError{VELQUOR_EVENT(IPINFO, ERROR, "Error"), EventRole::kError};
inline constexpr Event<Int, Int, Text> kRequestComplete{VELQUOR_EVENT(IPINFO, REQUESTCOMPLETE, "RequestComplete")};
inline constexpr EventInfo kAll[] = {kDNSCacheEntry.Info(), kError.Info(), kRequestComplete.Info()};
}  // namespace ipinfo_events

// Items of one adapter record in the adapter table.
enum AdapterItem : int {
  kAdapterName = 0,
  kAdapterAddress = 1,
  kAdapterFlags = 2,
  kAdapterDeviceIndex = 3,  // the system's interface index
  kAdapterMask = 4,
  kAdapterReserved = 5,
  kAdapterMetric = 6,
  kAdapterMtu = 7,
  kAdapterSystemBroadcast = 8,
  kAdapterItems = 9,
};

class IpInfoEngine : public SocketComponentBase {
 public:
  IpInfoEngine() = default;

  // The socket level's reset, then ResetComponent with adapter query errors
  // kept quiet. 1.
  int Reset();
  // Clears the lookup results and AdapterIndex and enumerates the adapters.
  int ResetComponent();
  // Fills the adapter table. 0, 137, or the code of the query socket.
  int EnumerateAdapters();

  int GetAdapterCount() const { return adapters.Count() / kAdapterItems; }
  int SetAdapterIndex(int index);
  int GetAdapterIndex() const { return AdapterIndex; }
  const char* AdapterText(AdapterItem item) const;
  int AdapterNumber(AdapterItem item) const;
  // (255 - mask part) OR address part, per position; empty unless both texts
  // are four all-digit parts.
  const char* GetAdapterBroadcastAddress();

  // Each lookup of a text that is not empty raises RequestComplete once,
  // with 0 or the code of its failure and the failure's text. 0, 134 no such
  // host, 135 a temporary failure of the name service, 136 any other
  // failure, or 200.
  int ResolveName(const char* name);
  int ResolveAddress(const char* address);
  int ResolveNameToAddress(const char* name, const char*& out);
  int ResolveAddressToName(const char* address, const char*& out);

  int Config(ConfigSetting* setting, const char*& result) override;
  int FireError(int code, const char* text) override;
  int FireRequestComplete(int requestId, int status, const char* text);

  ByteString HostName;
  ByteString HostAddress;
  ByteString HostAliases;
  ByteString OtherAddresses;
  ByteString broadcastText;
  int AdapterIndex = 0;
  PackedStringList adapters;
  bool quiet = false;

 private:
  // One answer of the host database.
  struct HostEntry;
  void ClearResults();
  // The end of a lookup: on failure the results emptied and the last error
  // set; RequestComplete with the code. Returns code.
  int Complete(int code, const ByteString& text);
  // HostName, HostAddress, OtherAddresses and HostAliases from a host-database answer.
  void TakeHostEntry(const HostEntry& entry);
};

}  // namespace velquor
