// Request and response records: query encoding and header lookup.
#include <gtest/gtest.h>

#include "platform/http/http_types.h"

using namespace Terrace;

// Works byte by byte: the two UTF-8 bytes of one letter become two escapes, and a space becomes
// %20, not "+". The last case gives its length so that the zero byte is part of the input.
TEST(UrlEncoding, KeepsUnreservedCharactersAndEscapesTheRestAsUpperHex) {
  struct Case {
    std::string in, out;
  } cases[] = {
      {"", ""},
      {"AZaz09-_.~", "AZaz09-_.~"},
      {"a b&c=d", "a%20b%26c%3Dd"},
      {"100%", "100%25"},
      {"/?#+", "%2F%3F%23%2B"},
      {"\xC3\xA9", "%C3%A9"},  // UTF-8 e acute
      {std::string("\0\xFF", 2), "%00%FF"},
  };
  for (const auto& c : cases) EXPECT_EQ(UrlEncode(c.in), c.out) << c.in;
}

// A "?" or "&" already at the end is used as it is and not doubled. A "?" after "#" belongs to the
// fragment, so it does not decide the separator.
TEST(UrlEncoding, AppendQueryPicksTheSeparatorAndKeepsTheFragmentLast) {
  struct Case {
    std::string url, out;
  } cases[] = {
      {"http://h/p", "http://h/p?ts=1%202"},
      {"http://h/p?a=b", "http://h/p?a=b&ts=1%202"},
      {"http://h/p?", "http://h/p?ts=1%202"},
      {"http://h/p?a=b&", "http://h/p?a=b&ts=1%202"},
      {"http://h/p#top", "http://h/p?ts=1%202#top"},
      {"http://h/p?a=b#x?y", "http://h/p?a=b&ts=1%202#x?y"},
  };
  for (const auto& c : cases) EXPECT_EQ(AppendQuery(c.url, "ts", "1 2"), c.out) << c.url;
}

// Two entries differ only in case and count as one name, so the earlier "a=1" wins. A missing name
// gives null from FindHeader but an empty string from HeaderValue, and a name one letter short
// does not match.
TEST(HttpResponseHeaders, LookupIgnoresCaseAndGivesTheFirstOfAName) {
  HttpResponse r;
  r.headers = {{"Content-Type", "application/json"}, {"set-cookie", "a=1"}, {"Set-Cookie", "b=2"}};
  ASSERT_NE(r.FindHeader("content-type"), nullptr);
  EXPECT_EQ(*r.FindHeader("CONTENT-TYPE"), "application/json");
  EXPECT_EQ(r.HeaderValue("SET-COOKIE"), "a=1");
  EXPECT_EQ(r.FindHeader("Content-Length"), nullptr);
  EXPECT_EQ(r.HeaderValue("Content-Typ"), "");
}

TEST(HttpRequestBuilders, PostCarriesItsContentTypeAndHeadersKeepTheirOrder) {
  auto r = HttpRequest::Post("http://h/vote", "{}", "application/json").Header("X-B", "2").Header("X-A", "1").Timeout(1.2);
  EXPECT_EQ(r.method, HttpMethod::Post);
  EXPECT_EQ(r.body, "{}");
  EXPECT_EQ(r.timeoutSeconds, 1.2);
  // Content-Type comes from Post itself and so stands before the two added headers.
  ASSERT_EQ(r.headers.size(), 3u);
  EXPECT_EQ(r.headers[0], (HttpHeader{"Content-Type", "application/json"}));
  EXPECT_EQ(r.headers[1].name, "X-B");
  EXPECT_EQ(r.headers[2].name, "X-A");
  // An empty content type adds no header at all.
  EXPECT_TRUE(HttpRequest::Post("http://h", "x", "").headers.empty());
}
