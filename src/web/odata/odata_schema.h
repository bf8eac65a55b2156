// The OData schema model read from a service's metadata document: entity
// sets, entity and complex types with their properties, keys and navigation
// properties, and the associations of version 2/3 documents. Every record
// is read into a temporary and a clone goes into the list that owns it.
#pragma once

#include <cstdint>

#include "foundation/containers/lazy_pointer_array.h"
#include "foundation/strings/inline_string.h"
#include "foundation/strings/packed_string_list.h"
#include "web/odata/odata_entry.h"
#include "xml/xml_dom_reader.h"

namespace velquor {

// CsdlVersion values: 1 a version 2/3 document, 2 a version 4 document.
constexpr int kCsdlV3 = 1;
constexpr int kCsdlV4 = 2;

class ODataSchemaElement {
 public:
  ODataSchemaElement() = default;
  virtual ~ODataSchemaElement() = default;
  ODataSchemaElement(const ODataSchemaElement&) = delete;
  ODataSchemaElement& operator=(const ODataSchemaElement&) = delete;

  virtual int CopyTo(ODataSchemaElement& target) const;
  // Namespace, Name, Documentation (csdl 1) and CsdlVersion from the
  // reader's current element; the reader ends where it started.
  int Load(const char* ns, XmlDomReader& reader, int csdlVersion);
  // out = qualifiedName without Namespace and one separator; 432 when the
  // name is not longer than Namespace.
  int StripNamespace(const char* qualifiedName, ByteString& out) const;

  ByteString Namespace;
  ByteString Name;
  ByteString Description;
  ByteString Summary;
  int32_t CsdlVersion = 0;
};

class ODataSchemaEntitySet : public ODataSchemaElement {
 public:
  int CopyTo(ODataSchemaElement& target) const override;
  ODataSchemaEntitySet* Clone() const;
  int Load(const char* ns, XmlDomReader& reader, int csdlVersion);

  ByteString EntityType;
};

class ODataSchemaProperty : public ODataSchemaElement {
 public:
  int CopyTo(ODataSchemaElement& target) const override;
  ODataSchemaProperty* Clone() const;
  int Load(const char* ns, XmlDomReader& reader, int csdlVersion);
  // 1 when Type does not begin with "Edm.".
  int IsComplexType() const;

  ByteString Attributes;
  ByteString Type;
  int32_t Nullable = 1;
};

// A referential constraint of a version 4 navigation property.
class ODataSchemaRecord {
 public:
  ODataSchemaRecord() = default;
  virtual ~ODataSchemaRecord() = default;
  ODataSchemaRecord(const ODataSchemaRecord&) = delete;
  ODataSchemaRecord& operator=(const ODataSchemaRecord&) = delete;
  virtual int CopyTo(ODataSchemaRecord& target) const;
  ODataSchemaRecord* Clone() const;

  ByteString Property;
  ByteString ReferencedProperty;
};

class ODataSchemaNavigationProperty : public ODataSchemaElement {
 public:
  int CopyTo(ODataSchemaElement& target) const override;
  ODataSchemaNavigationProperty* Clone() const;
  int Load(const char* ns, XmlDomReader& reader, int csdlVersion);
  const char* GetRefConstraintProperty();
  const char* GetRefConstraintReferencedProperty();
  int SetFromRoleDescription(const char* t) { return FromRoleDescription.Assign(t); }
  int SetFromRoleEntity(const char* t) { return FromRoleEntity.Assign(t); }
  int SetFromRoleSummary(const char* t) { return FromRoleSummary.Assign(t); }
  int SetToRoleDescription(const char* t) { return ToRoleDescription.Assign(t); }
  int SetToRoleEntity(const char* t) { return ToRoleEntity.Assign(t); }
  int SetToRoleSummary(const char* t) { return ToRoleSummary.Assign(t); }

  ByteString Relationship;
  ByteString QualifiedRelationship;
  ByteString FromRole;
  ByteString ToRole;
  int32_t OnDelete = 0;  // 0 none, 1 Cascade, 2 SetNull, 3 SetDefault
  int32_t FromRoleMultiplicity = 0;
  int32_t ToRoleMultiplicity = 0;
  ByteString FromRoleDescription, FromRoleEntity, FromRoleSummary;
  ByteString ToRoleDescription, ToRoleEntity, ToRoleSummary;
  ByteString Type;
  ByteString Partner;
  int32_t Nullable = 1;
  int32_t ContainsTarget = 0;
  LazyPointerArray<ODataSchemaRecord> ReferentialConstraints;
  int32_t RefConstraintIndex = 0;
};

class ODataSchemaAssociationEnd : public ODataSchemaElement {
 public:
  int CopyTo(ODataSchemaElement& target) const override;
  ODataSchemaAssociationEnd* Clone() const;
  int Load(const char* ns, XmlDomReader& reader);

  ByteString Role;
  ByteString Type;
  ByteString Entity;
  int32_t Multiplicity = 0;  // 1 "1", 2 "*", 0 anything else
  int32_t OnDeleteCascade = 0;
};

class ODataSchemaAssociation : public ODataSchemaElement {
 public:
  int CopyTo(ODataSchemaElement& target) const override;
  ODataSchemaAssociation* Clone() const;
  int Load(const char* ns, XmlDomReader& reader);
  // The end whose Role equals role (ASCII case-insensitive); null when none.
  ODataSchemaAssociationEnd* FindEnd(const char* role);

  ODataSchemaAssociationEnd End1;
  ODataSchemaAssociationEnd End2;
};

class ODataSchemaComplexType : public ODataSchemaElement {
 public:
  int CopyTo(ODataSchemaElement& target) const override;
  ODataSchemaComplexType* Clone() const;
  int Load(const char* ns, XmlDomReader& reader, int csdlVersion);
  ODataSchemaProperty* PropertyAt(int i) { return Properties.At(i); }

  LazyPointerArray<ODataSchemaProperty> Properties;
};

class ODataSchemaEntityType : public ODataSchemaComplexType {
 public:
  int CopyTo(ODataSchemaElement& target) const override;
  ODataSchemaEntityType* Clone() const;
  int Load(const char* ns, XmlDomReader& reader, int csdlVersion);
  ODataSchemaNavigationProperty* NavigationPropertyAt(int i) { return NavigationProperties.At(i); }

  PackedStringList Keys;
  LazyPointerArray<ODataSchemaNavigationProperty> NavigationProperties;
};

// The index of the first item whose Name (qualified: Namespace "." Name)
// equals name, ASCII case-insensitive; -1 when none.
template <typename T>
int FindSchemaItemByName(LazyPointerArray<T>& list, const char* name, int qualified) {
  if (name == nullptr || *name == 0) return -1;
  ByteString full;
  for (int i = 0; i < list.Count(); ++i) {
    T* item = list.At(i);
    if (item == nullptr) return -1;
    const char* compared = item->Name.Data();
    if (qualified != 0) {
      if (full.Assign(item->Namespace.Data()) != 0 || full.AppendChar('.') != 0 ||
          full.AppendString(item->Name) != 0) {
        return -1;
      }
      compared = full.Data();
    }
    if (AsciiEqualNocase(compared, name) != 0) return i;
  }
  return -1;
}

}  // namespace velquor
