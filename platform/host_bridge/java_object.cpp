/*
 * Converts host values to the C++ types the handles ask for and logs the failures found on the
 * player's side. A conversion returns nullopt for a type it does not take, which makes Convert log
 * the mismatch and return an empty value.
 */
#include "platform/host_bridge/java_object.h"

#include "engine/core/log.h"

namespace Terrace {

namespace HostInterop {

HostValue ToHostValue(const JavaObject& v) { return v.IsNull() ? HostValue() : HostValue(v.Ref()); }

std::optional<bool> ToBool(const HostValue& v) {
  if (const bool* b = v.AsBool()) return *b;
  return std::nullopt;
}
std::optional<int32_t> ToInt(const HostValue& v) {
  if (const int32_t* i = v.AsInt()) return *i;
  return std::nullopt;
}
// Widens but never narrows: an int 42 is accepted here, while ToInt refuses a long 42.
std::optional<int64_t> ToLong(const HostValue& v) {
  if (const int64_t* l = v.AsLong()) return *l;
  if (const int32_t* i = v.AsInt()) return *i;
  return std::nullopt;
}
std::optional<float> ToFloat(const HostValue& v) {
  if (const float* f = v.AsFloat()) return *f;
  return std::nullopt;
}
std::optional<double> ToDouble(const HostValue& v) {
  if (const double* d = v.AsDouble()) return *d;
  if (const float* f = v.AsFloat()) return static_cast<double>(*f);
  return std::nullopt;
}
std::optional<std::string> ToString(const HostValue& v) {
  if (const std::string* s = v.AsString()) return *s;
  // Tests the type rather than IsNull, so a null object reference still counts as a mismatch.
  if (v.Type() == HostValueType::Null) return std::string();
  return std::nullopt;
}

// For a string where an int was wanted, the text ends "returns string, not int".
void LogResultTypeMismatch(std::string_view member, const HostValue& got, std::string_view wanted) {
  Log::Error(HostBridge::FailureLine("java.lang.NoSuchMethodError: " + std::string(member) + " returns " +
                                     HostValueTypeName(got.Type()) + ", not " + std::string(wanted)));
}

// Used when a JavaObject has no bridge to make the call.
void LogNullReceiver(std::string_view method) {
  Log::Error(HostBridge::FailureLine("java.lang.NullPointerException: Attempt to invoke method '" +
                                     std::string(method) + "' on a null object reference"));
}

}  // namespace HostInterop

}  // namespace Terrace
