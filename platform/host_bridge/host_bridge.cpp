/*
 * Packs the four kinds of host call into one request form and sends them all through Run, which
 * refuses a call without a receiver or class, hands the rest to the subclass's Exchange and logs a
 * failure. The other functions turn values, call kinds and notice names into text or back.
 */
#include "platform/host_bridge/host_bridge.h"

#include <charconv>
#include <cmath>

#include "engine/core/log.h"
#include "engine/core/number_text.h"

namespace Terrace {

namespace {

// A text without a point or exponent gains ".0" so that it still reads as floating point: "3"
// becomes "3.0", while "0.5" and "1e+20" stay. NaN and the infinities leave early and never reach
// that test.
template <class F>
std::string ShortestNumber(F value) {
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value > 0 ? "Infinity" : "-Infinity";
  std::string text;
  AppendShortest(text, value);
  if (text.find_first_of(".eE") == std::string::npos) text += ".0";
  return text;
}

}  // namespace

// Null comes in two forms: the empty value, and an object value whose reference is itself null. An
// empty string is neither, so it does not count as null.
bool HostValue::IsNull() const {
  if (Type() == HostValueType::Null) return true;
  const HostObjectRef* ref = AsObject();
  return ref != nullptr && ref->IsNull();
}

const char* HostValueTypeName(HostValueType type) {
  switch (type) {
    case HostValueType::Null: return "null";
    case HostValueType::Bool: return "boolean";
    case HostValueType::Int: return "int";
    case HostValueType::Long: return "long";
    case HostValueType::Float: return "float";
    case HostValueType::Double: return "double";
    case HostValueType::String: return "String";
    case HostValueType::Object: return "object";
  }
  return "?";
}

// The suffixes keep the number types apart: five reads "5" as an int, "5L" as a long, "5.0f" as a
// float and "5.0" as a double. Quotes in a string are not escaped.
std::string DescribeHostValue(const HostValue& value) {
  struct Visitor {
    std::string operator()(std::monostate) const { return "null"; }
    std::string operator()(bool v) const { return v ? "true" : "false"; }
    std::string operator()(int32_t v) const { return std::to_string(v); }
    std::string operator()(int64_t v) const { return std::to_string(v) + "L"; }
    std::string operator()(float v) const { return ShortestNumber(v) + "f"; }
    std::string operator()(double v) const { return ShortestNumber(v); }
    std::string operator()(const std::string& v) const { return "\"" + v + "\""; }
    std::string operator()(const HostObjectRef& v) const {
      if (v.IsNull()) return "null";
      return "<" + v.className + "#" + std::to_string(v.id) + ">";
    }
  };
  return std::visit(Visitor{}, value.Data());
}

const char* HostCallKindName(HostCallKind kind) {
  switch (kind) {
    case HostCallKind::CallStatic: return "callStatic";
    case HostCallKind::GetStatic: return "getStatic";
    case HostCallKind::Construct: return "construct";
    case HostCallKind::Call: return "call";
  }
  return "?";
}

HostNotice HostNoticeFromName(std::string_view name) {
  HostNotice notice;
  notice.name = std::string(name);
  // The match is exact, case included: "Resume" stays Other, the default kind, and its name is
  // still kept for the caller.
  if (name == "resume") notice.kind = HostNoticeKind::Resume;
  else if (name == "pause") notice.kind = HostNoticeKind::Pause;
  else if (name == "quit") notice.kind = HostNoticeKind::Quit;
  else if (name == "detached") notice.kind = HostNoticeKind::Detached;
  return notice;
}

std::string HostBridge::FailureLine(std::string_view errorText) {
  return "AndroidJavaException: " + std::string(errorText);
}

Result<HostValue> HostBridge::CallStatic(std::string_view className, std::string_view method, HostArgs args) {
  return Run({HostCallKind::CallStatic, std::string(className), std::string(method), {}, std::move(args)});
}

Result<HostValue> HostBridge::GetStatic(std::string_view className, std::string_view field) {
  return Run({HostCallKind::GetStatic, std::string(className), std::string(field), {}, {}});
}

Result<HostValue> HostBridge::Construct(std::string_view className, HostArgs args) {
  return Run({HostCallKind::Construct, std::string(className), "", {}, std::move(args)});
}

Result<HostValue> HostBridge::Call(const HostObjectRef& object, std::string_view method, HostArgs args) {
  return Run({HostCallKind::Call, object.className, std::string(method), object, std::move(args)});
}

Result<HostValue> HostBridge::Run(HostRequest request) {
  std::string error;
  // Only Call needs a receiver; its class name comes from the object, so an empty one is not
  // refused here.
  if (request.kind == HostCallKind::Call && request.object.IsNull()) {
    error = "java.lang.NullPointerException: Attempt to invoke method '" + request.member +
            "' on a null object reference";
  } else if (request.kind != HostCallKind::Call && request.className.empty()) {
    error = "java.lang.ClassNotFoundException: (empty class name)";
  } else {
    Result<HostValue> result = Exchange(request);
    // Success leaves before the log. Both refusals and a failed Exchange meet at the single log
    // line below, so an Exchange that logged its own error would double it.
    if (result) return result;
    error = result.ErrorText();
  }
  Log::Error(FailureLine(error));
  // The caller gets the bare error text; the prefix from FailureLine goes to the log only.
  return Error{error};
}

Result<HostValue> NullHostBridge::Exchange(const HostRequest& request) {
  return Error{"java.lang.ClassNotFoundException: " + request.className + " (no host app attached)"};
}

}  // namespace Terrace
