// MIT libkrb5's message codec as the oracle of the Kerberos message tests:
// its decoders read what the client builds (AS-REQ, TGS-REQ, AP-REQ,
// authenticator) and its encoders build what a KDC sends (KRB-ERROR with
// METHOD-DATA and ETYPE-INFO2, AS-REP and TGS-REP with their encrypted
// parts). These functions are exported by libkrb5 for MIT's own programs
// and not declared in its public header; their prototypes are MIT's.
#pragma once

#include <krb5.h>

#include <string>
#include <vector>

#include "mit_crypto.h"

// MIT's in-memory ETYPE-INFO2 entry (k5-int.h).
struct mit_etype_info_entry {
  krb5_magic magic;
  krb5_enctype etype;
  unsigned int length;
  krb5_octet* salt;
  krb5_data s2kparams;
};

extern "C" {
krb5_error_code decode_krb5_as_req(const krb5_data*, krb5_kdc_req**);
krb5_error_code decode_krb5_tgs_req(const krb5_data*, krb5_kdc_req**);
krb5_error_code decode_krb5_ap_req(const krb5_data*, krb5_ap_req**);
krb5_error_code decode_krb5_authenticator(const krb5_data*, krb5_authenticator**);
krb5_error_code encode_krb5_error(const krb5_error*, krb5_data**);
krb5_error_code encode_krb5_etype_info2(mit_etype_info_entry* const*, krb5_data**);
krb5_error_code encode_krb5_padata_sequence(krb5_pa_data* const*, krb5_data**);
krb5_error_code encode_krb5_as_rep(const krb5_kdc_rep*, krb5_data**);
krb5_error_code encode_krb5_tgs_rep(const krb5_kdc_rep*, krb5_data**);
krb5_error_code encode_krb5_enc_kdc_rep_part(const krb5_enc_kdc_rep_part*, krb5_data**);
krb5_error_code encode_krb5_ticket(const krb5_ticket*, krb5_data**);
void krb5_free_kdc_req(krb5_context, krb5_kdc_req*);
void krb5_free_ap_req(krb5_context, krb5_ap_req*);
}

// An ETYPE-INFO2 entry without a salt (k5-int.h).
constexpr unsigned int kMitNoSalt = 0xFFFFFFFFu;

namespace velquor {
namespace mit {

inline std::string Take(krb5_data* d) {
  std::string out(d->data, d->length);
  krb5_free_data(Shared().get(), d);
  return out;
}

inline krb5_principal Principal(const std::string& text) {
  krb5_principal p = nullptr;
  krb5_parse_name(Shared().get(), text.c_str(), &p);
  return p;
}

inline std::string Unparse(krb5_const_principal p) {
  char* text = nullptr;
  if (krb5_unparse_name(Shared().get(), p, &text) != 0) return "";
  std::string out(text);
  krb5_free_unparsed_name(Shared().get(), text);
  return out;
}

// The plaintext of an EncryptedData's cipher under key and usage, or "" when
// it does not decrypt.
inline std::string DecryptEncData(const krb5_enc_data& data, int etype, const std::string& key, int usage) {
  krb5_keyblock k = Key(etype, key);
  std::string out(data.ciphertext.length, '\0');
  krb5_data plain = Data(out);
  if (krb5_c_decrypt(Shared().get(), &k, usage, nullptr, &data, &plain) != 0) return "";
  out.resize(plain.length);
  return out;
}

// One PA-DATA of the given type and value.
inline krb5_pa_data PaData(int type, std::string& value) {
  krb5_pa_data pa{};
  pa.magic = KV5M_PA_DATA;
  pa.pa_type = type;
  pa.length = static_cast<unsigned int>(value.size());
  pa.contents = reinterpret_cast<krb5_octet*>(value.data());
  return pa;
}

// METHOD-DATA of the entries.
inline std::string PaDataSequence(std::vector<krb5_pa_data> entries) {
  std::vector<krb5_pa_data*> list;
  for (krb5_pa_data& e : entries) list.push_back(&e);
  list.push_back(nullptr);
  krb5_data* out = nullptr;
  if (encode_krb5_padata_sequence(list.data(), &out) != 0) return "";
  return Take(out);
}

struct EtypeInfo2 {
  int etype;
  std::string salt;       // "" for none
  std::string s2kparams;  // "" for none
};

inline std::string EncodeEtypeInfo2(std::vector<EtypeInfo2> entries) {
  std::vector<mit_etype_info_entry> items(entries.size());
  std::vector<mit_etype_info_entry*> list;
  for (size_t i = 0; i < entries.size(); ++i) {
    items[i].etype = entries[i].etype;
    items[i].length = entries[i].salt.empty() ? kMitNoSalt : static_cast<unsigned int>(entries[i].salt.size());
    items[i].salt = reinterpret_cast<krb5_octet*>(entries[i].salt.data());
    items[i].s2kparams = Data(entries[i].s2kparams);
    list.push_back(&items[i]);
  }
  list.push_back(nullptr);
  krb5_data* out = nullptr;
  if (encode_krb5_etype_info2(list.data(), &out) != 0) return "";
  return Take(out);
}

// A KRB-ERROR from the KDC of realm with an optional e-data.
inline std::string KrbError(int code, const std::string& realm, const std::string& eData, bool withClientTime) {
  krb5_error e{};
  e.magic = KV5M_ERROR;
  if (withClientTime) {
    e.ctime = 1700000000;
    e.cusec = 5;
  }
  e.stime = 1700000001;
  e.susec = 7;
  e.error = static_cast<krb5_ui_4>(code);
  e.server = Principal("krbtgt/" + realm + "@" + realm);
  std::string edata = eData;
  e.e_data = Data(edata);
  krb5_data* out = nullptr;
  const krb5_error_code rc = encode_krb5_error(&e, &out);
  krb5_free_principal(Shared().get(), e.server);
  return rc != 0 ? "" : Take(out);
}

// A ticket for the server whose encrypted part is 40 bytes of 't'.
inline std::string EncodeTicket(const std::string& server) {
  std::string cipher(40, 't');
  krb5_ticket ticket{};
  ticket.magic = KV5M_TICKET;
  ticket.server = Principal(server);
  ticket.enc_part.magic = KV5M_ENC_DATA;
  ticket.enc_part.enctype = 18;
  ticket.enc_part.kvno = 1;
  ticket.enc_part.ciphertext = Data(cipher);
  krb5_data* out = nullptr;
  const krb5_error_code rc = encode_krb5_ticket(&ticket, &out);
  krb5_free_principal(Shared().get(), ticket.server);
  return rc != 0 ? "" : Take(out);
}

// What a KDC reply carries; the encrypted part is encrypted under key with usage.
struct Reply {
  bool as = true;
  std::string client;  // "alice@R"
  std::string server;  // "krbtgt/R@R" or the service
  int32_t nonce = 0;
  int sessionType = 18;
  std::string sessionKey = std::string(32, 's');
  int replyType = 18;  // the etype of the encrypted part
  std::string replyKey;
  std::vector<krb5_pa_data> padata;
};

inline std::string EncodeReply(Reply r) {
  krb5_context ctx = Shared().get();
  krb5_keyblock session = Key(r.sessionType, r.sessionKey);
  krb5_last_req_entry none{KV5M_LAST_REQ_ENTRY, 0, 0};
  krb5_last_req_entry* lastReq[] = {&none, nullptr};
  krb5_enc_kdc_rep_part part{};
  part.magic = KV5M_ENC_KDC_REP_PART;
  part.msg_type = r.as ? KRB5_AS_REP : KRB5_TGS_REP;
  part.session = &session;
  part.last_req = lastReq;
  part.nonce = r.nonce;
  part.flags = 0x40000000;
  part.times.authtime = 1700000000;
  part.times.endtime = 1700036000;
  part.server = Principal(r.server);
  krb5_data* plain = nullptr;
  if (encode_krb5_enc_kdc_rep_part(&part, &plain) != 0) return "";
  krb5_keyblock replyKey = Key(r.replyType, r.replyKey);
  size_t length = 0;
  krb5_c_encrypt_length(ctx, r.replyType, plain->length, &length);
  std::string cipher(length, '\0');
  krb5_kdc_rep rep{};
  rep.magic = KV5M_KDC_REP;
  rep.msg_type = r.as ? KRB5_AS_REP : KRB5_TGS_REP;
  rep.enc_part.magic = KV5M_ENC_DATA;
  rep.enc_part.enctype = r.replyType;
  rep.enc_part.ciphertext = Data(cipher);
  krb5_c_encrypt(ctx, &replyKey, r.as ? 3 : 8, nullptr, plain, &rep.enc_part);
  krb5_free_data(ctx, plain);
  std::string ticketCipher(40, 't');
  krb5_ticket ticket{};
  ticket.magic = KV5M_TICKET;
  ticket.server = part.server;
  ticket.enc_part.magic = KV5M_ENC_DATA;
  ticket.enc_part.enctype = 18;
  ticket.enc_part.kvno = 1;
  ticket.enc_part.ciphertext = Data(ticketCipher);
  rep.ticket = &ticket;
  rep.client = Principal(r.client);
  std::vector<krb5_pa_data*> padata;
  for (krb5_pa_data& p : r.padata) padata.push_back(&p);
  padata.push_back(nullptr);
  if (!r.padata.empty()) rep.padata = padata.data();
  krb5_data* out = nullptr;
  const krb5_error_code rc = r.as ? encode_krb5_as_rep(&rep, &out) : encode_krb5_tgs_rep(&rep, &out);
  krb5_free_principal(ctx, part.server);
  krb5_free_principal(ctx, rep.client);
  return rc != 0 ? "" : Take(out);
}

}  // namespace mit
}  // namespace velquor
