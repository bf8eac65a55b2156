// The component object behind every component's exported C functions.
//
// A component is described by a small struct (its "description"):
//
//   struct JsonComponent {
//     using Engine = JsonEngine;                 // derives from ComponentBase
//     static constexpr int kConfigMethod = 2;    // number of its "Config" method
//     static constexpr PropertyInfo<Engine> kProperties[] = {
//         {1, "BuildDOM", PropertyKind::kBool, <getter>, <setter or NULL>, <count or NULL>}, ...};
//     static constexpr MethodInfo<Engine> kMethods[] = {{3, "EndArray", <call>}, ...};
//     static constexpr std::span<const PropertyInfo<Engine>> Properties() { return kProperties; }
//     static constexpr std::span<const MethodInfo<Engine>> Methods() { return kMethods; }
//     static constexpr std::span<const EventInfo> Events() { return kJsonEvents; }
//     static void ApplyDefaults(Engine&);        // optional: defaults after creation
//     static void FireError(Engine&, int code, const char* text);
//                                                // optional: for an Error event whose
//                                                // arguments are not (code, text)
//   };
//
// (getters, setters and calls are captureless lambdas or functions; an empty
// table is an empty span). ComponentApi<Description> then answers the
// fourteen exported functions: numbering (property 0 the version text, 8000
// the code page, the 10000 and 20000 forms), Get/Set/Do through the tables,
// internal methods 2000-2003, the names the "Config" method answers itself,
// and the events of the description through the sink. Engines that derive
// from SocketLevelServices get its error-text step and run-loop hooks.
// VELQUOR_DEFINE_COMPONENT_EXPORTS emits the exported functions of one
// component.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>
#include <span>
#include <type_traits>

#include "foundation/frame/capi_value_table.h"
#include "foundation/frame/component_base.h"
#include "foundation/frame/event_interface.h"
#include "foundation/strings/inline_string.h"
#include "foundation/frame/socket_level_services.h"
#include "foundation/strings/string_list.h"
#include "velquor.h"

namespace velquor {

inline constexpr const char kVersionText[] = VELQUOR_VERSION_TEXT;
inline constexpr const char kBuildInfo[] = "24.0.9357";
inline constexpr const char kMajorVersion[] = "24";
inline constexpr const char kProductName[] = "Velquor";
inline constexpr const char kBuildNumber[] = "9357";
inline constexpr int kVersionProperty = 0;
inline constexpr int kCodePageProperty = 8000;

enum class PropertyKind : uint8_t { kInt, kBool, kString, kBytes, kInt64 };

// A property value on its way out of a getter or into a setter.
struct PropertyValue {
  int64_t number = 0;          // kInt, kBool, kInt64
  const char* data = nullptr;  // kString (NUL-terminated), kBytes
  int32_t length = 0;          // kBytes
  // A buffer of the component object where a getter may build a text it does
  // not keep itself; it holds until the next Get.
  ByteString* scratch = nullptr;
};

// Small pieces that property tables of every component use.
namespace property_helpers {

// Hands out a text (null as "").
inline int Text(PropertyValue& out, const char* text) {
  out.data = text != nullptr ? text : "";
  return kOk;
}

// Hands out an integer, boolean or 64-bit value.
inline int Number(PropertyValue& out, int64_t n) {
  out.number = n;
  return kOk;
}

// Stores a text property into its field; 0 or 200.
inline int SetText(ByteString& field, const PropertyValue& in) {
  return field.Assign(in.data) == kOk ? kOk : kOutOfMemory;
}

}  // namespace property_helpers

template <class Engine>
struct PropertyInfo {
  int number;
  const char* name;
  PropertyKind kind;
  // Fills out for the element at index (0 for plain properties); returns a code.
  int (*get)(Engine& engine, int index, PropertyValue& out);
  // NULL: read only (Set returns -1). Returns the engine's code.
  int (*set)(Engine& engine, int index, const PropertyValue& in);
  // Indexed properties: the size of the collection; NULL for plain properties.
  int (*count)(Engine& engine);
};

// The arguments of one Do call. Missing arguments read as 0 or an empty text;
// results go to argv[argc] (and lens[argc]) or to *result for 64-bit values.
struct MethodCall {
  int argc;
  void** argv;
  int* lens;
  int64_t* result;

  void* Pointer(int i) const { return (argv != nullptr && i >= 0 && i < argc) ? argv[i] : nullptr; }
  int32_t Int(int i) const { return static_cast<int32_t>(reinterpret_cast<intptr_t>(Pointer(i))); }
  const char* Text(int i) const {
    const char* p = static_cast<const char*>(Pointer(i));
    return p != nullptr ? p : "";
  }
  // Bytes of argument i; *length gets their count (0 when missing).
  const char* Bytes(int i, int* length) const;
  // A 64-bit argument, passed through a pointer.
  int64_t Int64(int i) const {
    const int64_t* p = static_cast<const int64_t*>(Pointer(i));
    return p != nullptr ? *p : 0;
  }
  void ReturnInt(int32_t v) const { SetResultSlot(reinterpret_cast<void*>(static_cast<intptr_t>(v)), 0); }
  void ReturnText(const char* text) const { SetResultSlot(const_cast<char*>(text != nullptr ? text : ""), 0); }
  void ReturnBytes(const char* data, int length) const { SetResultSlot(const_cast<char*>(data), length); }
  void ReturnInt64(int64_t v) const {
    if (result != nullptr) *result = v;
  }
  void SetResultSlot(void* value, int length) const;
};

template <class Engine>
struct MethodInfo {
  int number;
  const char* name;
  int (*call)(Engine& engine, MethodCall& call);  // returns the engine's code
};

// Everything of the component object that does not depend on the engine's
// type: sink and context, the answer buffer, the value table, the event side
// and the functions that only touch the engine's ComponentBase.
class ComponentApiBase : public ComponentEventInterface {
 public:
  static void* operator new(std::size_t size, const std::nothrow_t&) noexcept;
  static void operator delete(void* block, std::size_t size) noexcept;

  ComponentApiBase(const ComponentApiBase&) = delete;
  ComponentApiBase& operator=(const ComponentApiBase&) = delete;
  ~ComponentApiBase() override = default;

  ComponentBase& Base() { return *base_; }

  // The exported functions that only touch ComponentBase.
  const char* GetLastError() { return base_->lastErrorText.Data(); }
  int GetLastErrorCode() { return base_->lastErrorCode; }
  int SetLastErrorAndCode(int code, const char* text);
  const char* GetEventError() { return base_->eventErrorText.Data(); }
  int GetEventErrorCode() { return base_->eventErrorCode; }
  int SetEventErrorAndCode(int code, const char* text);

  // Event interface.
  void SetEventCodePage(int codePage) override;
  int WaitForEvents(int64_t& waitMillis) override;
  int WatchSocket(int64_t socket, int64_t eventMask, void*& platformHandle) override;
  int UnwatchSocket(void* platformHandle) override;
  int FireEvent(const EventInfo& info, EventArg* args, int argc) override;
  int FirePlatformRequest(int& request, int& count, void** values, int* lengths) override;

  // Stores "An unhandled error occurred in the <name> event handler" and code
  // as the event error and, when fireError is set, raises the Error event
  // with them. Returns code.
  int ReportEventHandlerError(int code, const char* eventName, bool fireError);

  // Copies of the last PlatformRequest's by-reference strings; item 0 holds
  // the lengths as they were before the handler ran.
  const StringList& PlatformRequestStrings() const { return platformRequestStrings_; }

 protected:
  ComponentApiBase(VelquorSink sink, void* context, int stringRefCount);

  // Called by the derived constructor once the engine exists: points the
  // engine at this object, names the product and resets the engine.
  void AttachEngine(ComponentBase* base, SocketLevelServices* socketLevel);

  // Raises the component's Error event; nothing when it has none.
  virtual void FireErrorEvent(int code, const char* text) = 0;

  // Do: the "Config" method (argv[0] the text, the answer in argv[1]).
  int DoConfig(MethodCall& call);
  // Do: internal methods 2000-2003; *handled is false for other numbers.
  int DoInternal(int method, MethodCall& call, bool* handled);
  // The end of every Set and Do: the error-text step, then the code is stored
  // as lastErrorCode. Returns code.
  int FinishCall(int code);

  ByteString answer_;       // the answers of BuildInfo and MajorVersion
  ByteString getScratch_;   // texts that getters build (PropertyValue::scratch)

 private:
  int PackAndCall(const EventInfo& info, EventArg* args, int argc);

  ComponentBase* base_ = nullptr;
  SocketLevelServices* socketLevel_ = nullptr;  // NULL for engines without sockets
  VelquorSink sink_;
  void* context_;
  bool keepEventErrorOnce_ = false;
  StringList platformRequestStrings_;
  CapiValueTable valueTable_;
};

template <class Desc>
class ComponentApi final : public ComponentApiBase {
 public:
  using Engine = typename Desc::Engine;
  static_assert(std::is_base_of_v<ComponentBase, Engine>, "an engine derives from ComponentBase");

  // The largest number of by-reference string arguments of any event.
  static constexpr int StringRefCount() {
    int most = 0;
    for (const EventInfo& e : Desc::Events()) {
      int n = CountStringRefs(e.signature);
      if (n > most) most = n;
    }
    return most;
  }
  static_assert(StringRefCount() <= kMaxEventArgs, "too many by-reference strings in one event");

  // The new handle, or NULL when memory runs out.
  static ComponentApi* Create(VelquorSink sink, void* context, int flags) {
    (void)flags;
    ComponentApi* api = new (std::nothrow) ComponentApi(sink, context);
    if (api == nullptr) return nullptr;
    if constexpr (requires(Engine& e) { Desc::ApplyDefaults(e); }) Desc::ApplyDefaults(api->engine_);
    // Engines that reach the host's sink themselves (callback streams) get it here.
    if constexpr (requires(Engine& e) { Desc::Attach(e, sink, context); }) Desc::Attach(api->engine_, sink, context);
    return api;
  }

  Engine& GetEngine() { return engine_; }

  int CheckIndex(int property, int index) {
    const PropertyInfo<Engine>* p = FindProperty(property);
    if (p == nullptr || p->count == nullptr) return kOk;
    return (index < 0 || index >= p->count(engine_)) ? kIndexOutOfRangeCheck : kOk;
  }

  void* Get(int property, int index, int* length, int64_t* value) {
    if (property > 20000) {
      property -= 20000;
    } else if (property > 10000) {
      property -= 10000;
    }
    if (property == kVersionProperty) return const_cast<char*>(kVersionText);
    if (property == kCodePageProperty) return IntResult(engine_.CodePage);
    const PropertyInfo<Engine>* p = FindProperty(property);
    if (p == nullptr) return nullptr;
    Base().lastErrorCode = kOk;
    bool isText = p->kind == PropertyKind::kString || p->kind == PropertyKind::kBytes;
    if (p->count != nullptr && (index < 0 || index >= p->count(engine_))) {
      Base().lastErrorCode = kArrayIndexOutOfRange;
      if (length != nullptr && p->kind == PropertyKind::kBytes) *length = 0;
      return isText ? const_cast<char*>("") : nullptr;
    }
    PropertyValue v;
    v.scratch = &getScratch_;
    int code = p->get(engine_, p->count != nullptr ? index : 0, v);
    if (code != kOk) {
      Base().lastErrorCode = code;
      if (length != nullptr && p->kind == PropertyKind::kBytes) *length = 0;
      return isText ? const_cast<char*>("") : nullptr;
    }
    switch (p->kind) {
      case PropertyKind::kInt:
        return IntResult(static_cast<int32_t>(v.number));
      case PropertyKind::kBool:
        return IntResult(v.number != 0 ? 1 : 0);
      case PropertyKind::kInt64:
        if (value != nullptr) *value = v.number;
        return nullptr;
      case PropertyKind::kString:
        return const_cast<char*>(v.data != nullptr ? v.data : "");
      case PropertyKind::kBytes:
        if (length != nullptr) *length = v.data != nullptr ? v.length : 0;
        return const_cast<char*>(v.data != nullptr ? v.data : "");
    }
    return nullptr;
  }

  int Set(int property, int index, const void* value, int length) {
    const PropertyInfo<Engine>* p = FindProperty(property);
    if (p == nullptr || p->set == nullptr) return kFailed;
    if (p->count != nullptr && (index < 0 || index >= p->count(engine_))) {
      return FinishCall(kArrayIndexOutOfRange);
    }
    PropertyValue v;
    switch (p->kind) {
      case PropertyKind::kInt:
        v.number = static_cast<int32_t>(reinterpret_cast<intptr_t>(value));
        break;
      case PropertyKind::kBool:
        v.number = static_cast<int32_t>(reinterpret_cast<intptr_t>(value)) != 0 ? 1 : 0;
        break;
      case PropertyKind::kInt64:
        v.number = value != nullptr ? *static_cast<const int64_t*>(value) : 0;
        break;
      case PropertyKind::kString:
        v.data = value != nullptr ? static_cast<const char*>(value) : "";
        break;
      case PropertyKind::kBytes:
        v.data = value != nullptr ? static_cast<const char*>(value) : "";
        v.length = (value != nullptr && length > 0) ? length : 0;
        break;
    }
    return FinishCall(p->set(engine_, p->count != nullptr ? index : 0, v));
  }

  int Do(int method, int argc, void** argv, int* lens, int64_t* result) {
    if (method > 10000) method -= 10000;
    MethodCall call{argc < 0 ? 0 : argc, argv, lens, result};
    if (method == Desc::kConfigMethod) return DoConfig(call);
    bool handled = false;
    int code = DoInternal(method, call, &handled);
    if (handled) return code;
    for (const MethodInfo<Engine>& m : Desc::Methods()) {
      if (m.number == method) return FinishCall(m.call(engine_, call));
    }
    Base().lastErrorCode = kOk;
    return kOk;
  }

 protected:
  void FireErrorEvent(int code, const char* text) override {
    if constexpr (requires(Engine& e) { Desc::FireError(e, code, text); }) {
      Desc::FireError(engine_, code, text);
    } else {
      for (const EventInfo& e : Desc::Events()) {
        if (IsErrorEventName(e.name)) {
          EventArg args[2] = {EventArg::Int(code), EventArg::Text(text)};
          RaiseEvent(this, engine_.CodePage, e, args);
          return;
        }
      }
    }
  }

 private:
  ComponentApi(VelquorSink sink, void* context) : ComponentApiBase(sink, context, StringRefCount()) {
    SocketLevelServices* socketLevel = nullptr;
    if constexpr (std::is_base_of_v<SocketLevelServices, Engine>) socketLevel = &engine_;
    AttachEngine(&engine_, socketLevel);
  }

  static bool IsErrorEventName(const char* name) {
    return name != nullptr && std::strcmp(name, "Error") == 0;
  }

  static void* IntResult(int32_t v) { return reinterpret_cast<void*>(static_cast<intptr_t>(v)); }

  // The table is numbered from 1 in order; a row whose place does not match
  // its number is found by a scan.
  static const PropertyInfo<Engine>* FindProperty(int number) {
    std::span<const PropertyInfo<Engine>> props = Desc::Properties();
    if (number >= 1 && static_cast<std::size_t>(number) <= props.size() && props[number - 1].number == number) {
      return &props[number - 1];
    }
    for (const PropertyInfo<Engine>& p : props) {
      if (p.number == number && number != kVersionProperty && number != kCodePageProperty) return &p;
    }
    return nullptr;
  }

  Engine engine_;
};

}  // namespace velquor

// Emits the fourteen exported functions of one component, Velquor_<Comp>_*,
// forwarding to ComponentApi<Desc>. Their declarations come from
// VELQUOR_DECLARE_COMPONENT(Comp) in velquor.h, which the defining file
// includes so that both agree.
#define VELQUOR_DEFINE_COMPONENT_EXPORTS(Comp, Desc)                                                          \
  namespace {                                                                                              \
  using Comp##_ComponentApiType = ::velquor::ComponentApi<Desc>;                                           \
  inline Comp##_ComponentApiType* Comp##_FromHandle(void* handle) {                                        \
    return static_cast<Comp##_ComponentApiType*>(handle);                                                  \
  }                                                                                                        \
  }                                                                                                        \
  extern "C" {                                                                                             \
  VELQUOR_API int Velquor_##Comp##_StaticInit(void* instance) {                                            \
    (void)instance;                                                                                        \
    return 0;                                                                                              \
  }                                                                                                        \
  VELQUOR_API int Velquor_##Comp##_StaticDestroy(void) { return 0; }                                       \
  VELQUOR_API void* Velquor_##Comp##_Create(VelquorSink sink, void* context, int flags) {                  \
    return Comp##_ComponentApiType::Create(sink, context, flags);                                          \
  }                                                                                                        \
  VELQUOR_API int Velquor_##Comp##_Destroy(void* handle) {                                                 \
    delete Comp##_FromHandle(handle);                                                                      \
    return 0;                                                                                              \
  }                                                                                                        \
  VELQUOR_API int Velquor_##Comp##_CheckIndex(void* handle, int property, int index) {                     \
    return handle != nullptr ? Comp##_FromHandle(handle)->CheckIndex(property, index) : 200;               \
  }                                                                                                        \
  VELQUOR_API void* Velquor_##Comp##_Get(void* handle, int property, int index, int* length,               \
                                         int64_t* value) {                                                 \
    return handle != nullptr ? Comp##_FromHandle(handle)->Get(property, index, length, value) : nullptr;   \
  }                                                                                                        \
  VELQUOR_API int Velquor_##Comp##_Set(void* handle, int property, int index, const void* value,           \
                                       int length) {                                                       \
    return handle != nullptr ? Comp##_FromHandle(handle)->Set(property, index, value, length) : 200;       \
  }                                                                                                        \
  VELQUOR_API int Velquor_##Comp##_Do(void* handle, int method, int argc, void** argv, int* lens,          \
                                      int64_t* result) {                                                   \
    return handle != nullptr ? Comp##_FromHandle(handle)->Do(method, argc, argv, lens, result) : 200;      \
  }                                                                                                        \
  VELQUOR_API const char* Velquor_##Comp##_GetLastError(void* handle) {                                    \
    return handle != nullptr ? Comp##_FromHandle(handle)->GetLastError() : nullptr;                        \
  }                                                                                                        \
  VELQUOR_API int Velquor_##Comp##_GetLastErrorCode(void* handle) {                                        \
    return handle != nullptr ? Comp##_FromHandle(handle)->GetLastErrorCode() : 200;                        \
  }                                                                                                        \
  VELQUOR_API int Velquor_##Comp##_SetLastErrorAndCode(void* handle, int code, const char* text) {         \
    return handle != nullptr ? Comp##_FromHandle(handle)->SetLastErrorAndCode(code, text) : 200;           \
  }                                                                                                        \
  VELQUOR_API const char* Velquor_##Comp##_GetEventError(void* handle) {                                   \
    return handle != nullptr ? Comp##_FromHandle(handle)->GetEventError() : nullptr;                       \
  }                                                                                                        \
  VELQUOR_API int Velquor_##Comp##_GetEventErrorCode(void* handle) {                                       \
    return handle != nullptr ? Comp##_FromHandle(handle)->GetEventErrorCode() : 200;                       \
  }                                                                                                        \
  VELQUOR_API int Velquor_##Comp##_SetEventErrorAndCode(void* handle, int code, const char* text) {        \
    return handle != nullptr ? Comp##_FromHandle(handle)->SetEventErrorAndCode(code, text) : 200;          \
  }                                                                                                        \
  }
