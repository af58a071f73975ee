/*
 * Turns the command line, and at most one configuration file named on it, into an Options value or
 * an error text. Each option is a table entry with a name, an argument label, help text and a
 * parse function that checks the value and stores it. The same tables drive parsing, the
 * configuration file and the usage text, so a new entry appears in all three. A configuration file
 * is first turned into command-line arguments, which ParseOptions splices in where --config stood
 * and then reads like the others.
 */
#include "server/options.h"

#include <algorithm>
#include <fstream>
#include <string_view>

#include "server/feature.h"

#include "server/database.h"
#include "server/proxy_header.h"

namespace narvo::server {

namespace {
using Error = std::optional<std::string>;

// The server's own options; the features' follow them.
constexpr OptionDecl kServerOptions[] = {
    {"listen", "HOST:PORT", "address to serve on (default 127.0.0.1:8088; port 0 picks a free one)",
     [](Options& o, const std::string& v) -> Error {
         // The last colon splits host from port, so an IPv6 address keeps its own colons:
         // "[::1]:8088" gives "[::1]" and "8088", and the brackets are then dropped to leave
         // "::1". A value starting with its only colon has no host and is refused.
         auto colon = v.rfind(':');
         if (colon == std::string::npos || colon == 0) return "--listen needs HOST:PORT";
         o.host = v.substr(0, colon);
         if (o.host.size() > 2 && o.host.front() == '[' && o.host.back() == ']') {
             o.host = o.host.substr(1, o.host.size() - 2);
         }
         if (!ParseNumber<uint16_t>(v.substr(colon + 1), o.port, 0, 65535))
             return "bad port in --listen";
         return std::nullopt;
     }},
    {"data-dir", "DIR", "directory of the database file (default server-data)",
     [](Options& o, const std::string& v) -> Error {
         if (v.empty()) return "--data-dir needs a directory";
         o.dataDir = v;
         return std::nullopt;
     }},
    {"database", "URL",
     "a PostgreSQL database (postgresql://...) instead of the SQLite file in --data-dir (or "
     "NARVO_DATABASE_URL)",
     [](Options& o, const std::string& v) -> Error {
         if (!IsDatabaseUrl(v)) return "--database needs a postgresql:// URL";
         o.database = v;
         return std::nullopt;
     }},
    {"claim-code-key-file", "FILE",
     "key of the secrets at rest (default claim-code.key in --data-dir); back ends on one "
     "database share one file",
     [](Options& o, const std::string& v) -> Error {
         if (v.empty()) return "--claim-code-key-file needs a file";
         o.claimCodeKeyFile = v;
         return std::nullopt;
     }},
    {"seed", "N", "fixed seed of the game's random source",
     [](Options& o, const std::string& v) -> Error {
         // Parsed into a local first, so o.seed is set only once the whole value is accepted.
         uint64_t seed = 0;
         if (!ParseNumber<uint64_t>(v, seed, 0, UINT64_MAX)) return "--seed needs a number";
         o.seed = seed;
         return std::nullopt;
     }},
    {"threads", "N", "io threads (default: up to 4)",
     [](Options& o, const std::string& v) -> Error {
         if (!ParseNumber<int>(v, o.threads, 1, 64)) return "--threads needs 1 to 64";
         return std::nullopt;
     }},
    {"storage-connections", "N",
     "database connections, each with its own storage thread (PostgreSQL only; default 4;\n"
     "an SQLite file always has one)",
     [](Options& o, const std::string& v) -> Error {
         if (!ParseNumber<int>(v, o.storageConnections, 1, 64))
             return "--storage-connections needs 1 to 64";
         return std::nullopt;
     }},
    {"clock-offset", "SECONDS", "seconds added to the game's clock (tests; may be negative)",
     [](Options& o, const std::string& v) -> Error {
         // 100 * 366 * 86400 is 3,162,240,000, more than a 32-bit int holds, so the first factor
         // is widened to make the whole product 64-bit.
         constexpr int64_t kCentury = int64_t(100) * 366 * 86400;
         if (!ParseNumber<int64_t>(v, o.clockOffsetSeconds, -kCentury, kCentury))
             return "--clock-offset needs seconds within a century";
         return std::nullopt;
     }},
    {"clock-offset-file", "FILE",
     "more seconds added: the number in FILE, read at every look\n"
     "(tests move the game's time by writing it)",
     [](Options& o, const std::string& v) -> Error {
         if (v.empty()) return "--clock-offset-file needs a file";
         o.clockOffsetFile = v;
         return std::nullopt;
     }},
    {"max-connections", "N", "open connections in all (default 4096, below the descriptor limit)",
     [](Options& o, const std::string& v) -> Error {
         if (!ParseNumber<size_t>(v, o.maxConnections, 1, 1'000'000))
             return "--max-connections needs 1 to 1000000";
         return std::nullopt;
     }},
    {"max-connections-per-address", "N",
     "open connections per peer address (default 256;\n"
     "fewer as the table fills: half the free places at most)",
     [](Options& o, const std::string& v) -> Error {
         if (!ParseNumber<size_t>(v, o.maxConnectionsPerAddress, 1, 1'000'000))
             return "--max-connections-per-address needs 1 to 1000000";
         return std::nullopt;
     }},
    {"reserved-connections", "N",
     "last places kept for addresses with fewer than 4\n"
     "connections (default an eighth of --max-connections)",
     [](Options& o, const std::string& v) -> Error {
         // o.reservedConnections stays as Options made it unless a valid number is given; zero is
         // accepted and is a real setting here, not a missing one.
         size_t reserved = 0;
         if (!ParseNumber<size_t>(v, reserved, 0, 1'000'000))
             return "--reserved-connections needs 0 to 1000000";
         o.reservedConnections = reserved;
         return std::nullopt;
     }},
    {"websockets-per-account", "N",
     "signed-in WebSockets of one account; a newer one closes\nthe oldest (default 4)",
     [](Options& o, const std::string& v) -> Error {
         if (!ParseNumber<size_t>(v, o.websocketsPerAccount, 1, 1000))
             return "--websockets-per-account needs 1 to 1000";
         return std::nullopt;
     }},
    {"idle-seconds", "N",
     "time for a connection to send a whole request header (default 30;\n"
     "a sixth of it in a crowded table)",
     [](Options& o, const std::string& v) -> Error {
         if (!ParseNumber<int64_t>(v, o.idleSeconds, 1, 3600))
             return "--idle-seconds needs 1 to 3600";
         return std::nullopt;
     }},
    {"avatar-uploads-per-account", "N", "avatar uploads of one account at once (default 2)",
     [](Options& o, const std::string& v) -> Error {
         if (!ParseNumber<size_t>(v, o.avatarUploadsPerAccount, 1, 1000))
             return "--avatar-uploads-per-account needs 1 to 1000";
         return std::nullopt;
     }},
    {"drain-seconds", "N",
     "after SIGTERM, seconds of answering /healthz 503 before the port\ncloses (default 0)",
     [](Options& o, const std::string& v) -> Error {
         if (!ParseNumber<int64_t>(v, o.drainSeconds, 0, 600))
             return "--drain-seconds needs 0 to 600";
         return std::nullopt;
     }},
    {"proxy-protocol-from", "ADDRESS,...",
     "load balancers whose connections start with a PROXY protocol\n"
     "header (version 2 or 1) naming the client; a connection from one\n"
     "without a valid header is closed (default: none)",
     [](Options& o, const std::string& v) -> Error {
         auto addresses = ParseAddressList(v);
         if (!addresses) return "--proxy-protocol-from needs addresses separated by commas";
         // A later list replaces an earlier one instead of adding to it. Entries are stored as
         // to_string() spells them, not as they were typed.
         o.proxyProtocolFrom.clear();
         for (const auto& a : *addresses) o.proxyProtocolFrom.push_back(a.to_string());
         return std::nullopt;
     }},
};

// Every option by its name: the server's, then each feature's in the list's order.
const std::vector<const OptionDecl*>& AllOptions() {
    // Built on the first call and kept for the rest of the run. It holds pointers into the option
    // tables, so those tables must stay in place and unchanged.
    static const std::vector<const OptionDecl*> all = [] {
        std::vector<const OptionDecl*> out;
        for (const auto& decl : kServerOptions) out.push_back(&decl);
        for (const Feature* feature : Features())
            for (const auto& decl : feature->options) out.push_back(&decl);
        return out;
    }();
    return all;
}

const OptionDecl* FindOption(std::string_view name) {
    // The first match wins, so a feature option that reuses a server option's name would never be
    // reached.
    for (const OptionDecl* decl : AllOptions())
        if (decl->name == name) return decl;
    return nullptr;
}

// Carriage returns count as space, so files with Windows line endings read the same. Text of
// nothing but space is returned as empty before the last character is looked up.
std::string Trim(const std::string& text) {
    const char* space = " \t\r";
    auto begin = text.find_first_not_of(space);
    if (begin == std::string::npos) return "";
    return text.substr(begin, text.find_last_not_of(space) - begin + 1);
}

// Builds the text in two parts: a wrapped list of the options in brackets, then one aligned help
// entry for each.
std::string MakeUsage() {
    constexpr size_t kWidth = 100;
    const std::string lead = "usage: narvo-server";
    const std::string indent(lead.size() + 1, ' ');
    std::string text = lead;
    size_t column = lead.size();
    auto word = [&](const std::string& w) {
        // The 1 is the space before the word: at column 95 a word of 5 characters would end at 101
        // and goes to the next line. A word longer than a whole line is not broken.
        if (column + 1 + w.size() > kWidth) {
            // One space less than the indent, because the word adds its own; continued lines thus
            // start right under the first word after the program name.
            text += "\n" + indent.substr(1);
            column = indent.size() - 1;
        }
        text += " " + w;
        column += 1 + w.size();
    };
    auto spelled = [](std::string_view name, std::string_view argument) {
        std::string s = "--" + std::string(name);
        if (!argument.empty()) s += " " + std::string(argument);
        return s;
    };
    word("[--config FILE]");
    word("[--version]");
    for (const OptionDecl* decl : AllOptions())
        word("[" + spelled(decl->name, decl->argument) + "]");
    text += "\n";

    constexpr size_t kHelpColumn = 24;
    auto detail = [&](const std::string& head, std::string_view help) {
        std::string line = "  " + head;
        // At least two spaces must separate the option from its help. A head of up to 20
        // characters fits beside it (2 + 20 + 2 = 24); a longer one gets its own line and the help
        // starts below.
        if (line.size() + 2 > kHelpColumn) {
            text += line + "\n";
            line.clear();
        }
        line.resize(kHelpColumn, ' ');
        // Each newline in the help starts another aligned line. The test is <= so that an empty
        // help text still makes one pass, and min() turns "no newline found" into the end of the
        // text.
        for (size_t start = 0, part = 0; start <= help.size(); ++part) {
            size_t end = std::min(help.find('\n', start), help.size());
            if (part > 0) {
                // The line before is written out only when another part follows; the last one is
                // written after the loop.
                text += line + "\n";
                line = std::string(kHelpColumn, ' ');
            }
            line += help.substr(start, end - start);
            start = end + 1;
        }
        text += line + "\n";
    };
    detail("--config FILE",
           "read options from FILE, one \"key = value\" a line (the\n"
           "keys are the option names; later options win)");
    detail("--version", "print the version and exit");
    for (const OptionDecl* decl : AllOptions())
        detail(spelled(decl->name, decl->argument), decl->help);
    return text;
}
}  // namespace

// Returns the file's options as command-line arguments, or an error text. Nothing is applied here;
// ParseOptions does that once it has the whole list.
std::variant<std::vector<std::string>, std::string> ReadConfigFile(const std::string& path) {
    std::ifstream in(path);
    if (!in) return "cannot read the configuration file " + path;
    std::vector<std::string> args;
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
        // A '#' starts a comment anywhere in the line, also inside a value, so a value cannot
        // contain one.
        if (auto hash = line.find('#'); hash != std::string::npos) line.erase(hash);
        line = Trim(line);
        if (line.empty()) continue;
        // Blank and comment lines are counted too, so the number matches what an editor shows.
        auto where = path + ":" + std::to_string(number) + ": ";
        auto eq = line.find('=');
        std::string key = Trim(line.substr(0, eq));
        bool hasValue = eq != std::string::npos;
        std::string value = hasValue ? Trim(line.substr(eq + 1)) : "";
        // Null for an unknown key. Such a line is then treated as needing a value, and the trial
        // parse below reports it: "color = red" ends as "unknown argument: --color" with its place
        // in front.
        const OptionDecl* decl = FindOption(key);
        bool isSwitch = decl && decl->argument.empty();
        // ParseOptions would accept these three names, so they are refused here. Refusing "config"
        // also keeps the two functions from calling each other any deeper, as a file cannot name
        // another file.
        if (key.empty() || key.front() == '-' || key == "config" || key == "help" ||
            key == "version")
            return where + "not an option: " + key;
        std::vector<std::string> lineArgs;
        // A switch may stand alone or be "true". With "false" no argument is added, which does not
        // undo the same switch given elsewhere.
        if (isSwitch) {
            if (!hasValue || value == "true") {
                lineArgs.push_back("--" + key);
            } else if (value != "false") {
                return where + key + " takes true or false";
            }
        } else {
            if (!hasValue || value.empty()) return where + key + " needs a value";
            lineArgs = {"--" + key, value};
        }
        // Each line on its own first, so a bad one is reported with its place in the file.
        if (auto parsed = ParseOptions(lineArgs); auto* error = std::get_if<std::string>(&parsed))
            return where + *error;
        args.insert(args.end(), lineArgs.begin(), lineArgs.end());
    }
    // The loop ends both at the end of the file and on a read error. Only bad() tells them apart,
    // so a file read halfway is not taken as complete.
    if (in.bad()) return "cannot read the configuration file " + path;
    return args;
}

// The returned pointer stays valid because the string is static. It is built on the first call.
const char* UsageText() {
    static const std::string text = MakeUsage();
    return text.c_str();
}

// Options are applied from left to right, so a later one overwrites an earlier one, and the first
// error ends the parsing. The list is copied because the configuration file's arguments are
// spliced into it.
std::variant<Options, std::string> ParseOptions(const std::vector<std::string>& commandLine) {
    Options o;
    std::vector<std::string> args = commandLine;
    bool configRead = false;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--help" || a == "-h") {
            // Parsing goes on after --help and --version, so a bad argument behind them is still
            // reported.
            o.help = true;
        } else if (a == "--version") {
            o.version = true;
        } else if (a == "--config") {
            if (configRead) return "--config may be given once";
            if (i + 1 >= args.size() || args[i + 1].empty()) return "--config needs a file";
            auto read = ReadConfigFile(args[i + 1]);
            if (auto* error = std::get_if<std::string>(&read)) return *error;
            auto& fileArgs = std::get<std::vector<std::string>>(read);
            // The file's options take the place of "--config FILE"; `a` is not used after this.
            args.erase(args.begin() + i, args.begin() + i + 2);
            // With "seed = 3" in the file, "--config FILE --seed 7" becomes "--seed 3 --seed 7"
            // and ends at 7. In the other order the file comes last and 3 wins.
            args.insert(args.begin() + i, fileArgs.begin(), fileArgs.end());
            configRead = true;
            // The loop's ++i then lands on the first spliced argument, or on what followed if the
            // file gave none. At index 0 the unsigned value wraps around and back, which is well
            // defined.
            --i;
        } else {
            // An argument without the leading "--" is not looked up, so a stray word is refused
            // even if it matches an option's name.
            const OptionDecl* decl =
                a.rfind("--", 0) == 0 ? FindOption(std::string_view(a).substr(2)) : nullptr;
            if (!decl) return "unknown argument: " + a;
            // A missing value reads as an empty one: every option refuses it with its own text.
            std::string value;
            // The next argument is the value even if it starts with a dash, which a negative
            // number such as "--clock-offset -60" needs. A switch leaves the next argument alone.
            if (!decl->argument.empty() && i + 1 < args.size()) value = args[++i];
            if (auto error = decl->parse(o, value)) return *error;
        }
    }
    return o;
}

}  // namespace narvo::server
