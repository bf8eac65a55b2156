// A python fragment for the mail tests' scripted peers: a server's side of
// NTLM. ntlm_challenge() is the peer's own type 2 message (fixed challenge);
// ntlm_check(type3) checks the NTLMv2 proof of an authenticate message
// against the password in the peer folder's "password" file, logs "MATCH" or
// "WRONG" with the domain and user, and returns whether it matched.
#pragma once

namespace velquor::mail_test {

inline constexpr const char* kNtlmPeerFunctions = R"(
import base64, hmac, hashlib, struct
from impacket import ntlm
NTLM_CHALLENGE = bytes(range(1, 9))
def ntlm_challenge():
    target = "SERVER".encode("utf-16-le")
    info = struct.pack("<HH", 2, 14) + "EXAMPLE".encode("utf-16-le") + struct.pack("<HH", 0, 0)
    flags = 0x00800205 | 0x00080000
    return (b"NTLMSSP\0" + struct.pack("<IHHI", 2, len(target), len(target), 56) + struct.pack("<I", flags) +
            NTLM_CHALLENGE + b"\0" * 8 + struct.pack("<HHI", len(info), len(info), 56 + len(target)) + b"\0" * 8 +
            target + info)
def ntlm_is_type1(token):
    return base64.b64decode(token)[:12] == b"NTLMSSP\0\1\0\0\0"
def ntlm_check(token):
    m = ntlm.NTLMAuthChallengeResponse()
    m.fromString(base64.b64decode(token))
    user = m["user_name"].decode("utf-16-le")
    domain = m["domain_name"].decode("utf-16-le")
    nt = m["ntlm"]
    key = ntlm.NTOWFv2(user, open(folder + "/password").read(), domain)
    ok = len(nt) > 16 and hmac.new(key, NTLM_CHALLENGE + nt[16:], hashlib.md5).digest() == nt[:16]
    log(("MATCH " if ok else "WRONG ") + domain + " " + user)
    return ok
)";

}  // namespace velquor::mail_test
