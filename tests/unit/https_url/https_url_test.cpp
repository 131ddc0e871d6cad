/*
 * Pins down how parse_https_url reads an address: what it accepts, how it rewrites it and what it
 * refuses. The first tests run tables of whole addresses through the parser and compare href() or
 * the credential flags. A parameterised suite then varies the host alone, covering international
 * names and numeric forms. A refused address yields an empty result, which the tests check before
 * looking inside.
 */
#include "src/net/https_url.hpp"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

namespace quoma::net {
namespace {

// An accepted address and the exact text href() must return for it. Fragments are missing from the
// expected side because href() drops them.
struct Normalised {
  const char* input;
  const char* href;
};

// Covers accepted spellings: letter case, surrounding blanks, tabs and newlines inside,
// backslashes, missing or extra slashes, the default port, dot segments and percent-encoding. An
// escape is decoded in the host but kept in the path: "h%41st" becomes "hast", while "/%41%zz"
// stays as it is, broken escape included. The exception is a dot segment, where "%2e%2E" counts as
// "..", so "/a/%2e%2E/b" shortens to "/b".
TEST(HttpsUrl, NormalisesAsTheWebDoes) {
  const Normalised cases[] = {
      {"https://h/x", "https://h/x"},
      {"HTTPS://H/x", "https://h/x"},
      {"  https://h/x \n", "https://h/x"},
      {"https://h", "https://h/"},
      {"https://h?q", "https://h/?q"},
      {"https://h/x#frag", "https://h/x"},
      {"https://h/x?a=b#frag", "https://h/x?a=b"},
      {"ht\ttps://h\n/x", "https://h/x"},
      {"https:h/x", "https://h/x"},
      {"https:\\\\h\\a\\b", "https://h/a/b"},
      {"https:///h/x", "https://h/x"},
      {"https://h:443/x", "https://h/x"},
      {"https://h:0443/x", "https://h/x"},
      {"https://h:8443/x", "https://h:8443/x"},
      {"https://h:/x", "https://h/x"},
      {"https://h/a/./b/../c", "https://h/a/c"},
      {"https://h/a/%2e%2E/b", "https://h/b"},
      {"https://h/a/..", "https://h/"},
      {"https://h/../../x", "https://h/x"},
      {"https://h/a b\"<>`{}", "https://h/a%20b%22%3C%3E%60%7B%7D"},
      {"https://h/%41%zz", "https://h/%41%zz"},
      {"https://h/?a b'\"", "https://h/?a%20b%27%22"},
      {"https://h/п", "https://h/%D0%BF"},
      {"https://Bücher.example/", "https://xn--bcher-kva.example/"},
      {"https://faß.de/", "https://xn--fa-hia.de/"},
      {"https://h%41st/", "https://hast/"},
      {"https://my_host.example/", "https://my_host.example/"},
      {"https://127.0.0.1:47811/obj", "https://127.0.0.1:47811/obj"},
      {"https://0x7f.1/", "https://127.0.0.1/"},
      {"https://2130706433/", "https://127.0.0.1/"},
      {"https://0177.0.0.1/", "https://127.0.0.1/"},
      {"https://127.0.0.1./", "https://127.0.0.1/"},
      {"https://1.2.3.0x/", "https://1.2.3.0/"},
      {"https://[::1]:8443/", "https://[::1]:8443/"},
      {"https://[0:0:0:0:0:0:0:1]/", "https://[::1]/"},
      {"https://[2001:DB8:0:0:1:0:0:1]/", "https://[2001:db8::1:0:0:1]/"},
      {"https://[::ffff:192.168.0.1]/", "https://[::ffff:c0a8:1]/"},
      {"https://@h/", "https://h/"},
  };
  for (const auto& c : cases) {
    const auto url = parse_https_url(c.input);
    ASSERT_TRUE(url) << c.input;
    EXPECT_EQ(url->href(), c.href) << c.input;
    // A bare "@" before the host, as in the last case, counts as no credentials at all.
    EXPECT_FALSE(url->has_user_name) << c.input;
    EXPECT_FALSE(url->has_password) << c.input;
  }
}

TEST(HttpsUrl, RefusesWhatDoesNotParseOrIsNotHttps) {
  for (const char* input : {
           "",
           "not a url",
           "http://h/x",
           "ftp://h/",
           "https",
           "://h/",
           "1https://h/",
           "htt ps://h/",
           "https://",
           "https:///",
           "https://?x",
           "https://@/",
           "https://u@",
           "https://h:99999/",
           "https://h:65536/",
           "https://h:8x/",
           "https://:443/",
           "https://h h/",
           "https://h%20h/",
           "https://h<h/",
           "https://h^/",
           "https://h|/",
           "https://%/",
           "https://h%00/",
           "https://[::1/",
           "https://[::1::2]/",
           "https://[1:2:3]/",
           "https://[::1]x/",
           "https://[::1.2.3]/",
           "https://1.2.3.4.5/",
           "https://256.0.0.1/",
           "https://0x100000000/",
           "https://1.09/",
           "https://\xff/",
           "https://xn--a/",
       }) {
    EXPECT_FALSE(parse_https_url(input)) << input;
  }
}

// The colon decides about the password: ":@" reports one although it is empty. The last "@" ends
// the credentials, so "a@b@h" has the host "h" and earlier signs belong to the user name.
TEST(HttpsUrl, ReportsCredentialsEvenWhenEmptyAfterAColon) {
  struct Case {
    const char* input;
    bool user;
    bool password;
  };
  for (const Case& c : {Case{"https://u@h/", true, false}, Case{"https://:p@h/", false, true},
                        Case{"https://:@h/", false, true}, Case{"https://u:p@h/", true, true},
                        Case{"https://@@h/", true, false}, Case{"https://a@b@h/", true, false}}) {
    const auto url = parse_https_url(c.input);
    ASSERT_TRUE(url) << c.input;
    EXPECT_EQ(url->has_user_name, c.user) << c.input;
    EXPECT_EQ(url->has_password, c.password) << c.input;
    EXPECT_EQ(url->host, "h") << c.input;
    // Credentials are reported through the flags but left out of href().
    EXPECT_EQ(url->href(), "https://h/") << c.input;
  }
}

struct HostCase {
  std::string input;     // the host as written in the address
  std::string expected;  // its serialised form, empty when the address is refused
};

// Found by gtest through the namespace of HostCase, so it has to stay beside the type. Failures
// then show the host instead of a dump of the object.
void PrintTo(const HostCase& c, std::ostream* out) { *out << c.input; }

class HostRules : public ::testing::TestWithParam<HostCase> {};

TEST_P(HostRules, ReadsTheHostAsBrowsersDo) {
  const HostCase& c = GetParam();
  const auto url = parse_https_url("https://" + c.input + "/p");
  if (c.expected.empty()) {
    // The message is evaluated only when the check fails, which is when url holds a value, so
    // reading the host there is valid.
    EXPECT_FALSE(url) << "accepted as " << url->host;
    return;
  }
  ASSERT_TRUE(url);
  EXPECT_EQ(url->host, c.expected);
  EXPECT_EQ(url->href(), "https://" + c.expected + "/p");
}

// One character over the 63 that DNS allows in a label. Four of them with dots make 259, also over
// the limit for a whole name, yet both must be accepted. kLabel64 has to come first, as kLongName
// is built from it at start-up.
const std::string kLabel64(64, 'a');
const std::string kLongName = kLabel64 + "." + kLabel64 + "." + kLabel64 + "." + kLabel64;

// Some literals are split because a hex escape takes in every hex digit after it: "\xBC" followed
// directly by "cher" would swallow the c. The full-width digits map to "0xc0.0250.01": hex c0 is
// 192, octal 250 is 168, and 01 fills the last two bytes, giving 192.168.0.1. A full-width "%41"
// is refused, since mapping happens after percent-decoding and leaves a bare percent sign.
INSTANTIATE_TEST_SUITE_P(
    Idna, HostRules,
    ::testing::Values(
        // Mapping and non-transitional processing.
        HostCase{"\xE2\x98\x83.net", "xn--n3h.net"},
        HostCase{"B\xC3\xBC"
                 "cher.example",
                 "xn--bcher-kva.example"},
        HostCase{"fa\xC3\x9F.de", "xn--fa-hia.de"},
        HostCase{"\xEF\xBC\xA1\xEF\xBC\xA2\xEF\xBC\xA3.com", "abc.com"},
        HostCase{"www.foo\xC2\xAD"
                 "bar.com",
                 "www.foobar.com"},
        HostCase{"a\xE3\x80\x82"
                 "b\xC3\xBC",
                 "a.xn--b-eha"},
        HostCase{"m\xC3\xBCnchen.de.", "xn--mnchen-3ya.de."},
        HostCase{"%E2%98%83.net", "xn--n3h.net"},
        // Hyphens and lengths are not checked, as in the all-ASCII form.
        HostCase{"ab--c.m\xC3\xBCnchen.de", "ab--c.xn--mnchen-3ya.de"},
        HostCase{"ab--c.münchen.de", "ab--c.xn--mnchen-3ya.de"},
        HostCase{"-x.m\xC3\xBCnchen.de", "-x.xn--mnchen-3ya.de"},
        HostCase{"x-.m\xC3\xBCnchen.de", "x-.xn--mnchen-3ya.de"},
        HostCase{"-x.example", "-x.example"},
        HostCase{kLabel64 + ".m\xC3\xBCnchen.de", kLabel64 + ".xn--mnchen-3ya.de"},
        HostCase{kLabel64 + ".example", kLabel64 + ".example"},
        HostCase{kLongName + ".\xC3\xBC", kLongName + ".xn--tda"},
        HostCase{"a..\xC3\xBC", "a..xn--tda"},
        // Punycode labels are checked and kept.
        HostCase{"xn--n3h.net", "xn--n3h.net"}, HostCase{"XN--N3H.NET", "xn--n3h.net"},
        HostCase{"ab--c.xn--mnchen-3ya.de", "ab--c.xn--mnchen-3ya.de"}, HostCase{"xn--a", ""},
        HostCase{"xn--a.example", ""},
        // Mapped digits still make an IPv4 address.
        HostCase{"\xEF\xBC\x90\xEF\xBC\xB8\xEF\xBD\x83\xEF\xBC\x90\xEF\xBC\x8E\xEF\xBC\x90"
                 "\xEF\xBC\x92\xEF\xBC\x95\xEF\xBC\x90\xEF\xBC\x8E\xEF\xBC\x90\xEF\xBC\x91",
                 "192.168.0.1"},
        // Refused code points, joiners and bidi rules.
        HostCase{"\xEF\xBF\xBD.com", ""}, HostCase{"\xEF\xBC\x85\xEF\xBC\x94\xEF\xBC\x91.com", ""},
        HostCase{"a\xE2\x80\x8D"
                 "b.com",
                 ""},
        HostCase{"\xD7\x90"
                 "a.com",
                 ""},
        HostCase{"\xC3\xBC\xFF.com", ""}, HostCase{"\xE2\x98\x83%00.net", ""}));

}  // namespace
}  // namespace quoma::net
