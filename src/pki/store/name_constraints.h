// Name constraints of a CA (RFC 5280, 4.2.1.10) over the certificates below
// it in a chain: permitted and excluded subtrees of dNSName, iPAddress and
// rfc822Name names, judged against the subjectAltName entries of those
// kinds, the subject's emailAddress attributes and, for a leaf without a
// subjectAltName (whose common name the host-name check then reads), every
// common name in the one form both checks read it
// (CertificateFormats::ReadHostNameValue): a BMPString, UniversalString or
// UTF8String with "_" as much as a PrintableString, one of a single label
// too. A common name that does not read as a host name names no host and is
// not judged.
#pragma once

namespace velquor {

class Certificate;

namespace name_constraints {

// Whether the nameConstraints extension of ca lets it issue certificate:
// true when ca has none. False when the extension does not decode, is
// empty, or is critical and holds a form this check does not process (a
// directoryName, URI or other name, or a minimum or maximum distance); and
// when a name of certificate of a processed kind lies outside every
// permitted subtree of its kind or inside an excluded one, or when its
// names times the subtrees pass 2^20 comparisons. An undecodable
// subjectAltName of certificate counts as outside. isLeaf tells
// whether certificate is the last one of the chain (its common name may
// then be a host name).
bool Permit(const Certificate& ca, const Certificate& certificate, bool isLeaf);

}  // namespace name_constraints
}  // namespace velquor
