// The "TestGSS*" settings of the Kerberos client, built only with
// VELQUOR_KERBEROS_TEST_SETTINGS: they run the acceptor, the reading of an
// AP-REP and the GSS-API token operations on material carried in the value
// (items separated by CR LF: an encryption type, a key in hexadecimal, then
// the operation's own items) and return the operation's output in
// hexadecimal. "TestGSSParseAPRep" returns the AP-REP subkey itself, so
// these settings do not belong in a library that handles real traffic.
#ifdef VELQUOR_KERBEROS_TEST_SETTINGS

#include <cstdlib>
#include <strings.h>

#include "kerberos/kerberos_client.h"

namespace velquor {

namespace {

constexpr int kMaxItems = 6;

// The value split at CR LF, each item trimmed; missing items are empty.
struct Items {
  int Split(const ByteString& value) {
    const char* p = value.CStr();
    for (int i = 0; i < kMaxItems && rc == kOk; ++i) {
      const char* end = p != nullptr ? strstr(p, "\r\n") : nullptr;
      if (p != nullptr) rc = item[i].Assign(p, end != nullptr ? static_cast<int>(end - p) : static_cast<int>(strlen(p)));
      if (rc == kOk) rc = item[i].TrimWhitespace();
      p = end != nullptr ? end + 2 : nullptr;
    }
    return rc;
  }
  int Hex(int i, ByteString& out) const {
    out.Clear();
    return out.AppendHexDecoded(item[i].CStr());
  }
  int Number(int i) const { return static_cast<int>(strtol(item[i].CStr(), nullptr, 10)); }
  bool Final(int i) const { return strcasecmp(item[i].CStr(), "True") == 0; }

  ByteString item[kMaxItems];
  int rc = kOk;
};

}  // namespace

int KerberosClient::TestGssSetting(ConfigSetting* setting, const char*& result, bool* handled) {
  static const char* const kNames[] = {"TestGSSParseAPRep", "TestGSSParseAPReq", "TestGSSGetMic",
                                       "TestGSSGetMicBlock", "TestGSSVerifyMic", "TestGSSVerifyMicBlock",
                                       "TestGSSUNWrap", "TestGSSUNWrapBlock", "TestGSSWrap", "TestGSSWrapBlock"};
  int which = -1;
  for (int i = 0; i < 10 && which < 0; ++i) {
    if (setting->NameIs(kNames[i])) which = i;
  }
  *handled = which >= 0;
  if (which < 0) return 0;
  Items items;
  ByteString a, b, output, text;
  int rc = items.Split(setting->value);
  if (rc != kOk) return rc;
  if (which != 1) {
    CurrentEncryptionType = items.Number(0);
    rc = items.Hex(1, a);
    if (rc == kOk) rc = which == 0 ? SessionKey.CopyFrom(a) : ApRepSubkey.CopyFrom(a);
    if (rc != kOk) return rc;
  }
  switch (which) {
    case 0:  // session key; AP-REP token
      if ((rc = items.Hex(2, b)) != kOk || (rc = ReadApRep(b.Data(), b.Length())) != kOk) return rc;
      rc = text.AppendInt(ApRepSubkeyType);
      if (rc == kOk) rc = text.AppendText("\r\n");
      if (rc == kOk) rc = text.AppendHex(ApRepSubkey.Data(), ApRepSubkey.Length());
      if (rc == kOk) rc = text.AppendText("\r\n");
      if (rc == kOk) rc = text.AppendInt(RemoteSequenceNumber);
      return rc != kOk ? rc : ReturnConfigValue(result, text.CStr());
    case 1:  // the whole value is the AP-REQ token
      CheckClockSkew = 0;
      if ((rc = b.AppendHexDecoded(setting->value.CStr())) != kOk) return rc;
      rc = AcceptSecurityContext(b.Data(), b.Length(), 1, output);
      break;
    case 2:
    case 3:  // subkey; sequence number; message [; final]
      LocalSequenceNumber = items.Number(2);
      IsInitiator = 1;
      if ((rc = items.Hex(3, b)) != kOk) return rc;
      rc = which == 2 ? GetMic(b.Data(), b.Length(), output) : GetMicBlock(b.Data(), b.Length(), items.Final(4), output);
      break;
    case 4:
    case 5: {  // subkey; message; MIC token [; final]
      ByteString token;
      if ((rc = items.Hex(2, b)) != kOk || (rc = items.Hex(3, token)) != kOk) return rc;
      rc = which == 4 ? VerifyMic(token.Data(), token.Length(), b.Data(), b.Length())
                      : VerifyMicBlock(token.Data(), token.Length(), b.Data(), b.Length(), items.Final(4));
      break;
    }
    case 6:
    case 7:  // subkey; token [block; final]
      if ((rc = items.Hex(2, b)) != kOk) return rc;
      rc = which == 6 ? Unwrap(b.Data(), b.Length(), output) : UnwrapBlock(b.Data(), b.Length(), items.Final(3), output);
      break;
    default:  // subkey; sequence number; message [; final]
      LocalSequenceNumber = items.Number(2);
      if ((rc = items.Hex(3, b)) != kOk) return rc;
      rc = which == 8 ? Wrap(b.Data(), b.Length(), output) : WrapBlock(b.Data(), b.Length(), items.Final(4), output);
      break;
  }
  if (rc != kOk) return rc;
  if ((rc = text.AppendHex(output.Data(), output.Length())) != kOk) return rc;
  return ReturnConfigValue(result, text.CStr());
}

}  // namespace velquor

#endif  // VELQUOR_KERBEROS_TEST_SETTINGS
