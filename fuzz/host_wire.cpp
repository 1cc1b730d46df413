// Fuzzes the line protocol between the player and the host app (one JSON object a
// line, from another process). Properties: a line that decodes encodes again (as the
// same kind of message) to a line that decodes to the same message, and that line is
// stable; a null object reference counts as null, as on the Android side.
#include <cmath>
#include <cstdint>
#include <string>

#include "fuzz/fuzz_support.h"
#include "platform/host_bridge/host_wire.h"

namespace {

using Terrace::HostMessage;
using Terrace::HostMessageKind;
using Terrace::HostValue;

bool SameValue(const HostValue& a, const HostValue& b) {
  if (a.IsNull() && b.IsNull()) return true;  // null, or an object reference with id 0
  if (a.Type() != b.Type()) return false;
  if (const float* fa = a.AsFloat()) return (std::isnan(*fa) && std::isnan(*b.AsFloat())) || *fa == *b.AsFloat();
  if (const double* da = a.AsDouble()) return (std::isnan(*da) && std::isnan(*b.AsDouble())) || *da == *b.AsDouble();
  return a == b;
}

bool SameMessage(const HostMessage& a, const HostMessage& b) {
  if (a.kind != b.kind) return false;
  switch (a.kind) {
    case HostMessageKind::Notice: return a.notice == b.notice;
    case HostMessageKind::Response:
      if (a.id != b.id || a.value.has_value() != b.value.has_value()) return false;
      return a.value ? SameValue(*a.value, *b.value) : a.error == b.error;
    case HostMessageKind::Request: {
      const auto& ra = a.request;
      const auto& rb = b.request;
      if (a.id != b.id || ra.kind != rb.kind || ra.className != rb.className || ra.member != rb.member) return false;
      if (ra.kind == Terrace::HostCallKind::Call && !(ra.object == rb.object)) return false;
      if (ra.args.size() != rb.args.size()) return false;
      for (size_t i = 0; i < ra.args.size(); ++i) {
        if (!SameValue(ra.args[i], rb.args[i])) return false;
      }
      return true;
    }
  }
  return false;
}

std::string Encode(const HostMessage& m) {
  switch (m.kind) {
    case HostMessageKind::Notice: return Terrace::EncodeHostNotice(m.notice);
    case HostMessageKind::Response:
      if (m.value) return Terrace::EncodeHostResponse(m.id, Terrace::Result<HostValue>(*m.value));
      return Terrace::EncodeHostResponse(m.id, Terrace::Result<HostValue>(Terrace::Error{m.error}));
    case HostMessageKind::Request: return Terrace::EncodeHostRequest(m.id, m.request);
  }
  return {};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view line = Terrace::Fuzz::Text(data, size);
  auto decoded = Terrace::DecodeHostMessage(line);
  if (!decoded) {
    FUZZ_CHECK(decoded.ErrorText().rfind("malformed host message: ", 0) == 0, decoded.ErrorText());
    return 0;
  }
  const HostMessage& message = decoded.Value();
  const std::string encoded = Encode(message);
  FUZZ_CHECK(encoded.find('\n') == std::string::npos, "an encoded message spans lines: " + encoded);
  auto again = Terrace::DecodeHostMessage(encoded);
  FUZZ_CHECK(again.Ok(), "our own line does not decode (" + again.ErrorText() + "): " + encoded);
  FUZZ_CHECK(SameMessage(message, again.Value()), "the message changed through encoding: " + encoded);
  FUZZ_CHECK(Encode(again.Value()) == encoded, "encoding is not stable: " + encoded);
  return 0;
}
