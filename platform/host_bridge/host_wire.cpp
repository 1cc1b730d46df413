/*
 * Turns host calls, results and notices into single-line JSON and back, and moves those lines over
 * a Unix stream socket. Encoding appends to one string, while decoding parses a line with simdjson
 * and sorts it by which keys are present. The channel is used in two steps: ReadAvailable adds
 * bytes to the buffer, then NextLine is called until it returns nothing, because one read may
 * bring several lines or only part of one. Each type tag written by AppendValue has its
 * counterpart in ReadValue, so the two must change together.
 */
#include "platform/host_bridge/host_wire.h"

#include "engine/core/json_string.h"
#include "engine/core/number_text.h"

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

#include <simdjson.h>

#include "platform/digests.h"

namespace Terrace {

namespace {

// ---- writing ----

void AppendString(std::string& out, std::string_view raw) { AppendJsonString(out, raw); }

template <class F>
void AppendNumber(std::string& out, F value) {
  // JSON has no literal for these values, so they travel as strings that ReadNumberOrSpecial turns
  // back into numbers.
  if (std::isnan(value)) {
    out += "\"NaN\"";
  } else if (std::isinf(value)) {
    out += value > 0 ? "\"Infinity\"" : "\"-Infinity\"";
  } else if (value == 0 && std::signbit(value)) {
    out += "-0.0";  // "-0" reads back as the integer 0
  } else {
    // The shortest form that reads back exactly; from 1e15 up in exponent form, because
    // the shortest form of a value from 2^64 up is a run of digits that no JSON reader
    // takes as a number.
    AppendShortest(out, value, std::fabs(value) >= F(1e15));
  }
}

void AppendObjectRef(std::string& out, const HostObjectRef& ref) {
  out += "{\"object\":" + std::to_string(ref.id) + ",\"class\":";
  AppendString(out, ref.className);
  out += '}';
}

void AppendValue(std::string& out, const HostValue& value) {
  struct Visitor {
    std::string& out;
    void operator()(std::monostate) const { out += "null"; }
    void operator()(bool v) const { out += v ? "true" : "false"; }
    // The tag keeps the width a JSON number would lose: an int 42 and a long 42 stay different
    // types at the other end.
    void operator()(int32_t v) const { out += "{\"int\":" + std::to_string(v) + "}"; }
    void operator()(int64_t v) const { out += "{\"long\":" + std::to_string(v) + "}"; }
    void operator()(float v) const {
      out += "{\"float\":";
      AppendNumber(out, v);
      out += '}';
    }
    void operator()(double v) const {
      out += "{\"double\":";
      AppendNumber(out, v);
      out += '}';
    }
    void operator()(const std::string& v) const { AppendString(out, v); }
    void operator()(const HostObjectRef& v) const {
      // A null reference loses its class name here and reads back as a plain null value, not as an
      // object reference.
      if (v.IsNull()) out += "null";
      else AppendObjectRef(out, v);
    }
  };
  std::visit(Visitor{out}, value.Data());
}

// ---- reading ----

using simdjson::dom::element;
using simdjson::dom::element_type;
using simdjson::dom::object;

std::optional<double> ReadNumberOrSpecial(element e) {
  double d = 0;
  // simdjson's get returns an error code, zero on success, so throughout this code `!...get(x)`
  // means the read worked.
  if (!e.get_double().get(d)) return d;  // integers read as doubles too
  std::string_view s;
  if (e.get_string().get(s)) return std::nullopt;
  if (s == "NaN") return std::numeric_limits<double>::quiet_NaN();
  if (s == "Infinity") return std::numeric_limits<double>::infinity();
  if (s == "-Infinity") return -std::numeric_limits<double>::infinity();
  return std::nullopt;
}

Result<HostObjectRef> ReadObjectRef(object o) {
  HostObjectRef ref;
  std::string_view className;
  if (o["object"].get_int64().get(ref.id)) return Error{"an object reference needs an integer \"object\""};
  // The class name may be missing and then stays empty; only the id is required.
  if (!o["class"].get_string().get(className)) ref.className = std::string(className);
  return ref;
}

Result<HostValue> ReadValue(element e) {
  switch (e.type()) {
    case element_type::NULL_VALUE: return HostValue();
    case element_type::BOOL: return HostValue(bool(e.get_bool().value_unsafe()));
    case element_type::STRING: return HostValue(std::string(e.get_string().value_unsafe()));
    case element_type::OBJECT: break;
    // Bare numbers and arrays end up here; without a tag the reader could not tell an int from a
    // long or a double.
    default: return Error{"a number needs its type, e.g. {\"int\":1}"};
  }
  object o = e.get_object().value_unsafe();
  element inner;
  // Tags are tried in a fixed order and the first one present wins: {"int":1,"long":2} reads as
  // the int 1.
  if (!o["int"].get(inner)) {
    int64_t v = 0;
    // Read as 64 bits first so the range can be tested before narrowing: 2147483647 passes,
    // 2147483648 is refused instead of wrapping to a negative number.
    if (inner.get_int64().get(v) || v < std::numeric_limits<int32_t>::min() ||
        v > std::numeric_limits<int32_t>::max())
      return Error{"\"int\" needs a 32-bit integer"};
    return HostValue(static_cast<int32_t>(v));
  }
  if (!o["long"].get(inner)) {
    int64_t v = 0;
    if (inner.get_int64().get(v)) return Error{"\"long\" needs a 64-bit integer"};
    return HostValue(v);
  }
  if (!o["float"].get(inner)) {
    auto v = ReadNumberOrSpecial(inner);
    if (!v) return Error{"\"float\" needs a number"};
    return HostValue(static_cast<float>(*v));
  }
  if (!o["double"].get(inner)) {
    auto v = ReadNumberOrSpecial(inner);
    if (!v) return Error{"\"double\" needs a number"};
    return HostValue(*v);
  }
  if (!o["object"].get(inner)) {
    // Takes the whole object rather than `inner`, because "class" sits beside "object", not inside
    // it.
    auto ref = ReadObjectRef(o);
    if (!ref) return Error{ref.ErrorText()};
    return HostValue(std::move(ref).Value());
  }
  return Error{"unknown value"};
}

std::optional<HostCallKind> KindFromName(std::string_view name) {
  // Compares against the same names EncodeHostRequest writes. A new call kind must be added to
  // this list, or its requests are refused as an unknown op.
  for (HostCallKind k : {HostCallKind::CallStatic, HostCallKind::GetStatic, HostCallKind::Construct, HostCallKind::Call})
    if (name == HostCallKindName(k)) return k;
  return std::nullopt;
}

Result<HostMessage> Malformed(std::string_view why) { return Error{"malformed host message: " + std::string(why)}; }

}  // namespace

std::string EncodeHostRequest(int64_t id, const HostRequest& request) {
  std::string out = "{\"id\":" + std::to_string(id) + ",\"op\":";
  AppendString(out, HostCallKindName(request.kind));
  out += ",\"class\":";
  AppendString(out, request.className);
  out += ",\"member\":";
  AppendString(out, request.member);
  if (request.kind == HostCallKind::Call) {
    out += ",\"object\":";
    // Written directly rather than through AppendValue, which would turn a null reference into
    // null; the decoder insists on an object here, so id 0 is sent as {"object":0,...}.
    AppendObjectRef(out, request.object);
  }
  out += ",\"args\":[";
  for (size_t i = 0; i < request.args.size(); ++i) {
    if (i) out += ',';
    AppendValue(out, request.args[i]);
  }
  out += "]}";
  return out;
}

std::string EncodeHostResponse(int64_t id, const Result<HostValue>& result) {
  std::string out = "{\"id\":" + std::to_string(id);
  if (result) {
    out += ",\"value\":";
    AppendValue(out, result.Value());
  } else {
    out += ",\"error\":";
    AppendString(out, result.ErrorText());
  }
  out += '}';
  return out;
}

std::string EncodeHostNotice(std::string_view name) {
  std::string out = "{\"notice\":";
  AppendString(out, name);
  out += '}';
  return out;
}

Result<HostMessage> DecodeHostMessage(std::string_view line) {
  // The parser owns the memory that elements and string views point into, so each text is copied
  // into the message before returning.
  simdjson::dom::parser parser;
  element root;
  if (auto error = parser.parse(line.data(), line.size()).get(root)) return Malformed(simdjson::error_message(error));
  object o;
  if (root.get_object().get(o)) return Malformed("not an object");

  HostMessage message;
  std::string_view text;
  // Tested before the id because notices carry none. A "notice" that is not a string is ignored,
  // and the line is judged by its other keys.
  if (!o["notice"].get_string().get(text)) {
    message.kind = HostMessageKind::Notice;
    message.notice = std::string(text);
    return message;
  }
  if (o["id"].get_int64().get(message.id)) return Malformed("no integer \"id\"");

  element e;
  // Tests for presence, not for a non-null value: {"value":null} is a successful response whose
  // optional holds a null HostValue.
  if (!o["value"].get(e)) {
    message.kind = HostMessageKind::Response;
    auto value = ReadValue(e);
    if (!value) return Malformed(value.ErrorText());
    message.value = std::move(value).Value();
    return message;
  }
  if (!o["error"].get_string().get(text)) {
    message.kind = HostMessageKind::Response;
    message.error = std::string(text);
    // Keeps a failed response recognisable by its error text even when the host sent an empty one.
    if (message.error.empty()) message.error = "java.lang.RuntimeException";
    return message;
  }
  if (o["op"].get_string().get(text)) return Malformed("neither a request, a response nor a notice");
  auto kind = KindFromName(text);
  if (!kind) return Malformed("unknown op " + std::string(text));
  message.kind = HostMessageKind::Request;
  HostRequest& r = message.request;
  r.kind = *kind;
  if (o["class"].get_string().get(text)) return Malformed("no \"class\"");
  r.className = std::string(text);
  // Optional: without a string here the member name stays empty and the request is still accepted.
  if (!o["member"].get_string().get(text)) r.member = std::string(text);
  if (r.kind == HostCallKind::Call) {
    object ref;
    if (o["object"].get_object().get(ref)) return Malformed("a call needs an \"object\"");
    auto read = ReadObjectRef(ref);
    if (!read) return Malformed(read.ErrorText());
    r.object = std::move(read).Value();
  }
  simdjson::dom::array args;
  // A missing "args" means no arguments, but one unreadable element rejects the whole message, so
  // later arguments never shift position.
  if (!o["args"].get_array().get(args)) {
    for (element a : args) {
      auto value = ReadValue(a);
      if (!value) return Malformed(value.ErrorText());
      r.args.push_back(std::move(value).Value());
    }
  }
  return message;
}

// ---- the channel ----

Status HostLineChannel::WriteLine(std::string_view line) {
  if (!Open()) return Error{"not connected"};
  std::string data(line);
  data += '\n';
  size_t sent = 0;
  // send may take only part of the data. If 6 of 10 bytes go out, the next round starts at offset
  // 6 with 4 left.
  while (sent < data.size()) {
    // MSG_NOSIGNAL makes a write to a closed peer fail with EPIPE instead of raising SIGPIPE,
    // which by default ends the process.
    ssize_t n = ::send(fd_.Get(), data.data() + sent, data.size() - sent, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      // The send buffer is full, so wait up to a second for room. The result is not examined
      // because the next send shows whether there is any.
      pollfd p{fd_.Get(), POLLOUT, 0};
      ::poll(&p, 1, 1000);
      continue;
    }
    if (n <= 0) {
      // The error text is taken before Close, which may change errno.
      std::string why = std::strerror(errno);
      Close();
      return Error{"cannot write to the host connection: " + why};
    }
    sent += static_cast<size_t>(n);
  }
  return {};
}

Status HostLineChannel::ReadAvailable(int timeoutMs) {
  if (!Open()) return Error{"not connected"};
  pollfd p{fd_.Get(), POLLIN, 0};
  int ready = ::poll(&p, 1, timeoutMs);
  if (ready < 0 && errno == EINTR) return {};
  if (ready <= 0) return {};
  char chunk[8192];
  // One call reads at most one chunk; the rest waits in the socket. MSG_DONTWAIT keeps recv from
  // blocking if poll reported data that is no longer there.
  ssize_t n = ::recv(fd_.Get(), chunk, sizeof chunk, MSG_DONTWAIT);
  if (n < 0 && (errno == EINTR || errno == EAGAIN || errno == EWOULDBLOCK)) return {};
  // Zero bytes means the peer closed. The buffer is kept, so complete lines received earlier can
  // still be taken with NextLine.
  if (n <= 0) {
    Close();
    return Error{n == 0 ? "the connection was closed" : std::string("cannot read: ") + std::strerror(errno)};
  }
  buffer_.append(chunk, static_cast<size_t>(n));
  // Only an unfinished line counts against the limit: a larger buffer is accepted as long as a
  // newline lies at or after scanned_.
  if (buffer_.size() > kMaxLineBytes && buffer_.find('\n', scanned_) == std::string::npos) {
    Close();
    buffer_.clear();
    scanned_ = 0;
    return Error{"a line longer than 4 MiB; connection closed"};
  }
  return {};
}

std::optional<std::string> HostLineChannel::NextLine() {
  // Starts where the last search stopped, so a long line arriving in many chunks is not searched
  // from its beginning each time.
  size_t end = buffer_.find('\n', scanned_);
  if (end == std::string::npos) {
    scanned_ = buffer_.size();
    return std::nullopt;
  }
  std::string line = buffer_.substr(0, end);
  buffer_.erase(0, end + 1);
  // The bytes left have not been searched yet. With "ab\ncd" this returns "ab" and keeps "cd"; the
  // next call finds no newline and sets scanned_ to 2. An empty line is returned as "", not
  // nullopt.
  scanned_ = 0;
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

namespace {
Result<sockaddr_un> SocketAddress(const std::string& path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // One byte is reserved for the terminating zero, which the copy below includes. On Linux
  // sun_path has 108 bytes, so the longest path is 107.
  if (path.empty() || path.size() >= sizeof address.sun_path)
    return Error{"socket path must be 1 to " + std::to_string(sizeof address.sun_path - 1) + " bytes: " + path};
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  return address;
}
}  // namespace

Result<UniqueFd> ConnectUnixSocket(const std::string& path) {
  auto address = SocketAddress(path);
  if (!address) return Error{address.ErrorText()};
  // SOCK_CLOEXEC keeps the descriptor from being inherited by programs this process starts.
  UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (!fd.Valid()) return Error{std::string("cannot create a socket: ") + std::strerror(errno)};
  int rc;
  do {
    rc = ::connect(fd.Get(), reinterpret_cast<const sockaddr*>(&address.Value()), sizeof(sockaddr_un));
  } while (rc < 0 && errno == EINTR);
  if (rc < 0) return Error{"cannot connect to " + path + ": " + std::strerror(errno)};
  return fd;
}

Result<UniqueFd> ListenUnixSocket(const std::string& path) {
  auto address = SocketAddress(path);
  if (!address) return Error{address.ErrorText()};
  struct stat info{};
  // bind fails if the path already exists, so a socket file is removed first. lstat does not
  // follow links, so a symbolic link is refused even when it points to a socket.
  if (::lstat(path.c_str(), &info) == 0) {
    if (!S_ISSOCK(info.st_mode)) return Error{"not a socket, left alone: " + path};
    ::unlink(path.c_str());
  }
  UniqueFd fd(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (!fd.Valid()) return Error{std::string("cannot create a socket: ") + std::strerror(errno)};
  if (::bind(fd.Get(), reinterpret_cast<const sockaddr*>(&address.Value()), sizeof(sockaddr_un)) < 0)
    return Error{"cannot bind " + path + ": " + std::strerror(errno)};
  // The 4 is the backlog, the queue of connections waiting to be accepted, not a limit on open
  // ones.
  if (::listen(fd.Get(), 4) < 0) return Error{"cannot listen on " + path + ": " + std::strerror(errno)};
  return fd;
}

}  // namespace Terrace
