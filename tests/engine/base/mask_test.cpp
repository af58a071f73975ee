/*
 * Feeds a table of texts to MaskSecrets and runs two checks on each row. The first compares the
 * result with the expected text, which shows both what is hidden and what is left alone. The
 * second masks the result again and expects no change. A new row in the table therefore gets both
 * checks without further code.
 */
#include <ostream>
#include <string>

#include <gtest/gtest.h>

#include "engine/base/log.h"

namespace {

struct MaskCase {
    const char* name;
    std::string in;
    std::string out;
};
// GoogleTest finds this overload by argument lookup and prints the row's name in place of its raw
// bytes.
void PrintTo(const MaskCase& c, std::ostream* os) { *os << c.name; }

// Empty on purpose: it only binds the row type to the tests and the table.
class MaskSecretsTest : public ::testing::TestWithParam<MaskCase> {};

TEST_P(MaskSecretsTest, MasksOnlySecretValues) {
    EXPECT_EQ(engine::log::MaskSecrets(GetParam().in), GetParam().out);
}

// Masking twice gives the same text: the log masks again what callers already masked.
TEST_P(MaskSecretsTest, IsIdempotent) {
    // A masked number is the delicate case: it leaves three bare asterisks after the colon,
    // neither a number nor a quoted string, and the second pass must leave them as they are.
    const std::string once = engine::log::MaskSecrets(GetParam().in);
    EXPECT_EQ(engine::log::MaskSecrets(once), once);
}

// Keys must match whole and in exact case, so tokenizer, mytoken and Token keep their values. JSON
// strings and numbers under token or code are replaced, while null and true stay. In a URL only
// the token parameter is replaced, up to the next &, #, quote or space. A value without a closing
// quote is masked to the end of the text. In JSON nested in a string, the value ends at a quote
// escaped as deeply as its opening one, so the deeper escaped quote in s3cr\\\"et does not end it.
// The lambda turns row names into test names, so they must be unique and alphanumeric.
INSTANTIATE_TEST_SUITE_P(
    Table, MaskSecretsTest,
    ::testing::Values(
        MaskCase{"JsonToken", R"({"username":"budi","token":"a1b2c3"})",
                 R"({"username":"budi","token":"***"})"},
        MaskCase{"JsonCodeString", R"({"code":"PRIZE-777"})", R"({"code":"***"})"},
        MaskCase{"JsonCodeNumber", R"({"code": 123456, "x":1})", R"({"code": ***, "x":1})"},
        MaskCase{"NegativeFloatNumber", R"({"token":-1.5e3})", R"({"token":***})"},
        MaskCase{"WhitespaceAroundColon", "{\"token\" \t:\n \"abc\"}", "{\"token\" \t:\n \"***\"}"},
        MaskCase{"EscapedQuotesInValue", R"({"token":"ab\"cd\\","next":"keep"})",
                 R"({"token":"***","next":"keep"})"},
        MaskCase{"EmptyValue", R"({"token":""})", R"({"token":"***"})"},
        MaskCase{"SeveralFields", R"([{"token":"x"},{"code":"y"},{"token":"z"}])",
                 R"([{"token":"***"},{"code":"***"},{"token":"***"}])"},
        MaskCase{"InsideLongerText", R"(POST /account/login -> 200 {"ok":true,"token":"t0k"} done)",
                 R"(POST /account/login -> 200 {"ok":true,"token":"***"} done)"},
        MaskCase{"TruncatedValueMaskedToEnd", R"({"token":"abcdef)", R"({"token":"***)"},
        MaskCase{"JsonInsideJsonString", R"({"body":"{\"token\":\"s3cr\\\"et\",\"a\":1}"})",
                 R"({"body":"{\"token\":\"***\",\"a\":1}"})"},
        MaskCase{"OtherValueKindsKept", R"({"token":null,"code":true})",
                 R"({"token":null,"code":true})"},
        MaskCase{"SimilarKeysKept",
                 R"({"tokenizer":"a","barcode":"b","Token":"c","codes":1,"mytoken":"d"})",
                 R"({"tokenizer":"a","barcode":"b","Token":"c","codes":1,"mytoken":"d"})"},
        MaskCase{"KeyWordAsValueKept", R"({"kind":"token","what":"code"})",
                 R"({"kind":"token","what":"code"})"},
        MaskCase{"QuotedWordInProseKept", R"(say "token" and "code" here)",
                 R"(say "token" and "code" here)"},
        MaskCase{"UrlQueryFirst", "ws://h:1/ws?token=abc&username=budi",
                 "ws://h:1/ws?token=***&username=budi"},
        MaskCase{"UrlQueryLater", "http://h/x?username=budi&token=abc",
                 "http://h/x?username=budi&token=***"},
        MaskCase{"UrlQueryBeforeFragment", "http://h/x?token=abc#top", "http://h/x?token=***#top"},
        MaskCase{"UrlInsideText", "Connecting ws://h/ws?username=a&token=abc now",
                 "Connecting ws://h/ws?username=a&token=*** now"},
        MaskCase{"UrlInsideJson", R"({"url":"http://h/?token=abc"})",
                 R"({"url":"http://h/?token=***"})"},
        MaskCase{"UrlSimilarParamsKept", "http://h/?tokenizer=a&mytoken=b&token_x=c",
                 "http://h/?tokenizer=a&mytoken=b&token_x=c"},
        MaskCase{"NothingSecret", "Connecting... MessageTag 4 ünïcødé",
                 "Connecting... MessageTag 4 ünïcødé"},
        MaskCase{"Empty", "", ""},
        // The first value ends in escaped backslashes; once it is masked, the quote that closed
        // it opens a key of its own, so that key's value is masked in the same pass.
        MaskCase{"KeyRightAfterMaskedValue", R"({"token":"a\\\\"token":"SECRET"})",
                 R"({"token":"***"token":"***"})"},
        MaskCase{"EscapedKeyRightAfterMaskedValue",
                 R"({"b":"{\"token\":\"x\\\\\"token\":\"SECRET\"}"})",
                 R"({"b":"{\"token\":\"***\"token\":\"***\"}"})"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
