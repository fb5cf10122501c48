// Proxy handshakes against a scripted proxy: the bytes on the wire, the reply codes and
// their log lines, the complete consumption of replies, and the limits on what a proxy
// may send or withhold.

#include "engine/net/proxy_tunnel.h"

#include <gtest/gtest.h>

#include <thread>

#include "engine/base/control_codes.h"
#include "engine/net/connection.h"
#include "engine/net/role_net.h"
#include "platform/fake_clock.h"
#include "platform/socket.h"
#include "support/recording_channel.h"
#include "support/scripted_server.h"
#include "support/temp_dir.h"

namespace fw {
namespace {

using test::RecordingChannel;
using test::ScriptedServer;

class ProxyTunnelTest : public ::testing::Test {
 protected:
  void SetUp() override { role.channel = &channel; }
  void TearDown() override { closeSocket(fd); }

  // Starts the scripted proxy and connects a fresh Role socket to it.
  void startProxy(const std::vector<std::string>& args) {
    ASSERT_TRUE(server.start("scripted_proxy.py", args)) << server.error();
    int err = 0;
    ASSERT_EQ(createStreamSocket(fd, err), SocketSetup::Ok);
    ASSERT_EQ(ConnectSocket(err, fd, "127.0.0.1", static_cast<uint16_t>(server.port()), role, 5000),
              1);
  }
  int open(uint8_t type, const std::string& host, uint16_t port, int64_t dataOutMs = 5000) {
    proxy.type = type;
    int err = 0;
    return OpenTunnel(err, fd, role, proxy, host, port, dataOutMs, spill);
  }
  // The next bytes of the tunnel, to prove the proxy's reply was consumed exactly.
  std::string tunnelBytes(size_t n) {
    std::string got(n, '\0');
    int err = 0;
    return RecvExact(err, fd, got.data(), n, role, 5000) == 1 ? got : "<none>";
  }

  RecordingChannel channel;
  RoleRecord role;
  ProxyRecord proxy;
  ScriptedServer server;
  int fd = kInvalidSocket;
  std::string spill;
};

TEST(ProxyRequestBytes, FollowTheWireFormats) {
  EXPECT_EQ(socks4Request(0x7F000001, 8080, "bob"), std::string("\x04\x01\x1F\x90\x7F\x00\x00\x01"
                                                                "bob\x00",
                                                                12));
  EXPECT_EQ(socks5ConnectRequest("10.1.2.3", 8080),
            std::string("\x05\x01\x00\x01\x0A\x01\x02\x03\x1F\x90", 10));
  EXPECT_EQ(socks5ConnectRequest("example", 443), std::string("\x05\x01\x00\x03\x07"
                                                              "example\x01\xBB",
                                                              14));
  EXPECT_EQ(socks5ConnectRequest("2001:db8::1", 80),
            std::string("\x05\x01\x00\x04\x20\x01\x0D\xB8\x00\x00\x00\x00\x00\x00\x00\x00\x00\x00"
                        "\x00\x01\x00\x50",
                        22));
  EXPECT_EQ(connectRequest("h.example", 443, "", "", false),
            "CONNECT h.example:443 HTTP/1.1\r\n\r\n");
  EXPECT_EQ(connectRequest("::1", 443, "", "", false), "CONNECT [::1]:443 HTTP/1.1\r\n\r\n");
  EXPECT_EQ(
      connectRequest("h", 80, "Aladdin", "open sesame", true),
      "CONNECT h:80 HTTP/1.1\r\nProxy-Authorization: Basic QWxhZGRpbjpvcGVuIHNlc2FtZQ==\r\n\r\n");
  EXPECT_EQ(hexBytes(std::string("\x05\x02\x00\xFF", 4)), "05 02 00 FF");
}

TEST(ProxyRequestBytes, CredentialsAreCutTo90Bytes) {
  std::string user(100, 'u'), pass(95, 'p');
  std::string login = socks5Login(user, pass);
  ASSERT_EQ(login.size(), 1u + 1 + 90 + 1 + 90);
  EXPECT_EQ(static_cast<uint8_t>(login[1]), 90);
  EXPECT_EQ(static_cast<uint8_t>(login[92]), 90);
  EXPECT_EQ(socks4Request(1, 1, user).size(), 8u + 90 + 1);
}

struct ReplyCase {
  int code;
  int result;
  const char* line;
};

TEST_F(ProxyTunnelTest, Socks5ReplyCodesMapToResultsAndTexts) {
  const ReplyCase cases[] = {
      {1, 0, "Request rejected by proxy"}, {2, 0, "Request rejected by proxy"},
      {3, -12, "Network not reachable"},   {4, -12, "Network not reachable"},
      {5, -12, "Network not reachable"},   {6, -12, "Network not reachable"},
      {7, 0, "Request rejected by proxy"}, {8, 0, "Request rejected by proxy"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.code);
    ScriptedServer s;
    ASSERT_TRUE(s.start("scripted_proxy.py", {"socks5-code", std::to_string(c.code)})) << s.error();
    RecordingChannel ch;
    RoleRecord r;
    r.channel = &ch;
    int sock = kInvalidSocket, err = 0;
    ASSERT_EQ(createStreamSocket(sock, err), SocketSetup::Ok);
    ASSERT_EQ(ConnectSocket(err, sock, "127.0.0.1", static_cast<uint16_t>(s.port()), r, 5000), 1);
    ProxyRecord p;
    p.type = kProxySocks5;
    std::string sp;
    EXPECT_EQ(OpenTunnel(err, sock, r, p, "10.0.0.1", 80, 5000, sp), c.result);
    EXPECT_TRUE(ch.has(kLogError, c.line)) << ch.dump();
    closeSocket(sock);
  }
}

TEST_F(ProxyTunnelTest, Socks5SuccessConsumesTheWholeIPv4Reply) {
  startProxy({"socks5-code", "0"});
  EXPECT_EQ(open(kProxySocks5, "127.0.0.1", 8080), 1) << channel.dump();
  EXPECT_EQ(tunnelBytes(9), "TUNNEL-OK");
  EXPECT_TRUE(channel.has(kLogCommand, "SOCKS5: 05 02 00 02"));
  EXPECT_TRUE(channel.has(kLogServer, "SOCKS5: 05 00"));
  EXPECT_TRUE(channel.has(kLogServer, "SOCKS5: 05 00 00 01 7F 00 00 01 1F 90")) << channel.dump();
}

TEST_F(ProxyTunnelTest, Socks5DomainBoundAddressOfLength7IsConsumed) {
  startProxy({"socks5-domain"});
  EXPECT_EQ(open(kProxySocks5, "files.example", 80), 1) << channel.dump();
  EXPECT_EQ(tunnelBytes(9), "TUNNEL-OK");
  EXPECT_TRUE(channel.has(kLogServer, "SOCKS5: 05 00 00 03 07 62 6F 75 6E 64 2E 78 1F 90"))
      << channel.dump();
}

TEST_F(ProxyTunnelTest, Socks5LoginIsSentCutAndNeverLogged) {
  test::TempDir dir;
  startProxy({"socks5-auth", "--record", dir.file("rec")});
  proxy.user = std::string(100, 'U');
  proxy.pass = "s3cret-pass";
  proxy.flags = proxyflags::kAuthenticate;
  EXPECT_EQ(open(kProxySocks5, "127.0.0.1", 80), 1) << channel.dump();
  EXPECT_EQ(tunnelBytes(9), "TUNNEL-OK");
  std::string rec = test::readFileText(dir.file("rec"));
  // Second block received: 01, length 90 (0x5a), 90 x 'U' (0x55), length 11, password.
  std::string login = "015a";
  for (int i = 0; i < 90; ++i) login += "55";
  login += "0b";
  for (char c : std::string("s3cret-pass")) {
    char h[3];
    std::snprintf(h, sizeof h, "%02x", static_cast<unsigned char>(c));
    login += h;
  }
  EXPECT_NE(rec.find(login + "\n"), std::string::npos) << rec;
  EXPECT_FALSE(channel.anyContains("UUUU"));
  EXPECT_FALSE(channel.anyContains("s3cret"));
  EXPECT_FALSE(channel.anyContains("73 33 63"));  // the password in hex
}

TEST_F(ProxyTunnelTest, Socks5MethodNoneNeverSendsTheUser) {
  test::TempDir dir;
  startProxy({"socks5-code", "0", "--record", dir.file("rec")});
  proxy.user = "alice";
  proxy.pass = "pw";
  proxy.flags = proxyflags::kAuthenticate;
  EXPECT_EQ(open(kProxySocks5, "127.0.0.1", 80), 1);
  std::string rec = test::readFileText(dir.file("rec"));
  EXPECT_EQ(rec, "05020002\n050100017f0000010050\n");
}

TEST_F(ProxyTunnelTest, Socks5RefusedMethodsFail) {
  startProxy({"socks5-noauth"});
  EXPECT_EQ(open(kProxySocks5, "127.0.0.1", 80), 0);
  EXPECT_TRUE(channel.has(kLogServer, "SOCKS5: 05 FF"));
}

TEST_F(ProxyTunnelTest, Socks4GrantedRejectedAndHostNames) {
  startProxy({"socks4-code", "90"});
  EXPECT_EQ(open(kProxySocks4, "127.0.0.1", 8080), 1) << channel.dump();
  EXPECT_EQ(tunnelBytes(9), "TUNNEL-OK");
  EXPECT_TRUE(channel.has(kLogCommand, "SOCKS4: 04 01 1F 90 7F 00 00 01 00")) << channel.dump();
  closeSocket(fd);
  server.stop();

  ScriptedServer rejecting;
  ASSERT_TRUE(rejecting.start("scripted_proxy.py", {"socks4-code", "91"}));
  int err = 0;
  ASSERT_EQ(createStreamSocket(fd, err), SocketSetup::Ok);
  ASSERT_EQ(
      ConnectSocket(err, fd, "127.0.0.1", static_cast<uint16_t>(rejecting.port()), role, 5000), 1);
  EXPECT_EQ(open(kProxySocks4, "127.0.0.1", 80), 0);
  EXPECT_TRUE(channel.has(kLogError, "Request rejected by proxy"));
  EXPECT_EQ(open(kProxySocks4, "files.example", 80), kResultError);
  EXPECT_TRUE(channel.has(kLogError, "Socks4 surport IP only."));
  // Four address bytes cannot hold an IPv6 address: refused before anything is sent.
  EXPECT_EQ(open(kProxySocks4, "2001:db8::1", 80), kResultError);
  EXPECT_TRUE(channel.has(kLogError, "SOCKS4 cannot reach the IPv6 address 2001:db8::1."));
}

TEST_F(ProxyTunnelTest, ConnectReplySpillUpTo1024IsKeptBeyondFails) {
  struct {
    int extra;
    int result;
  } cases[] = {{0, 1}, {1024, 1}, {1025, kResultError}, {5000, kResultError}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.extra);
    ScriptedServer s;
    ASSERT_TRUE(s.start("scripted_proxy.py", {"connect-spill", std::to_string(c.extra)}));
    RecordingChannel ch;
    RoleRecord r;
    r.channel = &ch;
    int sock = kInvalidSocket, err = 0;
    ASSERT_EQ(createStreamSocket(sock, err), SocketSetup::Ok);
    ASSERT_EQ(ConnectSocket(err, sock, "127.0.0.1", static_cast<uint16_t>(s.port()), r, 5000), 1);
    ProxyRecord p;
    p.type = kProxyHttpConnect;
    std::string sp;
    int got = OpenTunnel(err, sock, r, p, "files.example", 443, 5000, sp);
    if (c.result == 1) {
      EXPECT_EQ(got, 1);
      // What was not read with the head is still in the socket: together it is all.
      std::string rest(static_cast<size_t>(c.extra) - sp.size(), '\0');
      if (!rest.empty()) {
        EXPECT_EQ(RecvExact(err, sock, rest.data(), rest.size(), r, 5000), 1);
      }
      EXPECT_EQ(sp + rest, std::string(static_cast<size_t>(c.extra), 'x'));
    } else {
      EXPECT_EQ(got, kResultError);
      EXPECT_TRUE(ch.has(kLogError, "Return Length is large Error code 10026!")) << ch.dump();
    }
    EXPECT_TRUE(ch.has(kLogCommand, "CONNECT files.example:443 HTTP/1.1"));
    closeSocket(sock);
  }
}

TEST_F(ProxyTunnelTest, ConnectReplyHeadEndsAtItsBlankLineOrNotAtAll) {
  struct {
    const char* mode;
    int result;
    const char* logged;
  } cases[] = {
      // Bare line feeds end the head too; what follows is the tunnel's.
      {"connect-lf", 1, "Via: scripted"},
      // A head that goes on past 16 KiB is refused, not read for ever.
      {"connect-endless", kResultError, "Return Length is large Error code 10026!"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode);
    ScriptedServer s;
    ASSERT_TRUE(s.start("scripted_proxy.py", {c.mode})) << s.error();
    RecordingChannel ch;
    RoleRecord r;
    r.channel = &ch;
    int sock = kInvalidSocket, err = 0;
    ASSERT_EQ(createStreamSocket(sock, err), SocketSetup::Ok);
    ASSERT_EQ(ConnectSocket(err, sock, "127.0.0.1", static_cast<uint16_t>(s.port()), r, 5000), 1);
    ProxyRecord p;
    p.type = kProxyHttpConnect;
    std::string sp;
    EXPECT_EQ(OpenTunnel(err, sock, r, p, "files.example", 443, 5000, sp), c.result);
    EXPECT_TRUE(ch.anyContains(c.logged)) << ch.dump();
    if (c.result == 1) {
      std::string rest(9 - sp.size(), '\0');
      if (!rest.empty()) EXPECT_EQ(RecvExact(err, sock, rest.data(), rest.size(), r, 5000), 1);
      EXPECT_EQ(sp + rest, "TUNNEL-OK");
    }
    closeSocket(sock);
  }
}

TEST_F(ProxyTunnelTest, ConnectStatusOtherThan200AsksForAnotherProxy) {
  test::TempDir dir;
  startProxy({"connect-status", "407", "--record", dir.file("rec")});
  proxy.user = "alice";
  proxy.pass = "wonder";
  proxy.flags = proxyflags::kAuthenticate;
  EXPECT_EQ(open(kProxyHttpConnect, "files.example", 443), kResultProxyFailed);
  EXPECT_TRUE(channel.has(kLogServer, "HTTP/1.1 407 Refused"));
  EXPECT_TRUE(channel.has(kLogServer, "Proxy-Agent: scripted"));
  EXPECT_FALSE(channel.anyContains("wonder"));
  EXPECT_FALSE(channel.anyContains("YWxpY2U6d29uZGVy"));
  // ...while the proxy did receive the credentials.
  std::string hex;
  for (char c : std::string("YWxpY2U6d29uZGVy")) {
    char h[3];
    std::snprintf(h, sizeof h, "%02x", static_cast<unsigned char>(c));
    hex += h;
  }
  EXPECT_NE(test::readFileText(dir.file("rec")).find(hex), std::string::npos);
}

TEST_F(ProxyTunnelTest, UnknownProxyTypeSendsNothing) {
  startProxy({"silent"});
  EXPECT_EQ(open(5, "127.0.0.1", 80), -1);
  EXPECT_TRUE(channel.lines().empty());
}

TEST_F(ProxyTunnelTest, SilentProxyTimesOutOnTheInjectedClock) {
  FakeClock clock;
  role.clock = &clock;
  startProxy({"silent"});
  const int64_t before = clock.monotonicMs();
  for (uint8_t type : {kProxySocks5, kProxyHttpConnect}) {
    EXPECT_EQ(open(type, "127.0.0.1", 80, 90000), kResultTimeout);
  }
  // Two 90-second waits passed on the fake clock, not in real time (the reply head's
  // wait ends when 50 ms or less are left).
  EXPECT_GE(clock.monotonicMs() - before, 180000 - 50);
}

TEST_F(ProxyTunnelTest, StopDuringHandshakeReturnsTheStopCode) {
  startProxy({"silent"});
  std::thread stopper([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    role.outcome = -2;
    role.stopEvent.set();
  });
  auto t0 = std::chrono::steady_clock::now();
  EXPECT_EQ(open(kProxySocks5, "127.0.0.1", 80, 30000), -2);
  auto ms =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t0)
          .count();
  stopper.join();
  EXPECT_LT(ms, 150 + 50 + 150);  // one slice after the request, plus scheduling slack
}

}  // namespace
}  // namespace fw
