// libsmpp34 as the oracle of the PDUs the SMPP engine builds.
#pragma once

#include <map>
#include <string>
#include <utility>
#include <vector>

namespace velquor::smpp_test {

// libsmpp34's reading of one PDU: its trace of the fields it decoded
// ("name" to "value"), the short message and the TLVs. ok false when it
// refused the PDU.
struct Decoded {
  bool ok = false;
  std::string trace;
  std::map<std::string, std::string> fields;
  std::string shortMessage;
  std::vector<std::pair<int, std::string>> tlvs;
  int destinations = 0;
  std::string Tlv(int tag) const {
    for (const auto& t : tlvs) {
      if (t.first == tag) return t.second;
    }
    return "";
  }
};

// Defined in smpp34_oracle_test.cpp, away from libsmpp34's macros.
Decoded DecodeWithLibsmpp34(const std::string& pdu);

}  // namespace velquor::smpp_test
