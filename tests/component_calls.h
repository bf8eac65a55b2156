// Calls of one component's exported functions for a test's host: the
// handle's properties as numbers, texts and bytes, methods with text
// arguments and their result slot, and the last error.
//
//   struct Host : ComponentCalls<VELQUOR_COMPONENT_CALLS(REST)> { ... };
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace velquor {

#define VELQUOR_COMPONENT_CALLS(Comp)                                                                   \
  &Velquor_##Comp##_Get, &Velquor_##Comp##_Set, &Velquor_##Comp##_Do, &Velquor_##Comp##_GetLastError, \
      &Velquor_##Comp##_GetLastErrorCode

template <void* (*GetF)(void*, int, int, int*, int64_t*), int (*SetF)(void*, int, int, const void*, int),
          int (*DoF)(void*, int, int, void**, int*, int64_t*), const char* (*ErrorF)(void*), int (*CodeF)(void*)>
struct ComponentCalls {
  int64_t Int(int property, int index = 0) {
    return reinterpret_cast<intptr_t>(GetF(handle, property, index, nullptr, nullptr));
  }
  std::string Text(int property, int index = 0) {
    const char* text = static_cast<const char*>(GetF(handle, property, index, nullptr, nullptr));
    return text != nullptr ? text : "(null)";
  }
  std::string Bytes(int property) {
    int length = 0;
    const char* data = static_cast<const char*>(GetF(handle, property, 0, &length, nullptr));
    return data != nullptr ? std::string(data, static_cast<size_t>(length)) : "(null)";
  }
  int SetInt(int property, intptr_t value, int index = 0) {
    return SetF(handle, property, index, reinterpret_cast<void*>(value), 0);
  }
  int SetText(int property, const std::string& value, int index = 0) {
    return SetF(handle, property, index, value.c_str(), 0);
  }
  int SetBytes(int property, const std::string& value) {
    return SetF(handle, property, 0, value.data(), static_cast<int>(value.size()));
  }
  // Do with text arguments; the result slot after them in *out when given.
  int Do(int method, std::vector<std::string> texts = {}, void** out = nullptr) {
    std::vector<void*> args;
    for (std::string& t : texts) args.push_back(t.data());
    args.push_back(nullptr);
    std::vector<int> lens(args.size());
    const int rc = DoF(handle, method, static_cast<int>(args.size()) - 1, args.data(), lens.data(), nullptr);
    if (out != nullptr) *out = args.back();
    return rc;
  }
  // The Config method's answer, or "error <code> <text>".
  std::string ConfigThrough(int configMethod, const std::string& setting) {
    void* answer = nullptr;
    const int code = Do(configMethod, {setting}, &answer);
    if (code != 0) return "error " + std::to_string(code) + " " + LastError();
    return answer != nullptr ? static_cast<const char*>(answer) : "";
  }
  int Code() { return CodeF(handle); }
  std::string LastError() { return ErrorF(handle); }

  void* handle = nullptr;
};

}  // namespace velquor
