// The JSON component object and its exported functions, Velquor_JSON_*.
#include <cstdint>
#include <new>
#include <span>

#include "foundation/frame/component_api.h"
#include "foundation/frame/host_streams.h"
#include "foundation/json/json_engine.h"
#include "velquor/data/json.h"

namespace velquor {

namespace {

// SetInputStream and SetOutputStream take the host's streams.
using E = WithHostStreams<JsonEngine>;
using PV = PropertyValue;

// PROP and METHOD fill in the component's part of the identifier, so a row gives just the constant
// and the text name. Both are undefined after the tables.
#define PROP(NAME, name) VELQUOR_PROP(JSON, NAME, name)
#define METHOD(NAME, name) VELQUOR_METHOD(JSON, NAME, name)

using property_helpers::Number;
using property_helpers::SetText;
using property_helpers::Text;
using property_helpers::TextView;
// Setter for XChildCount, XElement and XText: an assignment reports success and changes nothing.
// The name or value of an element is changed through SetName and SetValue instead.
int Ignore(E&, int, const PV&) { return 0; }
// Gives XChildCount its value and is also the size function of the indexed XChild rows, so the
// count a host reads and the range of those rows agree. Without a current element it is 0.
int ChildCount(E& e) { return e.parser.Current() != nullptr ? e.parser.Current()->ChildCount() : 0; }
// A text of the tree as it lies (the frame copies it).
int Shown(PV& o, const JsonTextView& text) { return TextView(o, text.data, text.length); }

// A row holds the identifier, the kind, the getter, the setter and, for indexed properties, the
// function that gives the number of items; nullptr marks an absent part. Getters place their value
// in o, and both getters and setters return a status with 0 for success. The lambdas capture
// nothing and reach all state through e, so one constant table serves every instance.
constexpr PropertyInfo<E> kProperties[] = {
    {PROP(BUILDDOM, "BuildDOM"), PropertyKind::kBool, [](E& e, int, PV& o) { return Number(o, e.parser.BuildDOM); },
     [](E& e, int, const PV& v) { e.parser.BuildDOM = static_cast<int32_t>(v.number); return 0; }, nullptr},
    {PROP(INPUTDATA, "InputData"), PropertyKind::kString, [](E& e, int, PV& o) { return Text(o, e.InputData.Data()); },
     [](E& e, int, const PV& v) {
       // The parser may be keeping the last parse's text in InputData's bytes.
       e.parser.TakeBorrowedInput(e.InputData);
       // The bytes the host's length gives, NUL bytes included (they are
       // then refused as a file holding them is); without one, up to the NUL.
       if (v.length > 0) return e.InputData.Assign(v.data, v.length) == kOk ? 0 : static_cast<int>(kOutOfMemory);
       // A length of 0 also ends up here, so it cannot be told apart from a call that gives no
       // length.
       return SetText(e.InputData, v);
     },
     nullptr},
    {PROP(INPUTFILE, "InputFile"), PropertyKind::kString, [](E& e, int, PV& o) { return Text(o, e.InputFile.Data()); },
     [](E& e, int, const PV& v) { return SetText(e.InputFile, v); }, nullptr},
    {PROP(OUTPUTDATA, "OutputData"), PropertyKind::kString, [](E& e, int, PV& o) { return Text(o, e.OutputData.Data()); },
     [](E& e, int, const PV& v) { return SetText(e.OutputData, v); }, nullptr},
    {PROP(OUTPUTFILE, "OutputFile"), PropertyKind::kString, [](E& e, int, PV& o) { return Text(o, e.OutputFile.Data()); },
     [](E& e, int, const PV& v) { return SetText(e.OutputFile, v); }, nullptr},
    {PROP(OVERWRITE, "Overwrite"), PropertyKind::kBool, [](E& e, int, PV& o) { return Number(o, e.Overwrite); },
     [](E& e, int, const PV& v) { e.Overwrite = static_cast<int32_t>(v.number); return 0; }, nullptr},
    {PROP(VALIDATE, "Validate"), PropertyKind::kBool, [](E& e, int, PV& o) { return Number(o, e.Validate); },
     [](E& e, int, const PV& v) { e.Validate = static_cast<int32_t>(v.number); return 0; }, nullptr},
    {PROP(XCHILDCOUNT, "XChildCount"), PropertyKind::kInt, [](E& e, int, PV& o) { return Number(o, ChildCount(e)); }, Ignore,
     nullptr},
    {PROP(XCHILDELEMENTTYPE, "XChildElementType"), PropertyKind::kInt,
     // Outside the children the type is 0 (object) with no error.
     [](E& e, int i, PV& o) { return Number(o, e.parser.GetChildType(i)); }, nullptr, ChildCount, true},
    {PROP(XCHILDNAME, "XChildName"), PropertyKind::kString,
     [](E& e, int i, PV& o) { return Shown(o, e.parser.ChildNameView(i)); }, nullptr, ChildCount},
    {PROP(XCHILDXTEXT, "XChildXText"), PropertyKind::kString,
     [](E& e, int i, PV& o) { return Shown(o, e.parser.ChildValueView(i)); }, nullptr, ChildCount},
    {PROP(XELEMENT, "XElement"), PropertyKind::kString,
     [](E& e, int, PV& o) { return Shown(o, e.parser.NameView(e.parser.Current())); }, Ignore, nullptr},
    {PROP(XELEMENTTYPE, "XElementType"), PropertyKind::kInt,
     [](E& e, int, PV& o) {
       int t = e.parser.GetCurrentType();
       // GetCurrentType returns either a type or this error code in the same int. The code has to
       // be filtered out before Number, or the host would read an error as an element type.
       if (t == kJsonInvalidJsonPath) return e.SetError(t, e.parser.lastErrorText.Data());
       return Number(o, t);
     },
     nullptr, nullptr},
    {PROP(XERRORPATH, "XErrorPath"), PropertyKind::kString, [](E& e, int, PV& o) { return Text(o, e.XErrorPath.Data()); },
     [](E& e, int, const PV& v) { return SetText(e.XErrorPath, v); }, nullptr},
    {PROP(XPARENT, "XParent"), PropertyKind::kString,
     [](E& e, int, PV& o) {
       const JsonNode* n = e.parser.Current();
       // NameView receives nullptr in two cases: there is no current element, or the current one
       // has no parent.
       return Shown(o, e.parser.NameView(n != nullptr ? n->Parent() : nullptr));
     },
     nullptr, nullptr},
    {PROP(XPATH, "XPath"), PropertyKind::kString, [](E& e, int, PV& o) { return Text(o, e.parser.XPathText().Data()); },
     [](E& e, int, const PV& v) { return e.SetXPath(v.data); }, nullptr},
    {PROP(XSUBTREE, "XSubTree"), PropertyKind::kString, [](E& e, int, PV& o) { return Text(o, e.parser.GetCurrentJson()); },
     nullptr, nullptr},
    {PROP(XTEXT, "XText"), PropertyKind::kString, [](E& e, int, PV& o) { return Text(o, e.parser.GetCurrentValueText()); },
     Ignore, nullptr},
};


// Arguments are fetched by position, and the lambda's return value is the status of the call.
// HasXPath and TryXPath give their answer through ReturnInt and return 0, so a path that does not
// exist is an ordinary result there, while assigning XPath reports the failure as an error.
constexpr MethodInfo<E> kMethods[] = {
    {METHOD(ENDARRAY, "EndArray"), [](E& e, MethodCall&) { return e.EndArray(); }},
    {METHOD(ENDOBJECT, "EndObject"), [](E& e, MethodCall&) { return e.EndObject(); }},
    {METHOD(FLUSH, "Flush"), [](E& e, MethodCall&) { return e.Flush(); }},
    {METHOD(HASXPATH, "HasXPath"), [](E& e, MethodCall& c) { c.ReturnInt(e.PathExists(c.Text(0))); return 0; }},
    {METHOD(INSERTPROPERTY, "InsertProperty"),
     [](E& e, MethodCall& c) { return e.InsertProperty(c.Text(0), c.Text(1), c.Int(2), c.Int(3)); }},
    {METHOD(INSERTVALUE, "InsertValue"), [](E& e, MethodCall& c) { return e.InsertValue(c.Text(0), c.Int(1), c.Int(2)); }},
    {METHOD(PARSE, "Parse"), [](E& e, MethodCall&) { return e.Parse(); }},
    {METHOD(PUTNAME, "PutName"), [](E& e, MethodCall& c) { return e.PutName(c.Text(0)); }},
    {METHOD(PUTPROPERTY, "PutProperty"), [](E& e, MethodCall& c) { return e.PutProperty(c.Text(0), c.Text(1), c.Int(2)); }},
    {METHOD(PUTRAW, "PutRaw"), [](E& e, MethodCall& c) { return e.PutRaw(c.Text(0)); }},
    {METHOD(PUTVALUE, "PutValue"), [](E& e, MethodCall& c) { return e.PutValue(c.Text(0), c.Int(1)); }},
    {METHOD(REMOVE, "Remove"), [](E& e, MethodCall&) { return e.Remove(); }},
    {METHOD(RESET, "Reset"), [](E& e, MethodCall&) { e.ResetComponent(); return 0; }},
    {METHOD(SAVE, "Save"), [](E& e, MethodCall&) { return e.Save(); }},
    {METHOD(SETINPUTSTREAM, "SetInputStream"),
     [](E& e, MethodCall& c) { return e.TakeHostStream(c.Pointer(0), VELQUOR_JSON_METHOD_SETINPUTSTREAM, e.inputStream); }},
    {METHOD(SETNAME, "SetName"), [](E& e, MethodCall& c) { return e.SetName(c.Text(0)); }},
    {METHOD(SETOUTPUTSTREAM, "SetOutputStream"),
     [](E& e, MethodCall& c) {
       // The stream is looked at when output is opened, by Save or by the first token of a written
       // document. Setting it in the middle of a document therefore takes effect with the next
       // one.
       return e.TakeHostStream(c.Pointer(0), VELQUOR_JSON_METHOD_SETOUTPUTSTREAM, e.outputStream);
     }},
    {METHOD(SETVALUE, "SetValue"), [](E& e, MethodCall& c) { return e.SetValue(c.Text(0), c.Int(1)); }},
    {METHOD(STARTARRAY, "StartArray"), [](E& e, MethodCall&) { return e.StartArray(); }},
    {METHOD(STARTOBJECT, "StartObject"), [](E& e, MethodCall&) { return e.StartObject(); }},
    {METHOD(TRYXPATH, "TryXPath"), [](E& e, MethodCall& c) { c.ReturnInt(e.TrySetXPath(c.Text(0))); return 0; }},
};

#undef PROP
#undef METHOD

}  // namespace

// Describes the component to ComponentApi: its name, engine type, member tables, default values
// and the hook that runs when a host attaches its event sink.
struct JsonComponent {
  static constexpr char kName[] = "JSON";
  using Engine = E;
  // Config has no row in kMethods. It is named here on its own, and its settings are matched by
  // name in JsonEngine::Config.
  static constexpr MemberId kConfigMethod = VELQUOR_METHOD(JSON, CONFIG, "Config");
  static constexpr std::span<const PropertyInfo<Engine>> Properties() { return kProperties; }
  static constexpr std::span<const MethodInfo<Engine>> Methods() { return kMethods; }
  static constexpr std::span<const EventInfo> Events() { return json_events::kAll; }
  // Reset has to come first, because it overwrites several of the values set below it.
  static void ApplyDefaults(Engine& e) {
    e.Reset();
    // The engine's Reset leaves BuildDOM at 0, whereas a new component starts with the tree
    // switched on. Moved above Reset, this line would have no effect.
    e.parser.BuildDOM = 1;
    e.Overwrite = 0;
    e.Validate = 1;
    e.InputData.Clear();
    e.OutputData.Clear();
    e.InputFile.Clear();
    // Neither Reset nor ResetComponent clears OutputFile, nor XErrorPath below. The host's Reset
    // method, which runs ResetComponent, thus keeps both, and they are emptied just here.
    e.OutputFile.Clear();
    e.XErrorPath.Clear();
    e.SetXPath("");
  }

  // The parser builds the event texts only for a host that receives them.
  static void Attach(Engine& e, VelquorSink, void*) { e.parser.SetEventsDelivered(e.eventsReachHost); }
};

using JsonComponentApi = ComponentApi<JsonComponent>;

}  // namespace velquor

// Placed outside the velquor namespace, which is why the component type is written with its full
// name.
VELQUOR_DEFINE_COMPONENT_EXPORTS(JSON, velquor::JsonComponent)
