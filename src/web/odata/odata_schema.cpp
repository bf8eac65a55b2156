// The schema records: reading each from its element of a metadata document,
// copying, the namespace stripping and the lookups.
#include "web/odata/odata_schema.h"

#include <cstring>
#include <new>

#include "foundation/core/result_codes.h"

namespace velquor {

namespace {

// An absent attribute and an empty one both read as "", so callers can compare or assign the
// result without a null test, but they cannot tell the two cases apart.
const char* Attr(XmlDomReader& reader, const char* name) {
  const char* v = reader.FindAttribute(name);
  return v != nullptr ? v : "";
}

// Reads the element the reader stands on, so a caller moves there first; an element without text
// reads as "".
const char* ElementText(XmlDomReader& reader) {
  const char* t = reader.parser.Document().GetText();
  return t != nullptr ? t : "";
}

// The reader's path when a record starts, from which its child paths are
// built; growing strings, so deep paths fit whatever their length.
class PathBase {
 public:
  // A constructor cannot return a result code, so a failed copy of the path is kept in ok_. Each
  // loader tests ok() before its first move, since the later paths are all built on saved_.
  explicit PathBase(XmlDomReader& reader) : reader_(reader) { ok_ = saved_.Assign(reader.parser.CurrentPath()) == kOk; }
  bool ok() const { return ok_; }
  // Moves to saved path + suffix (a format with one %d); 0 when it moved.
  int MoveTo(const char* suffix, int n = 0) {
    // The saved path goes in through "%s", so a percent sign in it is never taken as a format;
    // only the suffix is one. With "/Property[%d]" and n = 2 the saved path gains "/Property[2]".
    // A suffix without %d leaves n unused.
    if (path_.Format("%s", saved_.Data()) != kOk || path_.AppendFormat(suffix, n) != kOk) return kOutOfMemory;
    return reader_.SetXPath(path_.Data());
  }
  // Loaders call this before they succeed, because their own caller goes on reading attributes
  // from the element where the record started.
  int Back() { return reader_.SetXPath(saved_.Data()); }

 private:
  XmlDomReader& reader_;
  ByteString saved_;
  ByteString path_;
  bool ok_ = false;
};

// The copy belongs to the caller. A CopyTo that fails half way deletes the partial copy, so the
// result is either a whole record or nullptr. T needs a default constructor and a CopyTo that
// accepts another T.
template <typename T>
T* CloneOf(const T& source) {
  T* copy = new (std::nothrow) T();
  if (copy != nullptr && source.CopyTo(*copy) != kOk) {
    delete copy;
    return nullptr;
  }
  return copy;
}

int Copy(ByteString& to, const ByteString& from) { return to.CopyFrom(from); }

}  // namespace

// ---- ODataSchemaElement -------------------------------------------------------

int ODataSchemaElement::CopyTo(ODataSchemaElement& t) const {
  if (Copy(t.Namespace, Namespace) != kOk || Copy(t.Name, Name) != kOk || Copy(t.Description, Description) != kOk ||
      Copy(t.Summary, Summary) != kOk) {
    return kOutOfMemory;
  }
  t.CsdlVersion = CsdlVersion;
  return kOk;
}

// The shared first step of the loaders below. It must leave the reader on the element it was
// called on, because the derived loaders read their own attributes right after it.
int ODataSchemaElement::Load(const char* ns, XmlDomReader& reader, int csdlVersion) {
  if (Namespace.Assign(ns) != kOk || Name.Assign(Attr(reader, "Name")) != kOk) return kOutOfMemory;
  // The Documentation element belongs to the formats before 4.0; for a 4.0 document Summary and
  // Description are not touched.
  if (csdlVersion < kCsdlV4) {
    PathBase base(reader);
    if (!base.ok()) return kOutOfMemory;
    // A record without this element is no error: the move fails, the assignment is skipped and
    // loading goes on. Only want of memory for the text ends the load.
    if (base.MoveTo("/Documentation/Summary") == kOk && Summary.Assign(ElementText(reader)) != kOk) {
      return kOutOfMemory;
    }
    if (base.MoveTo("/Documentation/LongDescription") == kOk && Description.Assign(ElementText(reader)) != kOk) {
      return kOutOfMemory;
    }
    const int rc = base.Back();
    if (rc != kOk) return rc;
  }
  CsdlVersion = csdlVersion;
  return kOk;
}

// Cuts the record's own namespace and the separator after it from a qualified name. With Namespace
// "Shop" (4), "Shop.Order" has 10 characters, more than 5, so the first 5 go and "Order" is left.
// A name that begins otherwise, such as "Edm.String", comes back whole.
int ODataSchemaElement::StripNamespace(const char* qualifiedName, ByteString& out) const {
  if (qualifiedName == nullptr) qualifiedName = "";
  if (out.Assign(qualifiedName) != kOk) return kOutOfMemory;
  const int nsLength = Namespace.Length();
  if (std::strncmp(qualifiedName, Namespace.Data(), static_cast<size_t>(nsLength)) != 0) return kOk;
  const int length = out.Length();
  if (length > nsLength + 1) return out.DropFront(nsLength + 1);
  // The namespace and one more character, "Shop." in the example, leaves an empty name.
  if (length == nsLength + 1) return out.Clear();
  // The name is the bare namespace with nothing after it. This is an error, and the loaders that
  // call this method pass it on, so the whole record fails to load.
  return kArrayIndexOutOfRange;
}

// ---- Entity sets and properties ----------------------------------------------------

int ODataSchemaEntitySet::CopyTo(ODataSchemaElement& target) const {
  // The cast is unchecked: target must really be an ODataSchemaEntitySet. The same holds for the
  // other CopyTo overrides; CloneOf meets it by creating the copy with the source's type.
  auto& t = static_cast<ODataSchemaEntitySet&>(target);
  if (ODataSchemaElement::CopyTo(t) != kOk) return kOutOfMemory;
  return Copy(t.EntityType, EntityType);
}
ODataSchemaEntitySet* ODataSchemaEntitySet::Clone() const { return CloneOf(*this); }

int ODataSchemaEntitySet::Load(const char* ns, XmlDomReader& reader, int csdlVersion) {
  const int rc = ODataSchemaElement::Load(ns, reader, csdlVersion);
  if (rc != kOk) return rc;
  return EntityType.Assign(Attr(reader, "EntityType"));
}

int ODataSchemaProperty::CopyTo(ODataSchemaElement& target) const {
  auto& t = static_cast<ODataSchemaProperty&>(target);
  if (ODataSchemaElement::CopyTo(t) != kOk || Copy(t.Attributes, Attributes) != kOk || Copy(t.Type, Type) != kOk) {
    return kOutOfMemory;
  }
  t.Nullable = Nullable;
  return kOk;
}
ODataSchemaProperty* ODataSchemaProperty::Clone() const { return CloneOf(*this); }

int ODataSchemaProperty::Load(const char* ns, XmlDomReader& reader, int csdlVersion) {
  int rc = ODataSchemaElement::Load(ns, reader, csdlVersion);
  if (rc != kOk) return rc;
  // The value for a property that has no Nullable attribute; the loop below replaces it when there
  // is one.
  Nullable = 1;
  const int count = reader.AttributeCount();
  for (int i = 0; i < count; ++i) {
    const char* name = reader.GetAttributeName(i);
    const char* value = reader.GetAttributeValue(i);
    if (name == nullptr) name = "";
    if (value == nullptr) value = "";
    // Rebuilds the attribute list as text in document order, with one space between the items:
    // Name="Id" Type="Edm.Int32". The text is appended, so it relies on Attributes being empty at
    // the start, as it is for the new property that ODataSchemaComplexType::Load makes on each
    // turn.
    if ((i > 0 && Attributes.AppendChar(' ') != kOk) || Attributes.AppendText(name) != kOk ||
        Attributes.AppendText("=\"") != kOk || Attributes.AppendText(value) != kOk || Attributes.AppendChar('"') != kOk) {
      return kOutOfMemory;
    }
    if (AsciiEqualNocase(name, "Type") != 0) {
      if (Type.Assign(value) != kOk) return kOutOfMemory;
    } else if (AsciiEqualNocase(name, "Nullable") != 0) {
      Nullable = AsciiEqualNocase(value, "true");
    }
  }
  return kOk;
}

// Decided by the prefix alone: "Edm.Int32" gives 0, "Shop.Address" gives 1, and so does an empty
// Type.
int ODataSchemaProperty::IsComplexType() const { return Type.StartsWith("Edm.") ? 0 : 1; }

// ---- Navigation properties -------------------------------------------------------

int ODataSchemaRecord::CopyTo(ODataSchemaRecord& t) const {
  if (Copy(t.Property, Property) != kOk || Copy(t.ReferencedProperty, ReferencedProperty) != kOk) return kOutOfMemory;
  return kOk;
}
ODataSchemaRecord* ODataSchemaRecord::Clone() const { return CloneOf(*this); }

int ODataSchemaNavigationProperty::CopyTo(ODataSchemaElement& target) const {
  auto& t = static_cast<ODataSchemaNavigationProperty&>(target);
  if (ODataSchemaElement::CopyTo(t) != kOk || Copy(t.Relationship, Relationship) != kOk ||
      Copy(t.QualifiedRelationship, QualifiedRelationship) != kOk || Copy(t.FromRole, FromRole) != kOk ||
      Copy(t.ToRole, ToRole) != kOk || Copy(t.FromRoleDescription, FromRoleDescription) != kOk ||
      Copy(t.FromRoleEntity, FromRoleEntity) != kOk || Copy(t.FromRoleSummary, FromRoleSummary) != kOk ||
      Copy(t.ToRoleDescription, ToRoleDescription) != kOk || Copy(t.ToRoleEntity, ToRoleEntity) != kOk ||
      Copy(t.ToRoleSummary, ToRoleSummary) != kOk || Copy(t.Type, Type) != kOk || Copy(t.Partner, Partner) != kOk) {
    return kOutOfMemory;
  }
  t.OnDelete = OnDelete;
  t.FromRoleMultiplicity = FromRoleMultiplicity;
  t.ToRoleMultiplicity = ToRoleMultiplicity;
  t.Nullable = Nullable;
  t.ContainsTarget = ContainsTarget;
  // Constraints are appended to the target's list, not put in place of it, so the target should
  // start with an empty one, as a new clone does.
  for (int i = 0; i < ReferentialConstraints.Count(); ++i) {
    ODataSchemaRecord* r = const_cast<LazyPointerArray<ODataSchemaRecord>&>(ReferentialConstraints).At(i);
    if (r == nullptr || t.ReferentialConstraints.AppendCopy(*r) != kOk) return kOutOfMemory;
  }
  t.RefConstraintIndex = RefConstraintIndex;
  return kOk;
}
ODataSchemaNavigationProperty* ODataSchemaNavigationProperty::Clone() const { return CloneOf(*this); }

int ODataSchemaNavigationProperty::Load(const char* ns, XmlDomReader& reader, int csdlVersion) {
  int rc = ODataSchemaElement::Load(ns, reader, csdlVersion);
  if (rc != kOk) return rc;
  // Before 4.0 a navigation property names an association and two roles, and has no type of its
  // own here. ODataSchemaAssociation::FindEnd is what turns a role name into an end with its
  // entity.
  if (csdlVersion != kCsdlV4) {
    if (QualifiedRelationship.Assign(Attr(reader, "Relationship")) != kOk) return kOutOfMemory;
    rc = StripNamespace(QualifiedRelationship.Data(), Relationship);
    if (rc != kOk) return rc;
    if (FromRole.Assign(Attr(reader, "FromRole")) != kOk || ToRole.Assign(Attr(reader, "ToRole")) != kOk) {
      return kOutOfMemory;
    }
    // This branch reads none of the three from the document, so they get fixed values.
    Nullable = 1;
    ContainsTarget = 0;
    OnDelete = 0;
    return kOk;
  }
  if (Type.Assign(Attr(reader, "Type")) != kOk || Partner.Assign(Attr(reader, "Partner")) != kOk) return kOutOfMemory;
  // The two defaults differ: without the attributes, Nullable is 1 and ContainsTarget is 0.
  Nullable = AsciiEqualNocase(Attr(reader, "Nullable"), "false") != 0 ? 0 : 1;
  ContainsTarget = AsciiEqualNocase(Attr(reader, "ContainsTarget"), "true");
  // These moves are relative to the navigation property, unlike those of PathBase, so each
  // successful one has to be undone with "..".
  if (reader.SetXPath("OnDelete") == kOk) {
    const char* action = Attr(reader, "Action");
    // Codes: 1 Cascade, 2 SetNull, 3 SetDefault, and 0 for another action or none.
    OnDelete = AsciiEqualNocase(action, "Cascade") != 0   ? 1
               : AsciiEqualNocase(action, "SetNull") != 0 ? 2
               : AsciiEqualNocase(action, "SetDefault") != 0 ? 3
                                                              : 0;
    // Without this step the ReferentialConstraint paths below would be looked up under OnDelete.
    rc = reader.SetXPath("..");
    if (rc != kOk) return rc;
  }
  ReferentialConstraints.Clear();
  RefConstraintIndex = 0;
  ByteString step;
  // XPath positions count from 1, and the first position without an element ends the loop: with
  // two constraints, n = 1 and 2 are read and n = 3 breaks out.
  for (int n = 1;; ++n) {
    if (step.Format("ReferentialConstraint[%d]", n) != kOk) return kOutOfMemory;
    if (reader.SetXPath(step.Data()) != kOk) break;
    ODataSchemaRecord* record = ReferentialConstraints.AppendNew();
    if (record == nullptr) return kOutOfMemory;
    if (record->Property.Assign(Attr(reader, "Property")) != kOk ||
        record->ReferencedProperty.Assign(Attr(reader, "ReferencedProperty")) != kOk) {
      return kOutOfMemory;
    }
    rc = reader.SetXPath("..");
    if (rc != kOk) return rc;
  }
  // The failed move left an error on the reader; the load succeeded.
  reader.ClearLastError();
  return kOk;
}

const char* ODataSchemaNavigationProperty::GetRefConstraintProperty() {
  // Covers an empty list too, where even index 0 is out of range. Both getters read the record at
  // RefConstraintIndex, so for one index their results form a pair.
  if (RefConstraintIndex < 0 || RefConstraintIndex >= ReferentialConstraints.Count()) return "";
  ODataSchemaRecord* r = ReferentialConstraints.At(RefConstraintIndex);
  return r != nullptr ? r->Property.Data() : "";
}

const char* ODataSchemaNavigationProperty::GetRefConstraintReferencedProperty() {
  if (RefConstraintIndex < 0 || RefConstraintIndex >= ReferentialConstraints.Count()) return "";
  ODataSchemaRecord* r = ReferentialConstraints.At(RefConstraintIndex);
  return r != nullptr ? r->ReferencedProperty.Data() : "";
}

// ---- Associations ------------------------------------------------------------------

int ODataSchemaAssociationEnd::CopyTo(ODataSchemaElement& target) const {
  auto& t = static_cast<ODataSchemaAssociationEnd&>(target);
  if (ODataSchemaElement::CopyTo(t) != kOk || Copy(t.Role, Role) != kOk || Copy(t.Type, Type) != kOk ||
      Copy(t.Entity, Entity) != kOk) {
    return kOutOfMemory;
  }
  t.Multiplicity = Multiplicity;
  t.OnDeleteCascade = OnDeleteCascade;
  return kOk;
}
ODataSchemaAssociationEnd* ODataSchemaAssociationEnd::Clone() const { return CloneOf(*this); }

int ODataSchemaAssociationEnd::Load(const char* ns, XmlDomReader& reader) {
  // Takes no version, because associations exist only in the formats before 4.0.
  int rc = ODataSchemaElement::Load(ns, reader, kCsdlV3);
  if (rc != kOk) return rc;
  if (Role.Assign(Attr(reader, "Role")) != kOk || Type.Assign(Attr(reader, "Type")) != kOk) return kOutOfMemory;
  // Type keeps the qualified name and Entity gets the short one: "Shop.Customer" in namespace
  // "Shop" gives "Customer".
  rc = StripNamespace(Type.Data(), Entity);
  if (rc != kOk) return rc;
  const char* m = Attr(reader, "Multiplicity");
  // "1" gives 1, "*" gives 2, and anything else, "0..1" or a missing attribute included, gives 0.
  Multiplicity = AsciiEqualNocase(m, "1") != 0 ? 1 : AsciiEqualNocase(m, "*") != 0 ? 2 : 0;
  PathBase base(reader);
  if (!base.ok()) return kOutOfMemory;
  if (base.MoveTo("/OnDelete") == kOk) OnDeleteCascade = AsciiEqualNocase(Attr(reader, "Action"), "Cascade");
  return base.Back();
}

int ODataSchemaAssociation::CopyTo(ODataSchemaElement& target) const {
  auto& t = static_cast<ODataSchemaAssociation&>(target);
  if (ODataSchemaElement::CopyTo(t) != kOk || End1.CopyTo(t.End1) != kOk || End2.CopyTo(t.End2) != kOk) {
    return kOutOfMemory;
  }
  return kOk;
}
ODataSchemaAssociation* ODataSchemaAssociation::Clone() const { return CloneOf(*this); }

int ODataSchemaAssociation::Load(const char* ns, XmlDomReader& reader) {
  int rc = ODataSchemaElement::Load(ns, reader, kCsdlV3);
  if (rc != kOk) return rc;
  PathBase base(reader);
  if (!base.ok()) return kOutOfMemory;
  // A missing end is no error; a present one that fails to load fails the association. The ends
  // take the association's namespace, which they need to shorten their types.
  if (base.MoveTo("/End[1]") == kOk && (rc = End1.Load(Namespace.Data(), reader)) != kOk) return rc;
  // The path is built from the saved one, so it starts at the association although the reader
  // still stands on the first end.
  if (base.MoveTo("/End[2]") == kOk && (rc = End2.Load(Namespace.Data(), reader)) != kOk) return rc;
  return base.Back();
}

// Role names match without regard to case, and End1 wins if both ends carry the same role. The
// pointer leads into this association and is valid only as long as it lives; an unknown role gives
// nullptr.
ODataSchemaAssociationEnd* ODataSchemaAssociation::FindEnd(const char* role) {
  if (AsciiEqualNocase(End1.Role.Data(), role) != 0) return &End1;
  if (AsciiEqualNocase(End2.Role.Data(), role) != 0) return &End2;
  return nullptr;
}

// ---- Complex and entity types ------------------------------------------------------

int ODataSchemaComplexType::CopyTo(ODataSchemaElement& target) const {
  auto& t = static_cast<ODataSchemaComplexType&>(target);
  if (ODataSchemaElement::CopyTo(t) != kOk) return kOutOfMemory;
  // Adds to the properties the target already has, so a true copy needs a target without any.
  for (int i = 0; i < Properties.Count(); ++i) {
    ODataSchemaProperty* p = const_cast<LazyPointerArray<ODataSchemaProperty>&>(Properties).At(i);
    if (p == nullptr || t.Properties.AppendCopy(*p) != kOk) return kOutOfMemory;
  }
  return kOk;
}
ODataSchemaComplexType* ODataSchemaComplexType::Clone() const { return CloneOf(*this); }

int ODataSchemaComplexType::Load(const char* ns, XmlDomReader& reader, int csdlVersion) {
  int rc = ODataSchemaElement::Load(ns, reader, csdlVersion);
  if (rc != kOk) return rc;
  PathBase base(reader);
  if (!base.ok()) return kOutOfMemory;
  for (int n = 1; base.MoveTo("/Property[%d]", n) == kOk; ++n) {
    // A new object each turn, since ODataSchemaProperty::Load appends to Attributes. It joins the
    // list only after it has loaded whole.
    ODataSchemaProperty property;
    rc = property.Load(Namespace.Data(), reader, csdlVersion);
    if (rc == kOk) rc = Properties.AppendCopy(property);
    if (rc != kOk) return rc;
  }
  return base.Back();
}

int ODataSchemaEntityType::CopyTo(ODataSchemaElement& target) const {
  auto& t = static_cast<ODataSchemaEntityType&>(target);
  // Copies the shared fields and the properties; only the keys and the navigation properties are
  // left to do here.
  if (ODataSchemaComplexType::CopyTo(t) != kOk) return kOutOfMemory;
  for (int i = 0; i < Keys.Count(); ++i) {
    if (t.Keys.AppendText(Keys.GetItem(i)) != kOk) return kOutOfMemory;
  }
  for (int i = 0; i < NavigationProperties.Count(); ++i) {
    ODataSchemaNavigationProperty* p =
        const_cast<LazyPointerArray<ODataSchemaNavigationProperty>&>(NavigationProperties).At(i);
    if (p == nullptr || t.NavigationProperties.AppendCopy(*p) != kOk) return kOutOfMemory;
  }
  return kOk;
}
ODataSchemaEntityType* ODataSchemaEntityType::Clone() const { return CloneOf(*this); }

int ODataSchemaEntityType::Load(const char* ns, XmlDomReader& reader, int csdlVersion) {
  // The properties are read first, and the reader is back on the entity type afterwards, so the
  // path saved next is the right base.
  int rc = ODataSchemaComplexType::Load(ns, reader, csdlVersion);
  if (rc != kOk) return rc;
  PathBase base(reader);
  if (!base.ok()) return kOutOfMemory;
  // A key of several properties gives one item for each PropertyRef, in document order; a type
  // without a Key element gets none and still loads.
  for (int n = 1; base.MoveTo("/Key/PropertyRef[%d]", n) == kOk; ++n) {
    if (Keys.AppendText(Attr(reader, "Name")) != kOk) return kOutOfMemory;
  }
  for (int n = 1; base.MoveTo("/NavigationProperty[%d]", n) == kOk; ++n) {
    ODataSchemaNavigationProperty navigation;
    rc = navigation.Load(Namespace.Data(), reader, csdlVersion);
    if (rc == kOk) rc = NavigationProperties.AppendCopy(navigation);
    if (rc != kOk) return rc;
  }
  // Also brings the reader back from the last failed move, so the caller finds it on the entity
  // type.
  return base.Back();
}

}  // namespace velquor
