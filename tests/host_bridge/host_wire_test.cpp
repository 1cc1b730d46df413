// The line protocol: what one end writes the other reads back unchanged, and nothing a
// broken peer sends crashes the reader.
#include <gtest/gtest.h>

#include "platform/host_bridge/host_wire.h"

namespace Terrace {
namespace {

TEST(HostWire, RequestsKeepTheirKindClassMemberReceiverAndArguments) {
  // The arguments mix an object, a null, a negative long, a float and a string with a quote, a
  // backslash, CR, LF and a control character, the ones that need escaping in JSON.
  HostRequest call{HostCallKind::Call, "com.x.Dispatcher", "startIntent", {42, "android.content.Intent"},
                   {HostValue(HostObjectRef{7, "android.content.Intent"}), HostValue(), HostValue(int64_t{-5}),
                    HostValue(2.5f), HostValue("a\"b\\c\r\n\x01")}};
  HostRequest statics[] = {
      {HostCallKind::CallStatic, "java.util.Locale", "getDefault", {}, {}},
      {HostCallKind::GetStatic, "com.terrace.player.PlayerActivity", "currentActivity", {}, {}},
      {HostCallKind::Construct, "com.x.Pair", "", {}, {HostValue("x"), HostValue(int32_t{3})}},
  };
  std::vector<HostRequest> all(std::begin(statics), std::end(statics));
  all.push_back(call);
  int64_t id = 100;
  for (const HostRequest& r : all) {
    // Ids run from 101 to 104, so an id that was dropped or fixed would not match.
    const std::string line = EncodeHostRequest(++id, r);
    // A line feed ends a message on the socket, so the one inside the string argument has to be
    // written as an escape; a raw one would cut the message in two.
    EXPECT_EQ(line.find('\n'), std::string::npos) << line;
    auto decoded = DecodeHostMessage(line);
    ASSERT_TRUE(decoded) << line << ": " << decoded.ErrorText();
    const HostMessage& m = decoded.Value();
    EXPECT_EQ(m.kind, HostMessageKind::Request);
    EXPECT_EQ(m.id, id);
    EXPECT_EQ(m.request.kind, r.kind);
    EXPECT_EQ(m.request.className, r.className);
    EXPECT_EQ(m.request.member, r.member);
    EXPECT_EQ(m.request.args, r.args) << line;
    // A receiver belongs to instance calls alone; the static, field and constructor requests leave
    // it empty.
    if (r.kind == HostCallKind::Call) {
      EXPECT_EQ(m.request.object, r.object);
    }
  }
}

TEST(HostWire, ResponsesAndNotices) {
  auto value = DecodeHostMessage(EncodeHostResponse(3, HostValue(HostObjectRef{9, "java.util.Locale"})));
  ASSERT_TRUE(value);
  EXPECT_EQ(value.Value().kind, HostMessageKind::Response);
  ASSERT_TRUE(value.Value().value);
  EXPECT_EQ(*value.Value().value, HostValue(HostObjectRef{9, "java.util.Locale"}));

  // A failed call travels as an error text with no value, and the reader can tell the two apart by
  // whether value is set.
  auto error = DecodeHostMessage(EncodeHostResponse(4, Result<HostValue>(Error{"java.lang.ClassNotFoundException: a.B"})));
  ASSERT_TRUE(error);
  EXPECT_FALSE(error.Value().value);
  EXPECT_EQ(error.Value().error, "java.lang.ClassNotFoundException: a.B");

  auto voidResult = DecodeHostMessage(EncodeHostResponse(5, HostValue()));
  // The && order matters: the value is looked at only once decoding has succeeded. A void result
  // is a value of type Null, which is not the same as having no value, as in the error case above.
  ASSERT_TRUE(voidResult && voidResult.Value().value);
  EXPECT_EQ(voidResult.Value().value->Type(), HostValueType::Null);

  auto notice = DecodeHostMessage(EncodeHostNotice("resume"));
  ASSERT_TRUE(notice);
  EXPECT_EQ(notice.Value().kind, HostMessageKind::Notice);
  EXPECT_EQ(notice.Value().notice, "resume");
}

TEST(HostWire, NumbersOfEverySizeReadBackExactly) {
  // The list includes the largest double and float, the smallest positive double, and neighbours
  // on both sides of 1e15. Doubles and floats are both present because the type has to survive
  // along with the number.
  const HostValue values[] = {
      HostValue(36893488147419103232.0),  // 2^65: once written as a run of digits
      HostValue(18446744073709551616.0),  // 2^64
      HostValue(-1e300),
      HostValue(1.7976931348623157e308),
      HostValue(1e15),
      HostValue(999999999999999.0),
      HostValue(123.25),
      HostValue(5e-324),
      HostValue(-0.0),
      HostValue(3.4028235e38f),
      HostValue(1e20f),
      HostValue(-1e15f),
      HostValue(1.5f),
  };
  for (const HostValue& value : values) {
    const std::string line = EncodeHostResponse(1, value);
    auto decoded = DecodeHostMessage(line);
    ASSERT_TRUE(decoded) << line << ": " << decoded.ErrorText();
    ASSERT_TRUE(decoded.Value().value) << line;
    EXPECT_EQ(*decoded.Value().value, value) << line;
    // Encoding the decoded value again must give the same text. This adds to the comparison above:
    // in floating-point arithmetic -0.0 equals 0.0, so a sign lost while reading would show up
    // here.
    EXPECT_EQ(EncodeHostResponse(1, *decoded.Value().value), line) << "stable";
  }
}

TEST(HostWire, IllFormedUtf8IsRepairedSoTheOtherEndCanReadIt) {
  // The literal is split before "ez" because a hex escape takes all the hex digits that follow,
  // and e is one: "\xF1ez" would be read as \xF1e. Neither byte forms a valid sequence, so each
  // becomes one U+FFFD, giving two.
  auto decoded = DecodeHostMessage(EncodeHostResponse(1, HostValue(std::string("N\xFA\xF1" "ez"))));
  ASSERT_TRUE(decoded) << decoded.ErrorText();
  const std::string* text = decoded.Value().value->AsString();
  // AsString returns a pointer that is checked before use, so a value of another type fails the
  // test instead of being dereferenced.
  ASSERT_TRUE(text);
  EXPECT_EQ(*text, "N\uFFFD\uFFFDez");
}

TEST(HostWire, BrokenMessagesAreErrorsNotCrashes) {
  // Each line breaks one rule: the text is not JSON, the top level is not an object, a field is
  // missing or has the wrong type, or a number does not fit. 4294967296 is 2^32, which would turn
  // into 0 if it were cut to 32 bits, and 1.5 is not a whole number for a long.
  const char* lines[] = {
      "",
      "not json",
      "[1,2]",
      "{\"id\":1}",                                                            // neither kind
      "{\"id\":\"1\",\"value\":null}",                                         // id not a number
      "{\"id\":1,\"value\":5}",                                                // untyped number
      "{\"id\":1,\"value\":{\"int\":4294967296}}",                             // past int32
      "{\"id\":1,\"value\":{\"float\":\"many\"}}",
      "{\"id\":1,\"value\":{\"colour\":1}}",
      "{\"id\":1,\"op\":\"explode\",\"class\":\"a.B\"}",
      "{\"id\":1,\"op\":\"call\",\"class\":\"a.B\",\"member\":\"m\"}",           // no receiver
      "{\"id\":1,\"op\":\"callStatic\",\"member\":\"m\"}",                      // no class
      "{\"id\":1,\"op\":\"callStatic\",\"class\":\"a.B\",\"args\":[{\"long\":1.5}]}",
      "{\"id\":1,\"value\":\"\xff\"}",                                          // ill-formed UTF-8
      "{\"id\":1,\"value\":{\"object\":\"x\"}}",
  };
  for (const char* line : lines) {
    auto decoded = DecodeHostMessage(line);
    EXPECT_FALSE(decoded) << line;
    // Whatever the cause, the text contains the same phrase, so a log can be searched for it.
    EXPECT_NE(decoded.ErrorText().find("malformed host message"), std::string::npos) << line;
  }
}

}  // namespace
}  // namespace Terrace
