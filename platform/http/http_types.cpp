/*
 * Builds requests, looks up response headers and writes URL queries, with no shared state. The
 * factories fill a default HttpRequest, and Header() and Timeout() return that same request so
 * that calls can be chained. Header lookup compares names through EqualsIgnoreCase(), and
 * AppendQuery() encodes its name and value through UrlEncode().
 */
#include "platform/http/http_types.h"

#include <utility>

namespace Terrace {

std::string_view HttpMethodName(HttpMethod method) {
  switch (method) {
    case HttpMethod::Get: return "GET";
    case HttpMethod::Head: return "HEAD";
    case HttpMethod::Post: return "POST";
  }
  // Reached only by a value outside the enum.
  return "GET";
}

HttpRequest HttpRequest::Get(std::string url) {
  HttpRequest r;
  r.url = std::move(url);
  return r;
}

HttpRequest HttpRequest::Head(std::string url) {
  HttpRequest r;
  r.method = HttpMethod::Head;
  r.url = std::move(url);
  return r;
}

HttpRequest HttpRequest::Post(std::string url, std::string body, std::string_view contentType) {
  HttpRequest r;
  r.method = HttpMethod::Post;
  r.url = std::move(url);
  r.body = std::move(body);
  if (!contentType.empty()) r.headers.push_back({"Content-Type", std::string(contentType)});
  return r;
}

HttpRequest& HttpRequest::Header(std::string name, std::string value) {
  // Appends without looking for the same name, so a Content-Type added after Post() with its
  // default type stands beside the first one.
  headers.push_back({std::move(name), std::move(value)});
  // Refers to the request it was called on: copy the result of a chain that starts at a temporary,
  // as a reference to it would dangle.
  return *this;
}

HttpRequest& HttpRequest::Timeout(double seconds) {
  timeoutSeconds = seconds;
  return *this;
}

namespace {
// Plain ASCII arithmetic, so the result does not depend on the locale and bytes above 127 stay as
// they are.
char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }
}  // namespace

bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (Lower(a[i]) != Lower(b[i])) return false;
  return true;
}

const std::string* HttpResponse::FindHeader(std::string_view name) const {
  // The returned pointer leads into `headers` and holds only until that list changes or the
  // response goes away.
  for (const auto& h : headers)
    if (EqualsIgnoreCase(h.name, name)) return &h.value;
  return nullptr;
}

std::string HttpResponse::HeaderValue(std::string_view name) const {
  const std::string* v = FindHeader(name);
  return v ? *v : std::string();
}

std::string HttpStatusLine(int statusCode) {
  static constexpr std::pair<int, std::string_view> kReasons[] = {
      {400, "Bad Request"},           {401, "Unauthorized"},        {403, "Forbidden"},
      {404, "Not Found"},             {405, "Method Not Allowed"},  {408, "Request Timeout"},
      {410, "Gone"},                  {429, "Too Many Requests"},   {500, "Internal Server Error"},
      {501, "Not Implemented"},       {502, "Bad Gateway"},         {503, "Service Unavailable"},
      {504, "Gateway Timeout"},
  };
  std::string text = "HTTP/1.1 " + std::to_string(statusCode);
  for (const auto& [code, reason] : kReasons) {
    if (code != statusCode) continue;
    text += ' ';
    text += reason;
  }
  return text;
}

std::string UrlEncode(std::string_view value) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  // The worst case, where each byte becomes three characters.
  out.reserve(value.size() * 3);
  for (char ch : value) {
    // A plain char may be negative, and shifting it would give a negative index. As unsigned, byte
    // 0xE9 picks digits 14 and 9 and becomes "%E9".
    const auto c = static_cast<unsigned char>(ch);
    const bool unreserved = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                            c == '-' || c == '_' || c == '.' || c == '~';
    if (unreserved) {
      out.push_back(ch);
    } else {
      out.push_back('%');
      out.push_back(kHex[c >> 4]);
      out.push_back(kHex[c & 0x0F]);
    }
  }
  return out;
}

std::string AppendQuery(std::string_view url, std::string_view name, std::string_view value) {
  const size_t hash = url.find('#');
  std::string_view base = url.substr(0, hash);
  std::string_view fragment = hash == std::string_view::npos ? std::string_view() : url.substr(hash);
  std::string out(base);
  const size_t question = base.find('?');
  // "/a" gets a '?', "/a?x=1" gets an '&', and "/a?" or "/a?x=1&" need neither.
  if (question == std::string_view::npos) {
    out.push_back('?');
  } else if (question + 1 != base.size() && base.back() != '&') {
    out.push_back('&');
  }
  out += UrlEncode(name);
  out.push_back('=');
  out += UrlEncode(value);
  // The fragment still has its '#': "/a?x=1#top" with q = "a b" becomes "/a?x=1&q=a%20b#top".
  out += fragment;
  return out;
}

}  // namespace Terrace
