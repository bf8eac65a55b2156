// The schema model from metadata documents of OData 2.0, 3.0, 4.0 and 4.01:
// entity sets, types, keys, properties, associations resolved into the
// navigation properties, referential constraints, the record class tree's
// copies, the selections and the errors of unresolvable documents.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "web/odata/odata_client_engine.h"

namespace velquor {
namespace {

class SchemaSink : public ODataEventInterface {
 public:
  void Entity(const char* name) override { events.push_back(std::string("entity ") + name); }
  void Property(const char* name, const char* type, int32_t nullable) override {
    events.push_back(std::string("property ") + name + " " + type + " " + std::to_string(nullable));
  }
  std::vector<std::string> events;
};

struct Engine : ODataClientEngine {
  Engine() { Reset(); }
};

constexpr char kV3Ns[] = "xmlns:edmx=\"http://schemas.microsoft.com/ado/2007/06/edmx\"";
constexpr char kV4Ns[] = "xmlns:edmx=\"http://docs.oasis-open.org/odata/ns/edmx\"";

std::string Document(const char* rootNs, const char* version, const std::string& schemas) {
  return std::string("<?xml version=\"1.0\"?><edmx:Edmx Version=\"") + version + "\" " + rootNs +
         "><edmx:DataServices>" + schemas + "</edmx:DataServices></edmx:Edmx>";
}

// Version 2/3: documentation, two namespaces, an association with a
// cascading end, a complex-typed property.
const std::string kV3Schemas = R"xml(
<Schema Namespace="NS" xmlns="http://schemas.microsoft.com/ado/2009/11/edm">
 <EntityType Name="Order">
  <Documentation><Summary>An order</Summary><LongDescription>Placed by a customer</LongDescription></Documentation>
  <Key><PropertyRef Name="Id"/><PropertyRef Name="Line"/></Key>
  <Property Name="Id" Type="Edm.Int32" Nullable="false"/>
  <Property Name="Line" Type="Edm.Int16" Nullable="TRUE"/>
  <Property Name="Ship" Type="NS.Address"/>
  <NavigationProperty Name="Customer" Relationship="NS.Order_Customer" FromRole="Order" ToRole="Customer"/>
 </EntityType>
 <entitytype Name="Customer"><Key><PropertyRef Name="Id"/></Key><Property Name="Id" Type="Edm.String"/></entitytype>
 <ComplexType Name="Address"><Property Name="City" Type="Edm.String"/><Property Name="Zip" Type="Edm.String"/></ComplexType>
 <Association Name="Order_Customer">
  <Documentation><Summary>Who ordered</Summary></Documentation>
  <End Role="Order" Type="NS.Order" Multiplicity="*"/>
  <End Role="Customer" Type="NS.Customer" Multiplicity="1"><OnDelete Action="Cascade"/></End>
 </Association>
 <EntityContainer Name="C">
  <EntitySet Name="Orders" EntityType="NS.Order"/>
  <EntitySet Name="Customers" EntityType="NS.Customer"/>
  <EntitySet Name="Others" EntityType="Other.Order"/>
 </EntityContainer>
</Schema>
<Schema Namespace="Other" xmlns="http://schemas.microsoft.com/ado/2009/11/edm">
 <EntityType Name="Order"><Property Name="Code" Type="Edm.Guid"/></EntityType>
</Schema>)xml";

TEST(ODataSchema, Version3DocumentWithAssociations) {
  for (const char* version : {"1.0", "3.0"}) {
    Engine e;
    SchemaSink sink;
    e.SetEventInterface(&sink);
    ASSERT_EQ(e.ParseXmlResponse(Document(kV3Ns, version, kV3Schemas).c_str()), 0) << e.lastErrorText.Data();
    EXPECT_STREQ(e.ResponseKind.Data(), "edmx");
    ASSERT_EQ(e.EntitySets.Count(), 3);
    ASSERT_EQ(e.EntityTypes.Count(), 3);
    ASSERT_EQ(e.ComplexTypes.Count(), 1);
    ASSERT_EQ(e.Associations.Count(), 1);
    EXPECT_EQ(sink.events, (std::vector<std::string>{"entity Orders", "entity Customers", "entity Others",
                                                     "property Id Edm.Int32 0", "property Line Edm.Int16 1",
                                                     "property Ship NS.Address 1"}));
    ODataSchemaEntityType* order = e.CurrentEntityType();
    ASSERT_NE(order, nullptr);
    EXPECT_EQ(order->CsdlVersion, kCsdlV3);
    EXPECT_STREQ(order->Summary.Data(), "An order");
    EXPECT_STREQ(order->Description.Data(), "Placed by a customer");
    ASSERT_EQ(order->Keys.Count(), 2);
    EXPECT_STREQ(order->Keys.GetItem(1), "Line");
    EXPECT_EQ(e.CheckSchemaKeyIndex(1), 0);
    EXPECT_EQ(e.CheckSchemaKeyIndex(2), 432);
    EXPECT_STREQ(order->PropertyAt(0)->Attributes.Data(), "Name=\"Id\" Type=\"Edm.Int32\" Nullable=\"false\"");
    EXPECT_EQ(order->PropertyAt(2)->IsComplexType(), 1);
    EXPECT_EQ(order->PropertyAt(0)->IsComplexType(), 0);

    ODataSchemaNavigationProperty* nav = order->NavigationPropertyAt(0);
    EXPECT_STREQ(nav->Relationship.Data(), "Order_Customer");
    EXPECT_STREQ(nav->QualifiedRelationship.Data(), "NS.Order_Customer");
    EXPECT_STREQ(nav->Summary.Data(), "Who ordered");
    EXPECT_EQ(nav->FromRoleMultiplicity, 2);
    EXPECT_EQ(nav->ToRoleMultiplicity, 1);
    EXPECT_STREQ(nav->FromRoleEntity.Data(), "Order");
    EXPECT_STREQ(nav->ToRoleEntity.Data(), "Customer");
    EXPECT_EQ(nav->OnDelete, 1);

    // Selecting a complex-typed property selects its type's fields.
    EXPECT_EQ(e.SchemaTypeIndex, -1);
    EXPECT_EQ(e.SetSchemaProperty("ship"), 0);
    EXPECT_EQ(e.SchemaPropertyIndex, 2);
    EXPECT_EQ(e.SchemaTypeIndex, 0);
    EXPECT_EQ(e.SetSchemaTypeFieldIndex(1), 0);
    EXPECT_EQ(e.SetSchemaTypeFieldIndex(2), 432);
    EXPECT_EQ(e.SchemaTypeFieldIndex, 1);

    // The set of the other namespace finds its type by qualified name.
    EXPECT_EQ(e.SetSchemaEntity("others"), 0);
    ASSERT_NE(e.CurrentEntityType(), nullptr);
    EXPECT_STREQ(e.CurrentEntityType()->Namespace.Data(), "Other");
    EXPECT_EQ(e.SetSchemaAssociationIndex(0), 432);
    EXPECT_EQ(e.SetSchemaEntity("Nothing"), 432);
    EXPECT_STREQ(e.lastErrorText.Data(), "Could not find schema entity: Nothing.");
    EXPECT_EQ(e.SetSchemaType("Address"), 0);
    EXPECT_EQ(e.SetSchemaType("Street"), 432);
    EXPECT_STREQ(e.lastErrorText.Data(), "Could not find schema complex type: Street.");
    EXPECT_EQ(e.SetSchemaProperty("Nope"), 432);
    EXPECT_STREQ(e.lastErrorText.Data(), "Could not find schema property: Nope.");
  }
}

// The host calls back from a Property event: another selection fires the
// other set's properties and ends the first walk; a request is refused (it
// would replace the schema being walked). (A Reset from these events is the
// component object's to defer: the handler-call matrix of the frame's tests
// shows it, tests/foundation/frame/handler_calls_web_test.cpp.)
TEST(ODataSchema, CallsFromSchemaEvents) {
  struct CallingSink : SchemaSink {
    Engine* e = nullptr;
    std::string call;
    bool called = false;
    int answer = -1;
    void Property(const char* name, const char* type, int32_t nullable) override {
      SchemaSink::Property(name, type, nullable);
      if (called) return;
      called = true;
      if (call == "GetSchema") answer = e->GetSchema();
      if (call == "SetSchemaEntity") answer = e->SetSchemaEntity("Others");
    }
  };
  const struct {
    const char* call;
    int answer, rc;
    std::vector<std::string> events;
    int sets;
  } cases[] = {
      {"GetSchema", 143, 0, {"property Id Edm.String 1"}, 3},
      {"SetSchemaEntity", 0, 0, {"property Id Edm.String 1", "property Code Edm.Guid 1"}, 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.call);
    Engine e;
    ASSERT_EQ(e.ParseXmlResponse(Document(kV3Ns, "3.0", kV3Schemas).c_str()), 0);
    CallingSink sink;
    sink.e = &e;
    sink.call = c.call;
    e.SetEventInterface(&sink);
    const int rc = e.SetSchemaEntity("Customers");
    EXPECT_EQ(sink.answer, c.answer);
    EXPECT_EQ(rc, c.rc);
    EXPECT_EQ(sink.events, c.events);
    EXPECT_EQ(e.EntitySets.Count(), c.sets);
  }
}

TEST(ODataSchema, UnresolvableRelationshipsAndRoles) {
  struct Case {
    std::string from, to, relationship;
    const char* text;
  } cases[] = {
      {"Order", "Customer", "NS.Missing", "Cannot find relationship: NS.Missing."},
      {"Buyer", "Customer", "NS.Order_Customer", "Cannot find role: Buyer."},
      {"Order", "Seller", "NS.Order_Customer", "Cannot find role: Seller."},
  };
  for (const Case& c : cases) {
    std::string schemas = kV3Schemas;
    schemas.replace(schemas.find("Relationship=\"NS.Order_Customer\" FromRole=\"Order\" ToRole=\"Customer\""),
                    std::string("Relationship=\"NS.Order_Customer\" FromRole=\"Order\" ToRole=\"Customer\"").size(),
                    "Relationship=\"" + c.relationship + "\" FromRole=\"" + c.from + "\" ToRole=\"" + c.to + "\"");
    Engine e;
    EXPECT_EQ(e.ParseXmlResponse(Document(kV3Ns, "1.0", schemas).c_str()), 903);
    EXPECT_STREQ(e.lastErrorText.Data(), c.text);
    EXPECT_EQ(e.EntityTypes.Count(), 3);  // what was read stays
  }
}

const std::string kV4Schemas = R"xml(
<Schema Namespace="NS" xmlns="http://docs.oasis-open.org/odata/ns/edm">
 <EntityType Name="Order">
  <Key><PropertyRef Name="Id"/></Key>
  <Property Name="Id" Type="Edm.Int32" Nullable="false"/>
  <Property Name="CustomerId" Type="Edm.String"/>
  <NavigationProperty Name="Customer" Type="NS.Customer" Partner="Orders" Nullable="FALSE" ContainsTarget="true">
   <OnDelete Action="SetNull"/>
   <ReferentialConstraint Property="CustomerId" ReferencedProperty="Id"/>
   <ReferentialConstraint Property="Region" ReferencedProperty="Area"/>
   <ReferentialConstraint Property="Shop" ReferencedProperty="Store"/>
  </NavigationProperty>
  <NavigationProperty Name="Lines" Type="Collection(NS.Line)"/>
 </EntityType>
 <EntityType Name="Customer"><Key><PropertyRef Name="Id"/></Key><Property Name="Id" Type="Edm.String"/>
  <NavigationProperty Name="Orders" Type="Collection(NS.Order)" Partner="Customer"/></EntityType>
 <EntityContainer Name="C"><EntitySet Name="Orders" EntityType="NS.Order"/></EntityContainer>
</Schema>)xml";

TEST(ODataSchema, Version4DocumentsWithReferentialConstraints) {
  Engine e;
  ASSERT_EQ(e.ParseXmlResponse(Document(kV4Ns, "4.0", kV4Schemas).c_str()), 0) << e.lastErrorText.Data();
  EXPECT_EQ(e.Associations.Count(), 0);
  ODataSchemaEntityType* order = e.CurrentEntityType();
  ASSERT_NE(order, nullptr);
  EXPECT_EQ(order->CsdlVersion, kCsdlV4);
  ASSERT_EQ(order->NavigationProperties.Count(), 2);
  ODataSchemaNavigationProperty* nav = order->NavigationPropertyAt(0);
  EXPECT_STREQ(nav->Type.Data(), "NS.Customer");
  EXPECT_STREQ(nav->Partner.Data(), "Orders");
  EXPECT_EQ(nav->Nullable, 0);
  EXPECT_EQ(nav->ContainsTarget, 1);
  EXPECT_EQ(nav->OnDelete, 2);
  ASSERT_EQ(nav->ReferentialConstraints.Count(), 3);
  EXPECT_STREQ(nav->GetRefConstraintProperty(), "CustomerId");
  nav->RefConstraintIndex = 2;
  EXPECT_STREQ(nav->GetRefConstraintReferencedProperty(), "Store");
  nav->RefConstraintIndex = 3;
  EXPECT_STREQ(nav->GetRefConstraintProperty(), "");
  ODataSchemaNavigationProperty* lines = order->NavigationPropertyAt(1);
  EXPECT_EQ(lines->Nullable, 1);
  EXPECT_EQ(lines->ContainsTarget, 0);
  EXPECT_EQ(lines->OnDelete, 0);

  // 4.01 is a version 4 document too (it was read as 2/3 and failed on the
  // navigation properties with 903).
  Engine e401;
  ASSERT_EQ(e401.ParseXmlResponse(Document(kV4Ns, "4.01", kV4Schemas).c_str()), 0) << e401.lastErrorText.Data();
  ASSERT_NE(e401.CurrentEntityType(), nullptr);
  EXPECT_EQ(e401.CurrentEntityType()->NavigationPropertyAt(0)->ReferentialConstraints.Count(), 3);

  // A version 4 body under another root namespace is read as 2/3: the
  // navigation properties have no relationship to resolve.
  Engine other;
  EXPECT_EQ(other.ParseXmlResponse(Document(kV3Ns, "4.0", kV4Schemas).c_str()), 903);
  EXPECT_STREQ(other.lastErrorText.Data(), "Cannot find relationship: .");
  EXPECT_EQ(ODataClientEngine::DetectCsdlVersion("http://docs.oasis-open.org/odata/ns/edmx", "5.0"), kCsdlV3);
}

TEST(ODataSchema, DocumentsWithoutSetsOrSchemas) {
  struct Case {
    std::string body;
    int code;
    const char* text;
  } cases[] = {
      {Document(kV4Ns, "4.0", "<Schema Namespace=\"N\"><EntityType Name=\"T\"/></Schema>"), 432,
       "Invalid index (out of bounds)."},
      {Document(kV4Ns, "4.0", ""), 432, "Invalid index (out of bounds)."},
      {"<edmx:Edmx " + std::string(kV4Ns) + " Version=\"4.0\"/>", 208, nullptr},
      {"<edmx " + std::string(kV4Ns) + " Version=\"4.0\"><DataServices/></edmx>", 209, nullptr},
  };
  for (const Case& c : cases) {
    Engine e;
    EXPECT_EQ(e.ParseXmlResponse(c.body.c_str()), c.code) << c.body;
    if (c.text != nullptr) {
      EXPECT_STREQ(e.lastErrorText.Data(), c.text);
    }
  }
}

TEST(ODataSchema, DeepPathsHaveNoLengthLimit) {
  // A schema far down a long document path: the saved and derived paths
  // grow with it (fixed 512-byte areas cut them).
  std::string filler;
  for (int i = 0; i < 60; ++i) filler += "<EntityType Name=\"Filler" + std::to_string(i) + "\"/>";
  std::string schemas;
  for (int s = 0; s < 40; ++s) schemas += "<Schema Namespace=\"S" + std::to_string(s) + "\"/>";
  schemas += "<Schema Namespace=\"" + std::string(600, 'n') + "\">" + filler +
             "<EntityType Name=\"Deep\"><Documentation><Summary>found</Summary></Documentation>"
             "<Property Name=\"P\" Type=\"Edm.String\"/></EntityType>"
             "<EntityContainer Name=\"C\"><EntitySet Name=\"Deeps\" EntityType=\"" +
             std::string(600, 'n') + ".Deep\"/></EntityContainer></Schema>";
  Engine e;
  ASSERT_EQ(e.ParseXmlResponse(Document(kV3Ns, "1.0", schemas).c_str()), 0) << e.lastErrorText.Data();
  ASSERT_NE(e.CurrentEntityType(), nullptr);
  EXPECT_STREQ(e.CurrentEntityType()->Summary.Data(), "found");
  EXPECT_EQ(e.CurrentEntityType()->Properties.Count(), 1);
}

TEST(ODataSchema, RecordsCopyEveryField) {
  ODataSchemaEntityType type;
  type.Namespace.Assign("NS");
  type.Name.Assign("T");
  type.CsdlVersion = 2;
  type.Keys.AppendText("Id");
  ODataSchemaProperty* p = type.Properties.AppendNew();
  p->Name.Assign("Id");
  p->Nullable = 0;
  ODataSchemaNavigationProperty* n = type.NavigationProperties.AppendNew();
  n->ToRoleEntity.Assign("U");
  n->ReferentialConstraints.AppendNew()->Property.Assign("X");
  ODataSchemaEntityType* copy = type.Clone();
  ASSERT_NE(copy, nullptr);
  EXPECT_STREQ(copy->Namespace.Data(), "NS");
  EXPECT_EQ(copy->CsdlVersion, 2);
  EXPECT_STREQ(copy->Keys.GetItem(0), "Id");
  EXPECT_EQ(copy->PropertyAt(0)->Nullable, 0);
  EXPECT_STREQ(copy->NavigationPropertyAt(0)->ToRoleEntity.Data(), "U");
  EXPECT_STREQ(copy->NavigationPropertyAt(0)->GetRefConstraintProperty(), "X");
  delete copy;

  ODataSchemaElement element;
  element.Namespace.Assign("NS");
  ByteString out;
  struct Case {
    const char* in;
    int code;
    const char* out;
  } cases[] = {{"NS.Orders", 0, "Orders"}, {"Other.Orders", 0, "Other.Orders"}, {"NS.", 0, ""}, {"NS", 432, "NS"}};
  for (const Case& c : cases) {
    EXPECT_EQ(element.StripNamespace(c.in, out), c.code) << c.in;
    EXPECT_STREQ(out.Data(), c.out) << c.in;
  }
}

}  // namespace
}  // namespace velquor
