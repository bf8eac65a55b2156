// TlsCertificateSlot: the certificate of one side as a connection-state
// record keeps it: the encoded certificate and its key (the private part
// when this side owns it). It stands in for the certificate object of the
// components, which will give the same answers once it serves the engine.
#pragma once

#include <cstdint>
#include <memory>

#include "foundation/strings/inline_string.h"
#include "pki/x509/asymmetric_key.h"
#include "tls/suites/certificate_key_type.h"

namespace velquor {

class CertificateHandle;

// Where an own certificate came from: the store (a path or its bytes, by
// type), its password and the subject selected in it. Read-only once made;
// the slots that took one handle's selection share one record, and the
// store and password are wiped when the last holder lets it go.
struct TlsCertificateSource {
  int32_t storeType = 0;
  WipingStringBuffer store;
  WipingStringBuffer password;
  ByteString subject;
};

class TlsCertificateSlot : public TlsCertificateKeyHolder, public TlsCertificateKeySource {
 public:
  TlsCertificateSlot() = default;
  TlsCertificateSlot(const TlsCertificateSlot&) = delete;
  TlsCertificateSlot& operator=(const TlsCertificateSlot&) = delete;
  ~TlsCertificateSlot() = default;

  // Empties the certificate, the key and where they came from. 0.
  int Clear();
  // Encoded certificate, key with its private part and where they came
  // from; all three are shared with other, not copied (see key_). 0 or 200.
  int CopyFrom(const TlsCertificateSlot& other);
  // The encoded certificate and the (shared) key of other, without where
  // they came from: what a handshake record needs of the own certificate.
  // 0 or 200.
  int CopyCertificateFrom(const TlsCertificateSlot& other);
  // Opens the store (a path or its bytes, by storeType) with the password,
  // selects the subject and takes the selected certificate with its key;
  // the four values are kept beside them. 0 or the store's code (the slot is
  // then empty, the four values kept).
  int Load(int storeType, const ByteString& store, const char* password, const char* subject);
  // Encoded := the DER bytes of the handle's selected certificate, Key := its
  // current key (with the private part the store holds), shared with the
  // slots that took the same selection from the same handle while any of
  // them holds it. With withSource the handle's store type, store, password
  // and subject become the slot's source, shared the same way; else the
  // source is left as it is. 0 or a code.
  int TakeSelected(CertificateHandle& handle, bool withSource = false);
  // Encoded := the DER bytes, Key := the public key of the certificate they
  // hold. 0 or the decoder's code (the slot then emptied).
  int SetCertificate(const char* der, int length);
  // The slot holds a certificate or a key.
  bool IsLoaded() const { return !Encoded().IsEmpty() || Key().type != AsymmetricKey::kNone; }

  // The encoded certificate (empty for none). It is read-only and shared
  // like the key: by the slot's copies and by the slots that took one
  // handle's selection.
  const ByteString& Encoded() const { return encoded_ != nullptr ? *encoded_ : EmptyText(); }
  // Encoded := length bytes of der, without a key (empty for length 0).
  // 0 or 200.
  int SetEncoded(const char* der, int length);

  // The key; one of type kNone when the slot holds none.
  const AsymmetricKey& Key() const;
  // Key := a copy of key (made apart from the slots this one shares it
  // with). 0, 200 or the copy's code.
  int SetKey(const AsymmetricKey& key);
  // The key for writing, made apart from the slots this one shares it with
  // first; null when memory runs out.
  AsymmetricKey* MutableKey();

  AsymmetricKey* CurrentKey() override { return key_ != nullptr && key_->type != AsymmetricKey::kNone ? key_.get() : nullptr; }
  int ReadCertificateKey(int& keyType, int& curveIndex) override;
  // An RSA key whose certificate names it id-RSASSA-PSS: it signs with the
  // rsa_pss_pss schemes only, an rsaEncryption key with rsa_pss_rsae.
  bool HasRsaPssKey() const;

  // The store the certificate was loaded from (type 0 and empty texts for a
  // certificate given directly).
  int StoreType() const { return source_ != nullptr ? source_->storeType : 0; }
  const ByteString& Store() const { return source_ != nullptr ? source_->store : EmptyText(); }
  const ByteString& Password() const { return source_ != nullptr ? source_->password : EmptyText(); }
  const ByteString& Subject() const { return source_ != nullptr ? source_->subject : EmptyText(); }
  // The record behind those four (null when the slot has none).
  const TlsCertificateSource* Source() const { return source_.get(); }

 private:
  static const ByteString& EmptyText();

  std::shared_ptr<const ByteString> encoded_;
  std::shared_ptr<const TlsCertificateSource> source_;
  // Made when a key is set, wiped when the last holder lets it go. Copies of
  // the slot (the engine's own certificate and its handshake records) share
  // it: a key is large, and the copies only read it. A key taken from a
  // handle (TakeSelected) is also shared by the other slots that took the
  // same selection from that handle (a server's connections); keyTaken_
  // marks it, so that SetKey never writes into it.
  std::shared_ptr<AsymmetricKey> key_;
  bool keyTaken_ = false;
};

}  // namespace velquor
