#include <gtest/gtest.h>

#include "engine/base/text_buffer.h"
#include "engine/http/http_request.h"
#include "engine/url/base64.h"
#include "support/recording_channel.h"

namespace fw {
namespace {

UrlParts target(uint8_t protocol = kProtoHttp, int port = 80) {
  UrlParts p;
  p.protocol = protocol;
  p.host = "h.example";
  p.port = port;
  p.path = "/dir/f.zip";
  return p;
}

constexpr const char* kHead = "GET /dir/f.zip HTTP/1.1\r\nHost: h.example\r\nAccept: */*\r\n";
constexpr const char* kTail = "Connection: close\r\n";

TEST(ComposeRequest, MinimalRequestBytesAndLogLines) {
  UrlParts p = target();
  ComposedRequest r = composeRequest(p, RequestInputs{});
  EXPECT_EQ(r.text, std::string(kHead) + kTail);
  std::vector<std::string> logged = {"GET /dir/f.zip HTTP/1.1", "Host: h.example", "Accept: */* ",
                                     "Connection: close "};
  EXPECT_EQ(r.logLines, logged);
  EXPECT_EQ(p.httpMajor, 1);
  EXPECT_EQ(p.httpMinor, 1);
}

TEST(ComposeRequest, VersionOfTheLastResponseAndEmptyPath) {
  UrlParts p = target();
  p.path.clear();
  p.httpMajor = 1;
  p.httpMinor = 0;
  ComposedRequest r = composeRequest(p, RequestInputs{});
  EXPECT_EQ(r.text.substr(0, r.text.find("\r\n")), "GET / HTTP/1.0");
}

TEST(ComposeRequest, HostCarriesThePortOnlyWhenNotTheDefault) {
  struct Case {
    uint8_t protocol;
    int port;
    const char* host;
  } cases[] = {
      {kProtoHttp, 80, "Host: h.example"},        {kProtoHttps, 443, "Host: h.example"},
      {kProtoHttp, 8080, "Host: h.example:8080"}, {kProtoHttps, 80, "Host: h.example:80"},
      {kProtoHttp, 443, "Host: h.example:443"},
  };
  for (const Case& c : cases) {
    UrlParts p = target(c.protocol, c.port);
    EXPECT_EQ(composeRequest(p, RequestInputs{}).logLines[1], c.host);
  }
  // An IPv6 address is named in brackets, with the port or without.
  for (int port : {80, 8080}) {
    UrlParts p = target(kProtoHttp, port);
    p.host = "2001:db8::1";
    EXPECT_EQ(composeRequest(p, RequestInputs{}).logLines[1],
              port == 80 ? "Host: [2001:db8::1]" : "Host: [2001:db8::1]:8080");
  }
}

TEST(ComposeRequest, UserAgentLines) {
  struct Case {
    int index;
    const char* line;  // nullptr: none
  } cases[] = {
      {0, nullptr},
      {1, "User-Agent: Fetchwright"},
      {2, "User-Agent: Mozilla/2.0 (compatible; MSIE 3.02; Windows 95)"},
      {3, "User-Agent: Mozilla/4.0 (compatible; MSIE 4.01; Windows 98)"},
      {4,
       "User-Agent: Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.2; SV1; .NET CLR "
       "1.1.4322; .NET CLR 2.0.50727)"},
      {5, "User-Agent: Mozilla/3.04 (Win98; I))"},
      {6, "User-Agent: Mozilla/4.05 [en] (Win98; I))"},
      {7, "User-Agent: My Agent/1.0"},
      {8, "User-Agent: Mozilla/4.0 (compatible; MSIE 5.00; Windows 98)"},
      {9, "User-Agent: Mozilla/4.0 (compatible; MSIE 5.00; Windows 98)"},
  };
  for (const Case& c : cases) {
    UrlParts p = target();
    RequestInputs in;
    in.userAgentIndex = c.index;
    in.userAgentText = "My Agent/1.0";
    ComposedRequest r = composeRequest(p, in);
    std::string expected =
        std::string(kHead) + (c.line ? std::string(c.line) + "\r\n" : "") + kTail;
    EXPECT_EQ(r.text, expected) << c.index;
  }
}

TEST(ComposeRequest, RefererCookieNoCacheAndLoginInOrder) {
  UrlParts p = target();
  p.referer = "http://h.example/dir";
  p.cookie = "a=1; b=2";
  p.user = "Aladdin";
  p.password = "open sesame";
  RequestInputs in;
  in.checkBits = checkbits::kSendReferer;
  in.userAgentIndex = 1;
  in.proxyNoCache = true;
  in.flags = jobflags::kLogin;
  ComposedRequest r = composeRequest(p, in);
  EXPECT_EQ(r.text, std::string(kHead) +
                        "Referer: http://h.example/dir\r\n"
                        "Cookie: a=1; b=2\r\n"
                        "User-Agent: Fetchwright\r\n"
                        "Pragma: no-cache\r\n"
                        "Cache-Control: no-cache\r\n"
                        "Authorization: Basic QWxhZGRpbjpvcGVuIHNlc2FtZQ==\r\n" +
                        kTail);
  EXPECT_EQ(r.logLines.size(), 10u);
  EXPECT_EQ(r.logLines[8], "Authorization: Basic QWxhZGRpbjpvcGVuIHNlc2FtZQ==");

  in.checkBits = 0;  // referrer not sent unless asked
  EXPECT_EQ(composeRequest(p, in).text.find("Referer:"), std::string::npos);
}

TEST(ComposeRequest, ValuesCannotAddHeaderLines) {
  UrlParts p = target();
  p.cookie = "a=1\r\nX-Evil: 1";
  p.path = "/x\r\nX-Evil: 2";
  RequestInputs in;
  in.userAgentIndex = kUserAgentCustom;
  in.userAgentText = "ua\nX-Evil: 3";
  std::string text = composeRequest(p, in).text;
  EXPECT_EQ(text.find("\r\nX-Evil"), std::string::npos) << text;
  EXPECT_EQ(text.find("\nX-Evil"), std::string::npos) << text;
}

TEST(ComposeRequest, RangeLines) {
  PartRange middle{5000, 9999, 1};
  PartRange first{0, 4999, 1};
  struct Case {
    const char* what;
    uint16_t flags;
    uint16_t flags2;
    int64_t fileSize;
    int64_t downloaded;
    const PartRange* range;
    const char* sent;  // nullptr: no Range line
    const char* logged;
  } cases[] = {
      {"unknown size, resumable, partial", jobflags::kResumable, 0, -1, 1234, nullptr,
       "Range: bytes=1234-", "Range: bytes=1234"},
      {"unknown size, resume state unknown", 0, 0, -1, 1234, nullptr, nullptr, nullptr},
      {"unknown size, nothing yet", jobflags::kResumable, 0, -1, 0, nullptr, nullptr, nullptr},
      {"known size, middle range", jobflags::kResumable, 0, 10000, 0, &middle, "Range: bytes=5000-",
       "Range: bytes=5000"},
      {"known size, range from 0", jobflags::kResumable, 0, 10000, 0, &first, nullptr, nullptr},
      {"known size, not resumable", jobflags::kNotResumable, 0, 10000, 5, &middle, nullptr,
       nullptr},
      {"download again", jobflags::kResumable, jobflags2::kDownloadAgain, 10000, 7, &middle,
       nullptr, nullptr},
  };
  for (const Case& c : cases) {
    UrlParts p = target();
    RequestInputs in;
    in.flags = c.flags;
    in.flags2 = c.flags2;
    in.fileSize = c.fileSize;
    in.downloaded = c.downloaded;
    in.range = c.range;
    ComposedRequest r = composeRequest(p, in);
    ASSERT_FALSE(r.needsRange) << c.what;
    std::string expected =
        std::string(kHead) + (c.sent ? std::string(c.sent) + "\r\n" : "") + kTail;
    EXPECT_EQ(r.text, expected) << c.what;
    if (c.logged) {
      EXPECT_EQ(r.logLines[3], c.logged) << c.what;
    }
  }
}

TEST(ComposeRequest, KnownResumableSizeWithoutRangeNeedsOne) {
  UrlParts p = target();
  RequestInputs in;
  in.flags = jobflags::kResumable;
  in.fileSize = 100;
  ComposedRequest r = composeRequest(p, in);
  EXPECT_TRUE(r.needsRange);
  EXPECT_TRUE(r.text.empty());
}

struct RoleFixture {
  JobRecord job;
  RoleRecord role;
  test::RecordingChannel channel;
  Lock jobLock, sizeLock;
  RoleJobAccess access;
  std::vector<uint32_t> codes;
  RoleFixture() {
    role.channel = &channel;
    role.target = target();
    access = {&role, &job, &jobLock, &sizeLock};
  }
};

TEST(ComposeRoleRequest, AsksForARangeAndLogsEveryLine) {
  RoleFixture f;
  f.job.flags = jobflags::kResumable;
  f.job.fileSize = 10000;
  f.job.parts.push_back(PartRange{4096, 9999, 0});
  f.channel.onControl = [&](RoleRecord& role, uint32_t code, intptr_t arg) -> intptr_t {
    f.codes.push_back(code);
    if (code != CtlAssignRange) return 0;
    EXPECT_EQ(reinterpret_cast<RoleRecord*>(arg), &role);
    role.range = &f.job.parts.front();
    return 1;
  };
  std::string out;
  ASSERT_EQ(composeRoleRequest(f.access, 7, 0, out), 1);
  EXPECT_EQ(f.codes, (std::vector<uint32_t>{CtlGetUserAgentText, CtlAssignRange}));
  EXPECT_NE(out.find("Range: bytes=4096-\r\n"), std::string::npos) << out;
  EXPECT_TRUE(f.channel.has(kLogCommand, "Range: bytes=4096"));
  EXPECT_TRUE(f.channel.has(kLogCommand, "Accept: */* "));
  EXPECT_EQ(f.channel.lines().size(), 6u) << f.channel.dump();
}

TEST(ComposeRoleRequest, CustomAgentTextComesFromTheController) {
  RoleFixture f;
  f.role.proxy.flags = proxyflags::kNoCache;
  f.channel.onControl = [](RoleRecord&, uint32_t code, intptr_t arg) -> intptr_t {
    if (code == CtlGetUserAgentText) reinterpret_cast<TextBuffer*>(arg)->set("Custom/2");
    return 1;
  };
  std::string out;
  ASSERT_EQ(composeRoleRequest(f.access, kUserAgentCustom, 0, out), 1);
  EXPECT_NE(out.find("User-Agent: Custom/2\r\n"), std::string::npos);
  EXPECT_NE(out.find("Pragma: no-cache\r\nCache-Control: no-cache\r\n"), std::string::npos);
}

TEST(ComposeRoleRequest, NoRangeToBeHad) {
  for (intptr_t answer : {0, 1, -10}) {  // 1 without setting a range counts as none
    RoleFixture f;
    f.job.flags = jobflags::kResumable;
    f.job.fileSize = 10;
    f.channel.onControl = [answer](RoleRecord&, uint32_t, intptr_t) { return answer; };
    std::string out = "untouched";
    EXPECT_EQ(composeRoleRequest(f.access, 0, 0, out), answer < 0 ? answer : kResultClose);
    EXPECT_EQ(out, "untouched");
    EXPECT_TRUE(f.channel.lines().empty());
  }
}

TEST(Base64, Rfc4648Vectors) {
  const char* vectors[][2] = {{"", ""},
                              {"f", "Zg=="},
                              {"fo", "Zm8="},
                              {"foo", "Zm9v"},
                              {"foob", "Zm9vYg=="},
                              {"fooba", "Zm9vYmE="},
                              {"foobar", "Zm9vYmFy"}};
  for (auto& v : vectors) EXPECT_EQ(base64Encode(v[0]), v[1]) << v[0];
  EXPECT_EQ(base64Encode("\xff\xfe"), "//4=");
}

}  // namespace
}  // namespace fw
