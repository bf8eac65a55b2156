// A component handle driven through its exported functions, for the web
// components' tests: typed Get, Set and Do with text arguments, the Config
// method's answer, the last error. The component is named by its
// Velquor_<Comp>_* functions (VELQUOR_COMPONENT_FUNCTIONS(SOAP, 7)).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "velquor/common.h"

namespace velquor::peer_test {

// Drives a component through a table of plain function pointers, so one host class can serve
// components whose exported functions differ by name. ComponentHost creates the handle in its
// constructor, passes it to each call and destroys it at the end; copying is deleted because two
// hosts would destroy one handle twice. Integers travel inside the pointer argument or result,
// while text and bytes are copied into std::string as they are read.
struct ComponentFunctions {
  void* (*create)(VelquorSink, void*, int);
  int (*destroy)(void*);
  void* (*get)(void*, int, int, int*, int64_t*);
  int (*set)(void*, int, int, const void*, int);
  int (*doMethod)(void*, int, int, void**, int*, int64_t*);
  const char* (*lastError)(void*);
  int (*lastErrorCode)(void*);
  int (*checkIndex)(void*, int, int);
  int configMethod;
};
// The initialisers follow the field order of ComponentFunctions. destroy and lastErrorCode have
// the same type, so swapping those two would still compile.
#define VELQUOR_COMPONENT_FUNCTIONS(Comp, configMethod)                                                       \
  ::velquor::peer_test::ComponentFunctions {                                                                \
    &Velquor_##Comp##_Create, &Velquor_##Comp##_Destroy, &Velquor_##Comp##_Get, &Velquor_##Comp##_Set,      \
        &Velquor_##Comp##_Do, &Velquor_##Comp##_GetLastError, &Velquor_##Comp##_GetLastErrorCode,           \
        &Velquor_##Comp##_CheckIndex, configMethod                                                          \
  }

class ComponentHost {
 public:
  // A derived class that passes its own this as context has not built its members yet, so its sink
  // must not run during create.
  ComponentHost(const ComponentFunctions& f, VelquorSink sink, void* context)
      : f_(f), handle(f.create(sink, context, 0)) {}
  ~ComponentHost() { f_.destroy(handle); }
  ComponentHost(const ComponentHost&) = delete;
  ComponentHost& operator=(const ComponentHost&) = delete;

  int64_t Int(int property, int index = 0) {
    return reinterpret_cast<intptr_t>(f_.get(handle, property, index, nullptr, nullptr));
  }
  std::string Text(int property, int index = 0) {
    // A null pointer becomes "(null)", which keeps it apart from an empty text in a comparison.
    const char* text = static_cast<const char*>(f_.get(handle, property, index, nullptr, nullptr));
    return text != nullptr ? text : "(null)";
  }
  std::string Bytes(int property) {
    // The length comes back through the out parameter, so bytes after a zero byte are kept, which
    // Text would cut off.
    int length = 0;
    const char* data = static_cast<const char*>(f_.get(handle, property, 0, &length, nullptr));
    return data != nullptr ? std::string(data, static_cast<size_t>(length)) : "(null)";
  }
  int SetBytes(int property, const std::string& value) {
    return f_.set(handle, property, 0, value.data(), static_cast<int>(value.size()));
  }
  int SetInt(int property, intptr_t value, int index = 0) {
    return f_.set(handle, property, index, reinterpret_cast<void*>(value), 0);
  }
  int SetText(int property, const std::string& value, int index = 0) {
    return f_.set(handle, property, index, value.c_str(), 0);
  }
  // Do with text arguments; the result slot after them in *out when given.
  int Do(int method, std::vector<std::string> texts = {}, void** out = nullptr) {
    // Two texts give three slots: two pointers into the local copies and a null last slot for the
    // result. The count passed on is 2, without that slot. *out is written after a failure too, so
    // a test can look at the slot then.
    std::vector<void*> args;
    for (std::string& t : texts) args.push_back(t.data());
    args.push_back(nullptr);
    std::vector<int> lens(args.size());
    const int rc = f_.doMethod(handle, method, static_cast<int>(args.size()) - 1, args.data(), lens.data(), nullptr);
    if (out != nullptr) *out = args.back();
    return rc;
  }
  // A method's text result, or "error <code>".
  std::string Result(int method, std::vector<std::string> arguments) {
    void* out = nullptr;
    const int rc = Do(method, std::move(arguments), &out);
    if (rc != 0) return "error " + std::to_string(rc);
    return out != nullptr ? static_cast<const char*>(out) : "(null)";
  }
  // The Config method's answer, or "error <code> <text>".
  std::string Config(const std::string& setting) {
    void* answer = nullptr;
    const int code = Do(f_.configMethod, {setting}, &answer);
    if (code != 0) return "error " + std::to_string(code) + " " + LastError();
    // An empty slot reads as "" here, not as "(null)" as in Result.
    return answer != nullptr ? static_cast<const char*>(answer) : "";
  }
  int CheckIndex(int property, int index) { return f_.checkIndex(handle, property, index); }
  int Code() { return f_.lastErrorCode(handle); }
  std::string LastError() { return f_.lastError(handle); }

 private:
  ComponentFunctions f_;

 public:
  void* handle;
};

}  // namespace velquor::peer_test
