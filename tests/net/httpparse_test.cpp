// The pure text work of the HTTP clients: addresses, Location resolution, status lines,
// chunk sizes, body framing, request header lines and response header fields.
#include <gtest/gtest.h>

#include "base/errors.h"
#include "base/sjisliteral.h"
#include "net/httpheaders.h"
#include "net/httpparse.h"
#include "platform/timezone.h"
#include "thrown.h"

namespace {

TEST(HttpAddress, SplitsIntoProtocolHostPortPathAndDocument) {
  const struct {
    const char* address;
    const char* protocol;
    const char* host;
    const char* port;
    const char* path;
    const char* document;
  } cases[] = {
      {"http://search.example.jp/search/mall/a+b/?f=0", "http", "search.example.jp", "",
       "/search/mall/a+b/", "?f=0"},
      {"http://127.0.0.1:8080/x/y.html", "http", "127.0.0.1", "8080", "/x/", "y.html"},
      {"http://host", "http", "host", "", "/", ""},
      {"http://host:81", "http", "host", "81", "/", ""},
      {"http://host/p?u=/x", "http", "host", "", "/p?u=/", "x"},  // a "/" in the query
      {"/relative/page.html", "", "", "", "/relative/", "page.html"},
      {"page.html", "", "", "", "/", "page.html"},
      {"dir/page.html", "", "", "", "/dir/", "page.html"},
      {"http:\\\\host\\a\\b.html", "http", "host", "", "/a/", "b.html"},
      {"http://host\\a\\b.html", "http", "host", "", "/a/", "b.html"},
      {"http://[::1]:8080/x/y.html", "http", "::1", "8080", "/x/", "y.html"},
      {"http://[2001:db8::7]/p", "http", "2001:db8::7", "", "/", "p"},
      {"https://[::1]", "https", "::1", "", "/", ""},
  };
  for (const auto& c : cases) {
    THttpAddress a = SplitHttpAddress(c.address);
    EXPECT_EQ(a.Protocol, c.protocol) << c.address;
    EXPECT_EQ(a.Host, c.host) << c.address;
    EXPECT_EQ(a.PortText, c.port) << c.address;
    EXPECT_EQ(a.Path, c.path) << c.address;
    EXPECT_EQ(a.Document, c.document) << c.address;
  }
}

TEST(HttpAddress, FragmentIsCutAndNeverSent) {
  THttpAddress a = SplitHttpAddress("http://h/a/b.html?q=1#sec/2");
  EXPECT_EQ(a.Target(), "/a/b.html?q=1");
  EXPECT_EQ(a.Fragment, "sec/2");
}

TEST(HttpAddress, BackslashInsideDoubleByteCharacterStays) {
  // 95 5C is one Shift-JIS character whose trail byte is a backslash; 5C alone is a "/".
  THttpAddress a = SplitHttpAddress("http://h/\x95\x5C\\x");
  EXPECT_EQ(a.Path, "/\x95\x5C/");
  EXPECT_EQ(a.Document, "x");
}

TEST(HttpAddress, PortTextThatIsNotAPortIsAbsent) {
  EXPECT_EQ(SplitHttpAddress("http://h:8080/").Port(), 8080);
  EXPECT_EQ(SplitHttpAddress("http://h/").Port(), -1);
  EXPECT_EQ(SplitHttpAddress("http://h:abc/").Port(), -1);
  EXPECT_EQ(SplitHttpAddress("http://h:/").Port(), -1);
  // A number out of the port range is kept, so that the connect fails instead of quietly
  // going to port 80.
  EXPECT_EQ(SplitHttpAddress("http://h:70000/").Port(), 70000);
}

TEST(HttpLocation, ResolvesAgainstTheAddressThatAnswered) {
  const char* base = "http://shop.example:8080/dir/sub/page.html?x=1";
  const struct {
    const char* location;
    const char* expected;
  } cases[] = {
      {"http://other.example/a", "http://other.example/a"},
      {"HTTP://Other.example:81/a", "HTTP://Other.example:81/a"},
      {"//cdn.example/img", "http://cdn.example/img"},
      {"/top.html", "http://shop.example:8080/top.html"},
      {"/a/./b/../c", "http://shop.example:8080/a/c"},
      {"next.html", "http://shop.example:8080/dir/sub/next.html"},
      {"../up.html?k=v", "http://shop.example:8080/dir/up.html?k=v"},
      {"../../../../root", "http://shop.example:8080/root"},
      {"..", "http://shop.example:8080/dir/"},
      {"?y=2", "http://shop.example:8080/dir/sub/page.html?y=2"},
      {"", "http://shop.example:8080/dir/sub/page.html?x=1"},
      {"  /trimmed  ", "http://shop.example:8080/trimmed"},
      {"a/b?u=../x", "http://shop.example:8080/dir/sub/a/b?u=../x"},  // dots in a query stay
  };
  for (const auto& c : cases) EXPECT_EQ(ResolveLocation(base, c.location), c.expected) << c.location;
  EXPECT_EQ(ResolveLocation("http://[::1]:8080/dir/page.html", "next.html"), "http://[::1]:8080/dir/next.html");
}

TEST(HttpHostField, PortOnlyWhenNotTheSchemesAndIPv6InBrackets) {
  const struct {
    const char* host;
    int port;
    int defaultPort;
    const char* field;
  } cases[] = {
      {"shop.example", 80, 80, "shop.example"},
      {"shop.example", 8080, 80, "shop.example:8080"},
      {"shop.example", 443, 443, "shop.example"},
      {"shop.example", 80, 443, "shop.example:80"},
      {"shop.example", 443, 80, "shop.example:443"},
      {"127.0.0.1", 22080, 80, "127.0.0.1:22080"},
      {"::1", 8443, 443, "[::1]:8443"},
      {"2001:db8::1", 80, 80, "[2001:db8::1]"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(HostFieldValue(c.host, c.port, c.defaultPort), c.field) << c.host << " " << c.port;
}

TEST(HttpStatusLine, CodeTextAndVersion) {
  THttpStatusLine s = ParseStatusLine("HTTP/1.1 404 Not Found");
  EXPECT_EQ(s.StatusCode, 404);
  EXPECT_EQ(s.StatusText, "404 Not Found");
  EXPECT_FALSE(s.Http10);
  EXPECT_TRUE(ParseStatusLine("HTTP/1.0 200 OK").Http10);
  EXPECT_EQ(ParseStatusLine("HTTP/1.1 204").StatusText, "204");
}

TEST(HttpStatusLine, NonNumericCodeIsTheConversionFailure) {
  auto e = Thrown<EConvertError>([] { ParseStatusLine("HTTP/1.1 OK fine"); });
  ASSERT_TRUE(e);
  EXPECT_EQ(std::string(e->what()), Sjis("'OK' は整数ではありません"));
  EXPECT_TRUE(Thrown<EConvertError>([] { ParseStatusLine("garbage"); }));
}

TEST(HttpChunkSize, HexadecimalWithExtensions) {
  EXPECT_EQ(ParseChunkSize("1a"), 26u);
  EXPECT_EQ(ParseChunkSize("1A"), 26u);
  EXPECT_EQ(ParseChunkSize("1a extension"), 26u);
  EXPECT_EQ(ParseChunkSize("1a;name=value"), 26u);
  EXPECT_EQ(ParseChunkSize("1a ; name=\"v\""), 26u);
  EXPECT_EQ(ParseChunkSize("0"), 0u);
  EXPECT_EQ(ParseChunkSize("0000000000000000001"), 1u);  // leading zeros are not size
  EXPECT_EQ(ParseChunkSize("fffffffffffffff"), 0xfffffffffffffffu);
  EXPECT_FALSE(ParseChunkSize("1000000000000000"));  // 61 bits
  EXPECT_FALSE(ParseChunkSize(""));
  EXPECT_FALSE(ParseChunkSize("zz"));
  EXPECT_FALSE(ParseChunkSize(" 1a"));
  EXPECT_FALSE(ParseChunkSize("1g"));
}

TNetHeaderList Headers(std::initializer_list<const char*> lines) {
  TNetHeaderList list;
  for (const char* line : lines) list.Add(line);
  return list;
}

TEST(HttpBodyFraming, EmptyLengthChunkedOrUntilClose) {
  using F = THttpBodyFraming;
  EXPECT_EQ(BodyFraming(false, 200, Headers({"Content-Length: 1234"})).kind, F::kLength);
  EXPECT_EQ(BodyFraming(false, 200, Headers({"Content-Length: 1234"})).length, 1234);
  EXPECT_EQ(BodyFraming(false, 200, Headers({"Content-Length: 0"})).kind, F::kNone);
  EXPECT_EQ(BodyFraming(false, 200, Headers({"Content-Length: x"})).kind, F::kUntilClose);
  EXPECT_EQ(BodyFraming(false, 200, Headers({"Content-Length: -5"})).kind, F::kUntilClose);
  EXPECT_EQ(BodyFraming(false, 200, Headers({})).kind, F::kUntilClose);
  EXPECT_EQ(BodyFraming(false, 200, Headers({"transfer-encoding: Chunked"})).kind, F::kChunked);
  EXPECT_EQ(BodyFraming(false, 200, Headers({"Content-Length: 10", "Transfer-Encoding: chunked"})).kind,
            F::kChunked);
  for (int code : {100, 101, 204, 304})
    EXPECT_EQ(BodyFraming(false, code, Headers({"Content-Length: 10"})).kind, F::kNone) << code;
  EXPECT_EQ(BodyFraming(true, 200, Headers({"Content-Length: 10"})).kind, F::kNone);
  EXPECT_EQ(BodyFraming(true, 200, Headers({})).kind, F::kNone);
}

TEST(HttpRequestHeaders, DefaultRecordSendsAcceptAndUserAgent) {
  TNetHeaderInfo request;
  EXPECT_EQ(RequestHeaderLines(request),
            (std::vector<std::string>{"Accept: text/html, */*",
                                      "User-Agent: Mozilla/3.0 (compatible; Vendlume)"}));
}

TEST(HttpRequestHeaders, EveryFieldInItsPlace) {
  TNetHeaderInfo r;
  r.Accept = "a";
  r.AcceptCharSet = "b";
  r.AcceptEncoding = "c";
  r.AcceptLanguage = "d";
  r.From = "e";
  r.Referer = "f";
  r.UserAgent = "g";
  r.Connection = "h";
  r.ContentVersion = "i";
  r.ContentEncoding = "j";
  r.ContentLanguage = "k";
  r.ContentType = "l";
  r.ContentLength = 12;
  r.ContentRangeStart = 100;
  r.ContentRangeEnd = 199;
  r.Username = "Aladdin";
  r.Password = "open sesame";
  r.ProxyServer = "proxy";
  r.ProxyUsername = "u";
  r.ProxyPassword = "p";
  r.ExtraHeaders.Add("X-One: 1");
  EXPECT_EQ(RequestHeaderLines(r),
            (std::vector<std::string>{
                "Accept: a", "Accept-Charset: b", "Accept-Encoding: c", "Accept-Language: d",
                "From: e", "Referer: f", "User-Agent: g", "Connection: h",
                "Content-Version: i", "Content-Encoding: j", "Content-Language: k",
                "Content-Type: l", "Content-Length: 12", "Range: bytes=100-199",
                "Authorization: Basic QWxhZGRpbjpvcGVuIHNlc2FtZQ==",
                "Proxy-Authorization: Basic dTpw", "X-One: 1"}));
}

TEST(HttpRequestHeaders, RangeWithOnlyAStartAndNoProxyUserWithoutProxy) {
  TNetHeaderInfo r;
  r.ContentRangeStart = 5;
  r.ProxyUsername = "u";  // no proxy server: no proxy authorization
  r.Username = "ab";
  std::vector<std::string> lines = RequestHeaderLines(r);
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[2], "Range: bytes=5-");
  EXPECT_EQ(lines[3], "Authorization: Basic YWI6");
  r.Clear();
  EXPECT_EQ(RequestHeaderLines(r).size(), 2u);
}

TEST(HttpResponseHeaders, NamedFieldsAreTakenTheRestStays) {
  TNetHeaderInfo info = ResponseHeaderInfo(Headers({
      "Server: nginx",
      "Date: Sun, 06 Nov 1994 08:49:37 GMT",
      "Content-Type: text/html;",
      "  charset=UTF-8",
      "content-length: 1234",
      "Transfer-Encoding: chunked",
      "Location: /next",
      "Connection: close",
      "Content-Range: bytes 0-499/1234",
      "Set-Cookie: a=1",
      "X-Folded: one",
      "\ttwo",
  }));
  EXPECT_EQ(info.Server, "nginx");
  EXPECT_EQ(info.ContentType, "text/html; charset=UTF-8");
  EXPECT_EQ(info.ContentLength, 1234);
  EXPECT_EQ(info.Location, "/next");
  EXPECT_EQ(info.Connection, "close");
  EXPECT_EQ(info.ContentRangeStart, 0);
  EXPECT_EQ(info.ContentRangeEnd, 499);
  EXPECT_EQ(info.ExtraHeaders.Lines,
            (std::vector<std::string>{"Transfer-Encoding: chunked", "Set-Cookie: a=1",
                                      "X-Folded: one", "\ttwo"}));
  EXPECT_EQ(info.ExtraHeaders.Value("x-folded"), "one two");
  // A response record starts cleared: the two request defaults are in it.
  EXPECT_EQ(info.Accept, "text/html, */*");
  platform::LocalDateTime expected = platform::LocalTimeOf(784111777);
  EXPECT_EQ(info.Date.year, expected.year);
  EXPECT_EQ(info.Date.hour, expected.hour);
  EXPECT_EQ(info.Date.second, 37);
}

TEST(HttpResponseHeaders, MissingOrBadLengthIsZero) {
  EXPECT_EQ(ResponseHeaderInfo(Headers({"Content-Length: ten"})).ContentLength, 0);
  EXPECT_EQ(ResponseHeaderInfo(Headers({})).ContentLength, 0);
  EXPECT_EQ(ResponseHeaderInfo(Headers({"Content-Range: bytes 7-/9"})).ContentRangeStart, 7);
}

TEST(HttpDate, AllThreeFormsGiveTheSameMoment) {
  const platform::LocalDateTime expected = platform::LocalTimeOf(784111777);
  for (const char* text : {"Sun, 06 Nov 1994 08:49:37 GMT", "Sunday, 06-Nov-94 08:49:37 GMT",
                           "Sun Nov  6 08:49:37 1994"}) {
    platform::LocalDateTime d = ParseHttpDate(text);
    EXPECT_EQ(d.year, expected.year) << text;
    EXPECT_EQ(d.month, expected.month) << text;
    EXPECT_EQ(d.day, expected.day) << text;
    EXPECT_EQ(d.hour, expected.hour) << text;
    EXPECT_EQ(d.minute, 49) << text;
    EXPECT_EQ(d.second, 37) << text;
  }
  EXPECT_EQ(ParseHttpDate("yesterday").year, 0);
  EXPECT_EQ(ParseHttpDate("").year, 0);
}

}  // namespace
