// The values that cross the bridge between the player and the host app, as the Android
// interop carries them: null, bool, int, long, float, double, string, and references to
// objects that live in the host app (ids the host owns; the player only passes them
// back). Plain values; no behaviour beyond conversions and a readable text form.
#pragma once

#include <cstdint>
#include <string>
#include <variant>
#include <vector>

namespace Terrace {

// A reference to an object owned by the host app. Id 0 is the null reference.
struct HostObjectRef {
  int64_t id = 0;
  std::string className;  // the object's class, as the host reported it
  bool IsNull() const { return id == 0; }
  bool operator==(const HostObjectRef&) const = default;
};

using HostValueData =
    std::variant<std::monostate, bool, int32_t, int64_t, float, double, std::string, HostObjectRef>;

enum class HostValueType { Null, Bool, Int, Long, Float, Double, String, Object };

class HostValue {
 public:
  HostValue() = default;
  HostValue(std::nullptr_t) {}                          // NOLINT: implicit on purpose
  HostValue(bool v) : data_(v) {}                       // NOLINT
  HostValue(int32_t v) : data_(v) {}                    // NOLINT
  HostValue(int64_t v) : data_(v) {}                    // NOLINT
  HostValue(float v) : data_(v) {}                      // NOLINT
  HostValue(double v) : data_(v) {}                     // NOLINT
  HostValue(std::string v) : data_(std::move(v)) {}     // NOLINT
  HostValue(const char* v) : data_(std::string(v)) {}   // NOLINT
  HostValue(HostObjectRef v) : data_(std::move(v)) {}   // NOLINT

  HostValueType Type() const { return static_cast<HostValueType>(data_.index()); }
  bool IsNull() const;  // null, or a null object reference
  const HostValueData& Data() const { return data_; }

  // Typed reads; nullptr when the value holds another type (no conversions).
  const bool* AsBool() const { return std::get_if<bool>(&data_); }
  const int32_t* AsInt() const { return std::get_if<int32_t>(&data_); }
  const int64_t* AsLong() const { return std::get_if<int64_t>(&data_); }
  const float* AsFloat() const { return std::get_if<float>(&data_); }
  const double* AsDouble() const { return std::get_if<double>(&data_); }
  const std::string* AsString() const { return std::get_if<std::string>(&data_); }
  const HostObjectRef* AsObject() const { return std::get_if<HostObjectRef>(&data_); }

  bool operator==(const HostValue&) const = default;

 private:
  HostValueData data_;
};

using HostArgs = std::vector<HostValue>;

// "null", "true", "42", "42L", "1.5f", "1.5", "\"text\"", "<com.x.Y#3>": for logs and
// the host stand-in's call lines.
std::string DescribeHostValue(const HostValue& value);
const char* HostValueTypeName(HostValueType type);  // "int", "string", ...

}  // namespace Terrace
