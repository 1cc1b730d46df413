// Plain records of one HTTP exchange: the request a feature builds and the response it
// gets back, with a case-insensitive header lookup and URL query helpers. They carry
// bytes only; what the body means (JSON, a picture, a bundle) is the caller's business.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace Terrace {

enum class HttpMethod { Get, Head, Post };

std::string_view HttpMethodName(HttpMethod method);

struct HttpHeader {
  std::string name;
  std::string value;
  bool operator==(const HttpHeader&) const = default;
};

struct HttpRequest {
  HttpMethod method = HttpMethod::Get;
  std::string url;
  std::vector<HttpHeader> headers;  // sent in this order
  std::string body;                 // bytes; sent for Post only
  // Whole exchange, in seconds; 0 = no limit. A feature's bundle check uses 1.2 s.
  double timeoutSeconds = 30;
  // Until the connection is up, in seconds; 0 = no limit of ours (the operating system's
  // connect attempts decide).
  double connectTimeoutSeconds = 10;

  static HttpRequest Get(std::string url);
  static HttpRequest Head(std::string url);
  // contentType empty: no Content-Type header is added.
  static HttpRequest Post(std::string url, std::string body, std::string_view contentType = "application/json");
  HttpRequest& Header(std::string name, std::string value);
  HttpRequest& Timeout(double seconds);
};

struct HttpResponse {
  int statusCode = 0;
  std::vector<HttpHeader> headers;  // of the final response, after redirects
  std::string body;                 // bytes, decoded from gzip if the server compressed it
  std::string finalUrl;             // where the redirects ended

  // First header of that name, ignoring case; nullptr if there is none.
  const std::string* FindHeader(std::string_view name) const;
  // The header's value, or empty.
  std::string HeaderValue(std::string_view name) const;
  const std::string& Text() const { return body; }
  bool IsSuccess() const { return statusCode >= 200 && statusCode < 300; }
};

// The status line of an answer with that status, as a failed request reports it:
// "HTTP/1.1 404 Not Found"; a status without a known reason reads "HTTP/1.1 418".
std::string HttpStatusLine(int statusCode);

// Percent-encodes everything but the unreserved characters A-Z a-z 0-9 - _ . ~ (RFC 3986),
// so a value can go into a query string: "a b&c" -> "a%20b%26c".
std::string UrlEncode(std::string_view value);
// Adds "name=value" (both encoded) with '?' or '&' as the URL needs, before any "#fragment".
std::string AppendQuery(std::string_view url, std::string_view name, std::string_view value);
// ASCII case-insensitive comparison, for header names.
bool EqualsIgnoreCase(std::string_view a, std::string_view b);

}  // namespace Terrace
