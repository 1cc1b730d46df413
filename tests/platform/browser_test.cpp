// Opening web pages: which addresses count as web pages (a document's link must not start
// a local file or program through the desktop), and the desktop form without a display.
#include <gtest/gtest.h>

#include "platform/browser.h"

namespace Terrace {
namespace {

TEST(Browser, OnlyHttpAndHttpsAddressesAreWebPages) {
  struct Case {
    const char* url;
    bool web;
  } cases[] = {
      {"https://club.example/concurso", true},
      {"http://127.0.0.1:8080/x?a=1&b=2", true},
      {"HTTPS://CLUB.EXAMPLE", true},
      {"https://", false},
      {"", false},
      {"file:///etc/passwd", false},
      {"/usr/bin/xterm", false},
      {"--help", false},
      {"javascript:alert(1)", false},
      {"https://club.example/a b", false},
      {"https://club.example/\nrm", false},
      {" https://club.example", false},
  };
  for (const Case& c : cases) EXPECT_EQ(IsWebAddress(c.url), c.web) << c.url;
}

TEST(Browser, TheRecordingFormKeepsWebPagesAndRefusesTheRest) {
  RecordingBrowser browser;
  EXPECT_TRUE(browser.OpenURL("https://club.example/concurso"));
  Status refused = browser.OpenURL("file:///etc/passwd");
  EXPECT_FALSE(refused);
  EXPECT_NE(refused.ErrorText().find("not a web address"), std::string::npos);
  EXPECT_EQ(browser.Opened(), std::vector<std::string>{"https://club.example/concurso"});
}

TEST(Browser, TheDesktopFormWithoutADisplaySaysSo) {
  DesktopBrowser browser(Environment{{"HOME", "/tmp"}});
  Status opened = browser.OpenURL("https://club.example/concurso");
  ASSERT_FALSE(opened);
  EXPECT_NE(opened.ErrorText().find("no desktop display"), std::string::npos);
  EXPECT_FALSE(DesktopBrowser(Environment{{"DISPLAY", ":0"}}).OpenURL("file:///etc/passwd"));
}

}  // namespace
}  // namespace Terrace
