// libsmpp34's decoding of one PDU for the SMPP tests (no test cases here:
// its headers define names that the library's headers use).
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

extern "C" {
#include <libsmpp34/smpp34.h>
#include <libsmpp34/smpp34_structs.h>
}

#include "messaging/smpp/smpp34_oracle.h"

namespace velquor::smpp_test {

// libsmpp34's reading of one PDU: its trace of the fields it decoded
// ("name" to "value"), the short message and the TLVs. ok false when it
// refused the PDU.
Decoded DecodeWithLibsmpp34(const std::string& pdu) {
  Decoded d;
  union {
    submit_sm_t submit;
    submit_multi_t multi;
    data_sm_t data;
    deliver_sm_t deliver;
    bind_transceiver_t bind;
    query_sm_t query;
    cancel_sm_t cancel;
    replace_sm_t replace;
  } u;
  std::memset(&u, 0, sizeof u);
  const int rc = smpp34_unpack2(&u, reinterpret_cast<const uint8_t*>(pdu.data()), static_cast<int>(pdu.size()));
  d.ok = rc == 0;
  d.trace = smpp34_strerror;
  // "[name:value(OK)]" entries.
  for (size_t at = d.trace.find('['); at != std::string::npos; at = d.trace.find('[', at + 1)) {
    const size_t colon = d.trace.find(':', at);
    const size_t end = d.trace.find("(OK)]", at);
    if (colon == std::string::npos || end == std::string::npos || colon > end) continue;
    const std::string name = d.trace.substr(at + 1, colon - at - 1);
    if (d.fields.count(name) == 0) d.fields[name] = d.trace.substr(colon + 1, end - colon - 1);
  }
  tlv_t* tlv = nullptr;
  dad_t* dad = nullptr;
  const uint32_t id = static_cast<uint32_t>(static_cast<unsigned char>(pdu[4]) << 24 | static_cast<unsigned char>(pdu[5]) << 16 |
                                            static_cast<unsigned char>(pdu[6]) << 8 | static_cast<unsigned char>(pdu[7]));
  if (id == 4) {
    d.shortMessage.assign(reinterpret_cast<char*>(u.submit.short_message), u.submit.sm_length);
    tlv = u.submit.tlv;
  } else if (id == 0x21) {
    d.shortMessage.assign(reinterpret_cast<char*>(u.multi.short_message), u.multi.sm_length);
    tlv = u.multi.tlv;
    dad = u.multi.dest_addr_def;
  } else if (id == 0x103) {
    tlv = u.data.tlv;
  } else if (id == 5) {
    d.shortMessage.assign(reinterpret_cast<char*>(u.deliver.short_message), u.deliver.sm_length);
    tlv = u.deliver.tlv;
  }
  while (tlv != nullptr) {
    // libsmpp34 reads the SAR parameters as numbers.
    if (tlv->tag == 0x020C) {
      d.tlvs.push_back({tlv->tag, std::to_string(tlv->value.val16)});
    } else if (tlv->tag == 0x020E || tlv->tag == 0x020F) {
      d.tlvs.push_back({tlv->tag, std::to_string(tlv->value.val08)});
    } else {
      d.tlvs.push_back({tlv->tag, std::string(reinterpret_cast<char*>(tlv->value.octet), tlv->length)});
    }
    tlv_t* next = tlv->next;
    free(tlv);
    tlv = next;
  }
  while (dad != nullptr) {
    ++d.destinations;
    dad_t* next = dad->next;
    free(dad);
    dad = next;
  }
  return d;
}

}  // namespace velquor::smpp_test
