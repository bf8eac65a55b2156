// The implementations a test can select explicitly: a name and the processor
// features that make the dispatch choose it (0 = the portable code). A test
// runs under ScopedCpuFeatures(variant.features) and skips variants this
// processor lacks.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "foundation/core/cpu_features.h"

namespace velquor::cpu_test {

struct Variant {
  const char* name;
  uint32_t features;
  bool Present() const { return (DetectedCpuFeatures() & features) == features; }
};

inline std::string VariantName(const Variant& v) { return v.name; }

// GoogleTest prints a parameter into the test's full name (and ctest's); by
// default that is the struct's bytes, a pointer among them, so the name
// changed with every run.
inline void PrintTo(const Variant& v, std::ostream* os) { *os << v.name; }

}  // namespace velquor::cpu_test
