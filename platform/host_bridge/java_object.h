// Convenience handles over a HostBridge in the shape the features call the Android
// interop: JavaClass (a class by name) and JavaObject (a reference to a host object),
// with typed results. A failed call has already logged its one line; the typed forms
// then give the type's empty value (0, "", false, a null JavaObject). The bridge must
// outlive the handles; handles are cheap values, not owners of the host objects.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>

#include "platform/host_bridge/host_bridge.h"

namespace Terrace {

class JavaObject;

namespace HostInterop {
// Argument conversions (a JavaObject passes its reference).
inline HostValue ToHostValue(std::nullptr_t) { return HostValue(); }
inline HostValue ToHostValue(bool v) { return HostValue(v); }
inline HostValue ToHostValue(int v) { return HostValue(static_cast<int32_t>(v)); }
inline HostValue ToHostValue(long v) { return HostValue(static_cast<int64_t>(v)); }
inline HostValue ToHostValue(long long v) { return HostValue(static_cast<int64_t>(v)); }
inline HostValue ToHostValue(float v) { return HostValue(v); }
inline HostValue ToHostValue(double v) { return HostValue(v); }
inline HostValue ToHostValue(const char* v) { return HostValue(v); }
inline HostValue ToHostValue(std::string_view v) { return HostValue(std::string(v)); }
inline HostValue ToHostValue(const std::string& v) { return HostValue(v); }
inline HostValue ToHostValue(const HostValue& v) { return v; }
HostValue ToHostValue(const JavaObject& v);

template <class... A>
HostArgs MakeArgs(const A&... args) {
  return HostArgs{ToHostValue(args)...};
}

// Result conversions: nullopt when the host's value has another type. Widening as Java
// would (int to long, float to double); a null string reads as "".
std::optional<bool> ToBool(const HostValue& v);
std::optional<int32_t> ToInt(const HostValue& v);
std::optional<int64_t> ToLong(const HostValue& v);
std::optional<float> ToFloat(const HostValue& v);
std::optional<double> ToDouble(const HostValue& v);
std::optional<std::string> ToString(const HostValue& v);

// Logs the one failure line of a result whose type is not the one asked for.
void LogResultTypeMismatch(std::string_view member, const HostValue& got, std::string_view wanted);
// Logs the one failure line of a call on a null JavaObject.
void LogNullReceiver(std::string_view method);
}  // namespace HostInterop

class JavaObject {
 public:
  JavaObject() = default;  // the null reference
  JavaObject(HostBridge& bridge, HostObjectRef ref) : bridge_(&bridge), ref_(std::move(ref)) {}

  bool IsNull() const { return bridge_ == nullptr || ref_.IsNull(); }
  explicit operator bool() const { return !IsNull(); }
  const HostObjectRef& Ref() const { return ref_; }
  const std::string& ClassName() const { return ref_.className; }

  // An instance method; T = void ignores the result.
  template <class T = void, class... A>
  T Call(std::string_view method, const A&... args) const;

 private:
  HostBridge* bridge_ = nullptr;
  HostObjectRef ref_;
};

class JavaClass {
 public:
  JavaClass(HostBridge& bridge, std::string name) : bridge_(&bridge), name_(std::move(name)) {}

  const std::string& Name() const { return name_; }

  template <class T = void, class... A>
  T CallStatic(std::string_view method, const A&... args) const;
  template <class T>
  T GetStatic(std::string_view field) const;
  // A new instance; a null JavaObject when the class or constructor is missing.
  template <class... A>
  JavaObject Construct(const A&... args) const;

 private:
  HostBridge* bridge_;
  std::string name_;
};

namespace HostInterop {
template <class T>
T Convert(HostBridge& bridge, std::string_view member, const Result<HostValue>& result) {
  if constexpr (std::is_void_v<T>) {
    (void)bridge, (void)member, (void)result;
    return;
  } else {
    if (!result) return T{};
    const HostValue& v = result.Value();
    std::optional<T> out;
    const char* wanted = "";
    if constexpr (std::is_same_v<T, JavaObject>) {
      wanted = "object";
      if (v.Type() == HostValueType::Null) out = JavaObject();
      else if (const HostObjectRef* ref = v.AsObject()) out = JavaObject(bridge, *ref);
    } else if constexpr (std::is_same_v<T, HostValue>) {
      out = v;
    } else if constexpr (std::is_same_v<T, bool>) {
      wanted = "boolean";
      out = ToBool(v);
    } else if constexpr (std::is_same_v<T, int32_t> || std::is_same_v<T, int>) {
      wanted = "int";
      out = ToInt(v);
    } else if constexpr (std::is_same_v<T, int64_t>) {
      wanted = "long";
      out = ToLong(v);
    } else if constexpr (std::is_same_v<T, float>) {
      wanted = "float";
      out = ToFloat(v);
    } else if constexpr (std::is_same_v<T, double>) {
      wanted = "double";
      out = ToDouble(v);
    } else if constexpr (std::is_same_v<T, std::string>) {
      wanted = "String";
      out = ToString(v);
    } else {
      static_assert(std::is_void_v<T> && !std::is_void_v<T>, "no host conversion for this type");
    }
    if (out) return std::move(*out);
    LogResultTypeMismatch(member, v, wanted);
    return T{};
  }
}
}  // namespace HostInterop

template <class T, class... A>
T JavaObject::Call(std::string_view method, const A&... args) const {
  if (bridge_ == nullptr) {
    HostInterop::LogNullReceiver(method);
    if constexpr (!std::is_void_v<T>) return T{};
    else return;
  }
  auto result = bridge_->Call(ref_, method, HostInterop::MakeArgs(args...));
  return HostInterop::Convert<T>(*bridge_, method, result);
}

template <class T, class... A>
T JavaClass::CallStatic(std::string_view method, const A&... args) const {
  auto result = bridge_->CallStatic(name_, method, HostInterop::MakeArgs(args...));
  return HostInterop::Convert<T>(*bridge_, method, result);
}

template <class T>
T JavaClass::GetStatic(std::string_view field) const {
  auto result = bridge_->GetStatic(name_, field);
  return HostInterop::Convert<T>(*bridge_, field, result);
}

template <class... A>
JavaObject JavaClass::Construct(const A&... args) const {
  auto result = bridge_->Construct(name_, HostInterop::MakeArgs(args...));
  return HostInterop::Convert<JavaObject>(*bridge_, "<init>", result);
}

}  // namespace Terrace
