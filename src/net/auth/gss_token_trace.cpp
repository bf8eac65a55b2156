// The readable dump of GSS-API tokens in the NTLM trace: SPNEGO negotiation
// tokens and the Kerberos 5 messages they carry.
#include "foundation/der/der_buffer.h"
#include "net/auth/ntlm_authenticator.h"

namespace velquor {

namespace {
constexpr const char* kSpnegoOid = "1.3.6.1.5.5.2";
constexpr const char* kKerberosOid = "1.2.840.113554.1.2.2";

// The INTEGER inside the content of a context-tagged element.
int TaggedInteger(const DerBuffer& outer, int index, int64_t& value) {
  DerBuffer inner;
  int rc = outer.GetElement(index, inner);
  return rc != kOk ? rc : inner.GetInteger(0, value);
}

int DumpTicket(const ByteString& content, ByteString& out, const char* prefix) {
  DerBuffer ticket;
  if (ticket.Assign(content.Data(), content.Length()) != kOk) return kOutOfMemory;
  int rc = ticket.StripHeader();  // Ticket ::= [APPLICATION 1] SEQUENCE
  if (rc == kOk) rc = ticket.StripHeader();
  int64_t version = 0;
  if (rc == kOk) rc = TaggedInteger(ticket, 0, version);
  if (rc == kOk) rc = out.AppendFormat("%sTicket: \r\n%s\tTkt-vno: %d\r\n", prefix, prefix, static_cast<int>(version));
  DerBuffer realmField;
  ByteString realm;
  if (rc == kOk) rc = ticket.GetElement(1, realmField);
  if (rc == kOk) rc = realmField.GetElement(0, realm);
  if (rc == kOk) rc = out.AppendFormat("%s\tRealm: %s\r\n", prefix, realm.CStr());
  DerBuffer nameField;
  if (rc == kOk) rc = ticket.GetElement(2, nameField);
  if (rc == kOk) rc = nameField.StripHeader();
  int64_t nameType = 0;
  if (rc == kOk) rc = TaggedInteger(nameField, 0, nameType);
  if (rc == kOk) rc = out.AppendFormat("%s\tPrincipal Name: type(%d)\r\n", prefix, static_cast<int>(nameType));
  DerBuffer names;
  if (rc == kOk) rc = nameField.GetElement(1, names);
  if (rc == kOk) rc = names.StripHeader();
  for (int i = 0; rc == kOk; ++i) {
    ByteString name;
    if (names.GetElement(i, name) != kOk) break;
    rc = out.AppendFormat("%s\t\tName: %s\r\n", prefix, name.CStr());
  }
  return rc;
}

int DumpMechToken(const ByteString& bytes, ByteString& out) {
  int rc = out.AppendFormat("\t\tFound mech token, length is %d. ", bytes.Length());
  if (rc != kOk) return rc;
  if (bytes.IsEmpty() || (bytes.Bytes()[0] & 0x60) != 0x60) return out.AppendText("\r\n");
  DerBuffer token;
  if (token.Assign(bytes.Data(), bytes.Length()) != kOk) return kOutOfMemory;
  rc = token.StripHeader();
  ByteString oid;
  if (rc == kOk) rc = token.GetOid(0, oid);
  if (rc != kOk) return rc;
  if (!oid.EqualsBytes(kKerberosOid, 20)) return out.AppendFormat("\t\tUnknown mech token, OID is %s\r\n", oid.CStr());
  ByteString ignored;
  uint8_t id = 0;
  rc = token.GetElement(1, ignored, &id);
  if (rc != kOk) return rc;
  static const char* const kKinds[] = {nullptr, "Kerberos KRB_AP_REQ token:\r\n", "Kerberos KRB_AP_REP token:\r\n",
                                       "Kerberos KRB_ERROR token:\r\n"};
  if (id < 1 || id > 3) return out.AppendFormat("Unknown type(%d)\r\n", id);
  rc = out.AppendText(kKinds[id]);
  ByteString message;
  if (rc == kOk) rc = token.GetElement(2, message);
  if (rc == kOk) rc = NtlmAuthenticator::DumpKerberosMessage(message, out, "\t\t\t");
  return rc;
}
}  // namespace

int NtlmAuthenticator::DumpKerberosMessage(const ByteString& element, ByteString& out, const char* prefix) {
  DerBuffer message;
  if (message.Assign(element.Data(), element.Length()) != kOk) return kOutOfMemory;
  int rc = message.StripHeader();
  int64_t version = 0;
  if (rc == kOk) rc = TaggedInteger(message, 0, version);
  if (rc == kOk) rc = out.AppendFormat("%sPvno : %d\r\n", prefix, static_cast<int>(version));
  int64_t type = 0;
  if (rc == kOk) rc = TaggedInteger(message, 1, type);
  if (rc != kOk) return rc;
  if (type == 30) return out.AppendText("NSG Type : KRB-ERROR (30)\r\n");
  if (type != 14) return out.AppendFormat("\t\tNSG Type : Unknown (%d)\r\n", static_cast<int>(type));
  rc = out.AppendFormat("%sNSG Type : AP-REQ (14)\r\n", prefix);
  DerBuffer optionsField;
  ByteString options;
  if (rc == kOk) rc = message.GetElement(2, optionsField);
  if (rc == kOk) rc = optionsField.GetElement(0, options);
  if (rc == kOk) {
    if (options.Length() >= 4) {
      const uint8_t b = options.Bytes()[options.Length() - 4];
      rc = out.AppendFormat("%sAPOptions: use-session-key(%d) mutual-required(%d) ", prefix, (b & 0x40) ? 1 : 0,
                            (b & 0x20) ? 1 : 0);
      if (rc == kOk) rc = out.AppendHex(options.Data(), options.Length());
      if (rc == kOk) rc = out.AppendText("\r\n");
    } else {
      rc = out.AppendFormat("%sAPOptions: Unknown\r\n", prefix);
    }
  }
  ByteString ticket;
  if (rc == kOk) rc = message.GetElement(3, ticket);
  if (rc == kOk) rc = DumpTicket(ticket, out, prefix);
  DerBuffer authenticator;
  if (rc == kOk) rc = message.GetElement(4, authenticator);
  if (rc == kOk) rc = authenticator.StripHeader();
  int64_t encryptionType = 0;
  if (rc == kOk) rc = TaggedInteger(authenticator, 0, encryptionType);
  if (rc == kOk) rc = out.AppendFormat("%sAuthenticator Encryption Type: %d\r\n", prefix, static_cast<int>(encryptionType));
  return rc;
}

int NtlmAuthenticator::DumpGssToken(const ByteString& bytes, ByteString& out) const {
  int rc = out.AppendText("Found GSS-API token:\r\n");
  DerBuffer token;
  if (rc == kOk && token.Assign(bytes.Data(), bytes.Length()) != kOk) rc = kOutOfMemory;
  if (rc == kOk) rc = token.StripHeader();
  ByteString oid;
  if (rc == kOk) rc = token.GetOid(0, oid);
  if (rc == kOk) rc = out.AppendFormat("\tOID: %s\r\n", oid.CStr());
  if (rc != kOk) return rc;
  if (!oid.EqualsBytes(kSpnegoOid, 13)) return out.AppendText("Unknown token OID.");
  rc = out.AppendText("\tFound SPNEGO token. ");
  DerBuffer negotiation;
  uint8_t tag = 0;
  if (rc == kOk) rc = token.GetElement(1, negotiation, &tag);
  if (rc != kOk) return rc;
  if (tag == 0xA1) return out.AppendText("Response token (NegTokenTarg).\r\n");
  if (tag != 0xA0) return out.AppendFormat("Unknown token type (%d).\r\n", tag);
  rc = out.AppendText("Init token (NegTokenInit):\r\n");
  if (rc == kOk) rc = negotiation.StripHeader();
  for (int i = 0; rc == kOk; ++i) {
    DerBuffer field;
    uint8_t fieldTag = 0;
    if (negotiation.GetElement(i, field, &fieldTag) != kOk) break;
    if (fieldTag == 0xA0) {
      rc = out.AppendText("\t\tFound mech types: \r\n");
      if (rc == kOk) rc = field.StripHeader();
      for (int j = 0; rc == kOk; ++j) {
        ByteString mech;
        if (field.GetOid(j, mech) != kOk) break;
        rc = out.AppendFormat("\t\t\t%s\r\n", mech.CStr());
      }
    } else if (fieldTag == 0xA2) {
      ByteString mechToken;
      rc = field.GetElement(0, mechToken);
      if (rc == kOk) rc = DumpMechToken(mechToken, out);
    }
  }
  return rc;
}

}  // namespace velquor
