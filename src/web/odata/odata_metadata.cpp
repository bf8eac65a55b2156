// The OData engine's schema model: reading the metadata document, resolving
// the navigation properties of version 2/3 documents through their
// associations, and the selection of entity sets, properties and types.
#include <cstring>

#include "foundation/core/result_codes.h"
#include "web/odata/odata_client_engine.h"

namespace velquor {

namespace {

constexpr char kEdmxNamespaceV4[] = "http://docs.oasis-open.org/odata/ns/edmx";
constexpr char kInvalidIndex[] = "Invalid index (out of bounds).";

// An absent attribute reads as an empty text, so callers can hand the result straight to a string
// compare or an Assign.
const char* Attr(XmlDomReader& reader, const char* name) {
  const char* v = reader.FindAttribute(name);
  return v != nullptr ? v : "";
}

// Appends a record read into a temporary; the list keeps a clone.
template <typename List, typename Record>
int Keep(List& list, const Record& record) {
  return list.AppendCopy(record);
}

}  // namespace

// Version 4 needs both the version 4 namespace and a version text beginning with "4."; everything
// else, a null argument included, falls back to version 3. With the right namespace "4.01" gives
// kCsdlV4, while a bare "4" gives kCsdlV3. The result steers how each record is loaded and whether
// associations are read at all.
int ODataClientEngine::DetectCsdlVersion(const char* namespaceUri, const char* version) {
  if (namespaceUri == nullptr || version == nullptr) return kCsdlV3;
  if (std::strcmp(namespaceUri, kEdmxNamespaceV4) != 0) return kCsdlV3;
  // 4.0 and the later 4.x revisions (4.01) share the version 4 schema form.
  return version[0] == '4' && version[1] == '.' ? kCsdlV4 : kCsdlV3;
}

// Works in two passes: the first fills the four lists from the children of every schema, the
// second joins navigation properties to associations. Records are read at the XML reader's current
// element, so each step moves the reader before it reads. An early return leaves the records kept
// so far in the lists.
int ODataClientEngine::ParseMetadataDocument() {
  EntitySets.Clear();
  EntityTypes.Clear();
  ComplexTypes.Clear();
  Associations.Clear();
  // The indexes point into the lists just emptied, so they restart together with them.
  SchemaEntityIndex = SchemaPropertyIndex = SchemaTypeIndex = SchemaTypeFieldIndex = SchemaAssociationIndex = 0;

  int rc = Xml.SetXPath("/Edmx");
  if (rc != kOk) return SetError(rc, Xml.lastErrorText.Data());
  // Namespace and version belong to the root element, so they are taken before the next move takes
  // the reader down to DataServices.
  const int csdl = DetectCsdlVersion(Xml.parser.Document().GetNamespaceUri(), Attr(Xml, "Version"));
  rc = Xml.SetXPath("/Edmx/DataServices");
  if (rc != kOk) return SetError(rc, Xml.lastErrorText.Data());

  ByteString schemaPath, childPath, setPath, ns;
  // Positions in the paths count from 1, and the number of schemas is not asked for: the first
  // position that cannot be reached ends the loop.
  for (int s = 1;; ++s) {
    if (schemaPath.Format("/Edmx/DataServices/Schema[%d]", s) != kOk) return SetOutOfMemoryText(kOutOfMemory);
    if (Xml.SetXPath(schemaPath.Data()) != kOk) break;
    // Kept in a text of its own because the records below are loaded after the reader has left the
    // Schema element that carries the attribute.
    if (ns.Assign(Attr(Xml, "Namespace")) != kOk) return SetOutOfMemoryText(kOutOfMemory);
    // Counted while the reader still stands on the schema; the moves in the loop take it to the
    // children and further down.
    const int children = Xml.ChildCount();
    for (int k = 1; k <= children; ++k) {
      if (childPath.Format("%s/[%d]", schemaPath.Data(), k) != kOk) return SetOutOfMemoryText(kOutOfMemory);
      if (Xml.SetXPath(childPath.Data()) != kOk) continue;
      const char* name = Xml.parser.Document().GetLocalName();
      if (AsciiEqualNocase(name, "EntityContainer") != 0) {
        for (int j = 1;; ++j) {
          if (setPath.Format("%s/EntitySet[%d]", childPath.Data(), j) != kOk) return SetOutOfMemoryText(kOutOfMemory);
          if (Xml.SetXPath(setPath.Data()) != kOk) break;
          ODataSchemaEntitySet set;
          rc = set.Load(ns.Data(), Xml, csdl);
          if (rc != kOk) return SetError(rc, Xml.lastErrorText.Data());
          // The host hears of the set before it is added to the list. If it asks to stop, this set
          // is not kept, no navigation property is resolved and no set is selected.
          FireEntity(set.Name.Data());
          if (hostStopAsked) return kInterrupted;
          if ((rc = Keep(EntitySets, set)) != kOk) return SetOutOfMemoryText(rc);
        }
      } else if (AsciiEqualNocase(name, "EntityType") != 0) {
        ODataSchemaEntityType type;
        rc = type.Load(ns.Data(), Xml, csdl);
        if (rc != kOk) return SetError(rc, Xml.lastErrorText.Data());
        if ((rc = Keep(EntityTypes, type)) != kOk) return SetOutOfMemoryText(rc);
      } else if (AsciiEqualNocase(name, "ComplexType") != 0) {
        ODataSchemaComplexType type;
        rc = type.Load(ns.Data(), Xml, csdl);
        if (rc != kOk) return SetError(rc, Xml.lastErrorText.Data());
        if ((rc = Keep(ComplexTypes, type)) != kOk) return SetOutOfMemoryText(rc);
      } else if (csdl == kCsdlV3 && AsciiEqualNocase(name, "Association") != 0) {
        ODataSchemaAssociation association;
        rc = association.Load(ns.Data(), Xml);
        if (rc != kOk) return SetError(rc, Xml.lastErrorText.Data());
        if ((rc = Keep(Associations, association)) != kOk) return SetOutOfMemoryText(rc);
      }
    }
  }
  // The failed move that ended the schema loop is no error of the parse.
  Xml.ClearLastError();

  // Runs only once all schemas are read, since a relationship may name an association from a later
  // schema than the entity type using it.
  if (csdl == kCsdlV3) {
    for (int t = 0; t < EntityTypes.Count(); ++t) {
      ODataSchemaEntityType* type = EntityTypes.At(t);
      if (type == nullptr) return SetOutOfMemoryText(kOutOfMemory);
      for (int p = 0; p < type->NavigationProperties.Count(); ++p) {
        ODataSchemaNavigationProperty* nav = type->NavigationPropertyAt(p);
        if (nav == nullptr) return SetOutOfMemoryText(kOutOfMemory);
        const int i = FindSchemaItemByName(Associations, nav->QualifiedRelationship.Data(), 1);
        // One unresolved relationship or role fails the whole parse; the navigation property is
        // not skipped.
        if (i < 0) {
          SetLastErrorText("Cannot find relationship: ", nav->QualifiedRelationship.Data(), ".", "");
          return kODataMetadataError;
        }
        ODataSchemaAssociation* association = Associations.At(i);
        if (association == nullptr || nav->Description.CopyFrom(association->Description) != kOk ||
            nav->Summary.CopyFrom(association->Summary) != kOk) {
          return SetOutOfMemoryText(kOutOfMemory);
        }
        ODataSchemaAssociationEnd* from = association->FindEnd(nav->FromRole.Data());
        if (from == nullptr) {
          SetLastErrorText("Cannot find role: ", nav->FromRole.Data(), ".", "");
          return kODataMetadataError;
        }
        if (nav->SetFromRoleDescription(from->Description.Data()) != kOk ||
            nav->SetFromRoleEntity(from->Entity.Data()) != kOk || nav->SetFromRoleSummary(from->Summary.Data()) != kOk) {
          return SetOutOfMemoryText(kOutOfMemory);
        }
        nav->FromRoleMultiplicity = from->Multiplicity;
        // A cascade on either end marks the navigation property. The flag is only ever set here,
        // so the second end cannot undo what the first one found.
        if (from->OnDeleteCascade == 1) nav->OnDelete = 1;
        ODataSchemaAssociationEnd* to = association->FindEnd(nav->ToRole.Data());
        if (to == nullptr) {
          SetLastErrorText("Cannot find role: ", nav->ToRole.Data(), ".", "");
          return kODataMetadataError;
        }
        if (nav->SetToRoleDescription(to->Description.Data()) != kOk || nav->SetToRoleEntity(to->Entity.Data()) != kOk ||
            nav->SetToRoleSummary(to->Summary.Data()) != kOk) {
          return SetOutOfMemoryText(kOutOfMemory);
        }
        nav->ToRoleMultiplicity = to->Multiplicity;
        if (to->OnDeleteCascade == 1) nav->OnDelete = 1;
      }
    }
  }
  // Selecting the first set also fires its Property events, and a document without entity sets
  // ends in the index error.
  return SetSchemaEntityIndex(0);
}

// ---- The current records -----------------------------------------------------------------

ODataSchemaEntitySet* ODataClientEngine::CurrentEntitySet() {
  if (SchemaEntityIndex < 0 || SchemaEntityIndex >= EntitySets.Count()) return nullptr;
  return EntitySets.At(SchemaEntityIndex);
}

// Looked up by the set's type name on every call, so the answer follows the selected set. Null
// when no set is selected or no entity type has that name.
ODataSchemaEntityType* ODataClientEngine::CurrentEntityType() {
  ODataSchemaEntitySet* set = CurrentEntitySet();
  if (set == nullptr) return nullptr;
  const int i = FindSchemaItemByName(EntityTypes, set->EntityType.Data(), 1);
  return i >= 0 ? EntityTypes.At(i) : nullptr;
}

// Null is a normal answer: SelectSchemaProperty stores -1 as the index when the property's type is
// not among the complex types.
ODataSchemaComplexType* ODataClientEngine::CurrentComplexType() {
  if (SchemaTypeIndex < 0 || SchemaTypeIndex >= ComplexTypes.Count()) return nullptr;
  return ComplexTypes.At(SchemaTypeIndex);
}

// ---- Selection --------------------------------------------------------------------------------

int ODataClientEngine::SetSchemaEntityIndex(int32_t v) {
  if (v < 0 || v >= EntitySets.Count()) return SetError(kArrayIndexOutOfRange, kInvalidIndex);
  return SelectSchemaEntity(v);
}

// Strict where SelectSchemaProperty is lenient: an index outside the current type's properties is
// an error here and leaves the selection alone. With three properties, 0 to 2 are accepted.
int ODataClientEngine::SetSchemaPropertyIndex(int32_t v) {
  ODataSchemaEntityType* type = CurrentEntityType();
  if (type == nullptr || v < 0 || v >= type->Properties.Count()) return SetError(kArrayIndexOutOfRange, kInvalidIndex);
  return SelectSchemaProperty(v);
}

int ODataClientEngine::SetSchemaTypeFieldIndex(int32_t v) {
  ODataSchemaComplexType* type = CurrentComplexType();
  if (type == nullptr || v < 0 || v >= type->Properties.Count()) return SetError(kArrayIndexOutOfRange, kInvalidIndex);
  SchemaTypeFieldIndex = v;
  return kOk;
}

// The index counts the navigation properties of the current entity type, not the entries of
// Associations.
int ODataClientEngine::SetSchemaAssociationIndex(int32_t v) {
  ODataSchemaEntityType* type = CurrentEntityType();
  if (type == nullptr || v < 0 || v >= type->NavigationProperties.Count()) {
    return SetError(kArrayIndexOutOfRange, kInvalidIndex);
  }
  SchemaAssociationIndex = v;
  return kOk;
}

int ODataClientEngine::SelectSchemaEntity(int32_t i) {
  // Must be stored first, because the property selection and the type lookup below both go through
  // it.
  SchemaEntityIndex = i;
  SelectSchemaProperty(0);
  ODataSchemaEntityType* type = CurrentEntityType();
  // The host may select another set or reset the object from a Property
  // event: the type is looked up again after each, and a reset ends the walk
  // (the component object runs it once the call has returned).
  const bool outer = BeginReading();
  for (int p = 0; type != nullptr && p < type->Properties.Count() && !hostStopAsked; ++p) {
    ODataSchemaProperty* property = type->PropertyAt(p);
    if (property != nullptr) FireProperty(property->Name.Data(), property->Type.Data(), property->Nullable);
    // A different index means a handler selected another set, whose properties have had their own
    // walk; going on would mix the two.
    if (SchemaEntityIndex != i) break;
    type = CurrentEntityType();
  }
  SchemaAssociationIndex = 0;
  return EndReading(outer, kOk);
}

// An index out of range selects 0 and still succeeds, which lets SelectSchemaEntity ask for
// property 0 of a type that has none.
int ODataClientEngine::SelectSchemaProperty(int32_t i) {
  ODataSchemaEntityType* type = CurrentEntityType();
  if (type == nullptr || i < 0 || i >= type->Properties.Count()) {
    SchemaPropertyIndex = 0;
    return kOk;
  }
  ODataSchemaProperty* property = type->PropertyAt(i);
  SchemaPropertyIndex = i;
  // Ties the complex type to the property, so its fields can be browsed next; -1 for a property of
  // any other type.
  SchemaTypeIndex = property != nullptr ? FindSchemaItemByName(ComplexTypes, property->Type.Data(), 1) : -1;
  SchemaTypeFieldIndex = 0;
  return kOk;
}

// A match goes through the index setter and so fires the Property events too. An unknown name
// leaves the selection as it was.
int ODataClientEngine::SetSchemaEntity(const char* name) {
  const int i = FindSchemaItemByName(EntitySets, name, 0);
  if (i >= 0) return SetSchemaEntityIndex(i);
  SetLastErrorText("Could not find schema entity: ", name != nullptr ? name : "", ".", "");
  return kArrayIndexOutOfRange;
}

// With no current entity type the name counts as not found. Unlike selecting a set, this fires no
// events.
int ODataClientEngine::SetSchemaProperty(const char* name) {
  ODataSchemaEntityType* type = CurrentEntityType();
  const int i = type != nullptr ? FindSchemaItemByName(type->Properties, name, 0) : -1;
  if (i >= 0) return SelectSchemaProperty(i);
  SetLastErrorText("Could not find schema property: ", name != nullptr ? name : "", ".", "");
  return kArrayIndexOutOfRange;
}

int ODataClientEngine::SetSchemaType(const char* name) {
  const int i = FindSchemaItemByName(ComplexTypes, name, 0);
  if (i >= 0) {
    // Selects the type independently of the current property; the next successful property
    // selection replaces it.
    SchemaTypeIndex = i;
    return SetSchemaTypeFieldIndex(0);
  }
  SetLastErrorText("Could not find schema complex type: ", name != nullptr ? name : "", ".", "");
  return kArrayIndexOutOfRange;
}

}  // namespace velquor
