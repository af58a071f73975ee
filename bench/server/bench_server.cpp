// bench_server: spins per second with 100 concurrent WebSocket clients (every spin committed
// before it is answered), against the read-only "fetch-game-data" round trip as the baseline,
// on the SQLite file and on PostgreSQL (a server of the benchmark's own, synchronous_commit on)
// side by side; and the server's resident memory with 1,000 idle signed-in connections against
// its idle memory before them. Starts its own narvo-server on a free loopback port.
//
//   bench_server [--clients N] [--seconds S] [--idle N] [--server PATH] [--no-postgres]
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fcntl.h>
#include <utility>  // before asio: its awaitable header needs std::exchange

#include <algorithm>
#include <atomic>
#include <boost/asio.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <nlohmann/json.hpp>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "server/database.h"
#include "server/storage_sqlite.h"

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;
using asio::use_awaitable;

namespace {

// Owns one child process. A pid above 0 marks a child still to be reaped, and the destructor calls
// Stop, so an exception in the middle of a run does not leave a server behind.
struct ServerProcess {
    pid_t pid = -1;
    uint16_t port = 0;

    // Forks and execs the binary with its standard output on a pipe, then blocks until the first
    // output line arrives, which carries the port. Throws if that line lacks the expected form;
    // pid is already set by then, so the destructor still reaps the child.
    void Start(const std::string& binary, const std::string& dataDir,
               const std::vector<std::string>& extra) {
        int out[2];
        if (pipe(out) != 0) throw std::runtime_error("pipe");
        pid = fork();
        if (pid == 0) {
            // From here to _exit the code runs in the child. Descriptor 1 becomes the pipe, and
            // standard error is discarded unless /dev/null cannot be opened, in which case the
            // parent's is kept.
            dup2(out[1], 1);
            int devnull = ::open("/dev/null", O_WRONLY);
            if (devnull >= 0) dup2(devnull, 2);
            close(out[0]);
            std::vector<std::string> args = {binary, "--listen", "127.0.0.1:0", "--data-dir",
                                             dataDir, "--weak-password-hash", "--seed", "1",
                                             // One address opens every connection and
                                             // registers every player here.
                                             "--max-connections-per-address", "100000",
                                             "--auth-attempts-per-minute", "100000000"};
            args.insert(args.end(), extra.begin(), extra.end());
            // execv wants a null-terminated array of mutable char pointers. These point into the
            // strings of args, so args must not change once the array is being built.
            std::vector<char*> argv;
            for (auto& a : args) argv.push_back(a.data());
            argv.push_back(nullptr);
            execv(binary.c_str(), argv.data());
            // Reached when execv fails. _exit skips the exit handlers and stdio buffers copied
            // from the parent, and the parent then sees end of file with an empty line and throws.
            _exit(127);
        }
        // The parent has to drop its copy of the write end. While it stayed open, the read loop
        // below would never see end of file if the child died before printing a line.
        close(out[1]);
        std::string line;
        char c;
        while (read(out[0], &c, 1) == 1 && c != '\n') line += c;
        close(out[0]);
        auto colon = line.rfind(':');
        if (line.rfind("listening on ", 0) != 0 || colon == std::string::npos) {
            throw std::runtime_error("server did not start: " + line);
        }
        port = static_cast<uint16_t>(std::stoi(line.substr(colon + 1)));
    }

    // Scans the process's status file word by word and returns the number after "VmRSS:", in kB.
    // Gives -1 if the file cannot be read or has no such entry.
    long RssKb() const {
        std::ifstream status("/proc/" + std::to_string(pid) + "/status");
        std::string key;
        while (status >> key) {
            if (key == "VmRSS:") {
                long kb = 0;
                status >> kb;
                return kb;
            }
        }
        return -1;
    }

    // Asks the child to terminate and blocks until it has exited, so what it wrote can be read
    // afterwards. Resetting pid makes a second call do nothing, which lets the destructor follow
    // an explicit Stop.
    void Stop() {
        if (pid <= 0) return;
        kill(pid, SIGTERM);
        int st = 0;
        waitpid(pid, &st, 0);
        pid = -1;
    }
    ~ServerProcess() { Stop(); }
};

// Sends one registration over a connection the caller already opened and returns the token from
// the JSON answer. A missing or false "success" throws with the response body in the message.
std::string Register(uint16_t port, const std::string& name, beast::tcp_stream& stream) {
    http::request<http::string_body> req(http::verb::post, "/account/register", 11);
    req.set(http::field::host, "127.0.0.1");
    req.set(http::field::content_type, "application/json");
    req.keep_alive(true);
    req.body() = nlohmann::json{{"username", name}, {"password", "benchpass"}}.dump();
    // Sets Content-Length from the body, so it must come after the body is assigned.
    req.prepare_payload();
    (void)port;
    http::write(stream, req);
    beast::flat_buffer buffer;
    http::response<http::string_body> res;
    http::read(stream, buffer, res);
    auto answer = nlohmann::json::parse(res.body());
    if (!answer.value("success", false)) throw std::runtime_error("register failed: " + res.body());
    return answer["token"].get<std::string>();
}

// Registers prefix0 to prefix(n-1) one after another over a single kept-alive connection and
// returns (name, token) pairs in that order. The calls are blocking, so the io_context is never
// run.
std::vector<std::pair<std::string, std::string>> RegisterPlayers(uint16_t port,
                                                                 const std::string& prefix, int n) {
    asio::io_context ioc;
    beast::tcp_stream stream(ioc);
    stream.connect(tcp::endpoint(asio::ip::make_address("127.0.0.1"), port));
    std::vector<std::pair<std::string, std::string>> players;
    for (int i = 0; i < n; ++i) {
        std::string name = prefix + std::to_string(i);
        players.emplace_back(name, Register(port, name, stream));
    }
    return players;
}

// Reads the first four bytes of a frame as a little-endian 32-bit number: 02 00 00 00 is 2, and 02
// 01 00 00 is 258. A shorter frame gives -1, which matches none of the tags the clients wait for.
int32_t Tag(const beast::flat_buffer& buffer) {
    if (buffer.size() < 4) return -1;
    auto* p = static_cast<const uint8_t*>(buffer.data().data());
    // The top byte is widened to unsigned first, because shifting a value of 128 or more by 24
    // would not fit a signed int.
    return static_cast<int32_t>(p[0] | (p[1] << 8) | (p[2] << 16) | (uint32_t(p[3]) << 24));
}

// State shared by the client coroutines and the thread that drives the run. The coroutines hold it
// by reference, so it has to outlive the threads running them.
struct Shared {
    std::atomic<bool> stop{false};
    std::atomic<bool> measuring{false};
    std::atomic<uint64_t> answers{0};
    std::atomic<int> connected{0};
    std::atomic<int> errors{0};
    // Guards latenciesUs while the clients append to it; the other members are atomics.
    std::mutex mutex;
    std::vector<uint32_t> latenciesUs;  // round trips inside the measured window
};

// One player in a closed loop: a command goes out only after the previous one was answered, so 100
// clients keep at most 100 commands in flight. The strings are taken by value because the
// coroutine outlives the statement that creates it.
asio::awaitable<void> LoadClient(tcp::endpoint at, std::string user, std::string token,
                                 std::string command, int32_t expectedTag, Shared& shared) {
    try {
        auto ex = co_await asio::this_coro::executor;
        websocket::stream<beast::tcp_stream> ws(ex);
        co_await beast::get_lowest_layer(ws).async_connect(at, use_awaitable);
        // Turns off Nagle's algorithm, which could hold back small frames and distort the
        // round-trip times.
        beast::get_lowest_layer(ws).socket().set_option(tcp::no_delay(true));
        co_await ws.async_handshake(
            "127.0.0.1", "/ws?temp=temp&username=" + user + "&token=" + token, use_awaitable);
        ws.binary(true);
        beast::flat_buffer buffer;
        co_await ws.async_read(buffer, use_awaitable);
        // The first frame after the handshake should carry tag 3. Another tag is counted as an
        // error, but the client still goes on.
        if (Tag(buffer) != 3) shared.errors++;
        // async_read appends to the buffer, so each frame must be consumed before the next read,
        // or Tag would see the old one again.
        buffer.consume(buffer.size());
        shared.connected++;
        // Kept per client and merged once at the end, so the measured loop takes no lock.
        std::vector<uint32_t> latencies;
        // The answer is the frame of the command's own tag; the frames beside it (a spin's
        // energy countdown, a raided player's pushed counters and notice) are read past.
        auto answer = [&]() -> asio::awaitable<void> {
            for (;;) {
                co_await ws.async_read(buffer, use_awaitable);
                const int32_t tag = Tag(buffer);
                buffer.consume(buffer.size());
                if (tag == expectedTag) co_return;
            }
        };
        // Taken before the write, so a round trip covers sending the command, the server's work
        // and any other frames read before the answer.
        auto sent = std::chrono::steady_clock::now();
        co_await ws.async_write(asio::buffer(command), use_awaitable);
        while (!shared.stop.load(std::memory_order_relaxed)) {
            co_await answer();
            const auto now = std::chrono::steady_clock::now();
            // The moment of arrival decides: a command sent during warm-up counts if its answer
            // comes after measuring has begun.
            if (shared.measuring.load(std::memory_order_relaxed)) {
                latencies.push_back(static_cast<uint32_t>(
                    std::chrono::duration_cast<std::chrono::microseconds>(now - sent).count()));
            }
            shared.answers.fetch_add(1, std::memory_order_relaxed);
            sent = std::chrono::steady_clock::now();
            co_await ws.async_write(asio::buffer(command), use_awaitable);
        }
        // The loop ends with one command unanswered. Waiting for it lets the answer total cover
        // every command this client sent, which the comparison with the committed spins relies on.
        co_await answer();  // the one still in flight
        shared.answers.fetch_add(1, std::memory_order_relaxed);
        {
            std::lock_guard lock(shared.mutex);
            shared.latenciesUs.insert(shared.latenciesUs.end(), latencies.begin(), latencies.end());
        }
        co_await ws.async_close(websocket::close_code::normal, use_awaitable);
    } catch (const std::exception&) {
        // Counting the failure also lets the wait in RunLoad finish when a client never connects.
        // The latencies this client had gathered are dropped.
        shared.errors++;
    }
}

// Signs in like LoadClient, then stays suspended in a read so that the connection remains open.
// Exceptions are not counted, since stopping the server ends that read with one; a failed sign-in
// shows up as a low connected count instead.
asio::awaitable<void> IdleClient(tcp::endpoint at, std::string user, std::string token,
                                 Shared& shared) {
    try {
        auto ex = co_await asio::this_coro::executor;
        auto ws = std::make_shared<websocket::stream<beast::tcp_stream>>(ex);
        co_await beast::get_lowest_layer(*ws).async_connect(at, use_awaitable);
        co_await ws->async_handshake(
            "127.0.0.1", "/ws?temp=temp&username=" + user + "&token=" + token, use_awaitable);
        beast::flat_buffer buffer;
        co_await ws->async_read(buffer, use_awaitable);
        if (Tag(buffer) != 3) shared.errors++;
        shared.connected++;
        buffer.consume(buffer.size());
        co_await ws->async_read(buffer, use_awaitable);  // until the end of the run
    } catch (const std::exception&) {
    }
}

struct Rate {
    double perSecond = 0;
    // Counted over the whole run, including warm-up and the final answers, whereas perSecond
    // covers just the measured window.
    uint64_t answers = 0;
    int errors = 0;
    double p99Ms = 0;  // 99th percentile of a round trip inside the measured window
};

// Runs one client per player on four threads, waits for them to connect, warms up, measures for
// the given time and then drains. The command and its answer's tag are parameters, so the baseline
// and the spins go through the same code.
Rate RunLoad(uint16_t port, const std::vector<std::pair<std::string, std::string>>& players,
             const std::string& command, int32_t tag, double seconds) {
    asio::io_context ioc;
    Shared shared;
    tcp::endpoint at(asio::ip::make_address("127.0.0.1"), port);
    for (const auto& [user, token] : players) {
        // Four threads run the same io_context, so each client gets a strand of its own, which
        // keeps its handlers from running at the same time.
        asio::co_spawn(asio::make_strand(ioc), LoadClient(at, user, token, command, tag, shared),
                       asio::detached);
    }
    std::vector<std::thread> threads;
    // Started after the clients are spawned, because run() returns at once when there is no work.
    // It later returns by itself when the last client has finished.
    for (int i = 0; i < 4; ++i) threads.emplace_back([&] { ioc.run(); });
    // Failed clients count too, or one refused connection would hold up the run forever.
    while (shared.connected.load() + shared.errors.load() < static_cast<int>(players.size())) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(500));  // warm-up
    shared.measuring = true;
    // The counter keeps running; the rate is the difference between two readings divided by the
    // time that really passed, not by the requested seconds.
    auto a0 = shared.answers.load();
    auto t0 = std::chrono::steady_clock::now();
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    auto a1 = shared.answers.load();
    auto t1 = std::chrono::steady_clock::now();
    shared.measuring = false;
    shared.stop = true;
    // After the join no client is left, so the latencies can be read without the lock and shared
    // may go out of scope.
    for (auto& t : threads) t.join();
    Rate r;
    if (!shared.latenciesUs.empty()) {
        auto& v = shared.latenciesUs;
        // Index of the 99th percentile: with 1000 samples, 999 * 99 / 100 = 989. nth_element puts
        // the right value there without a full sort, and dividing by 1000 turns microseconds into
        // milliseconds.
        auto at = v.begin() + static_cast<std::ptrdiff_t>((v.size() - 1) * 99 / 100);
        std::nth_element(v.begin(), at, v.end());
        r.p99Ms = *at / 1000.0;
    }
    r.perSecond = double(a1 - a0) / std::chrono::duration<double>(t1 - t0).count();
    r.answers = shared.answers.load();
    r.errors = shared.errors.load();
    return r;
}

// The spins the database holds, read through the back end's own storage interface.
int64_t CommittedSpins(const std::string& location) {
    try {
        auto db = narvo::server::OpenDatabase(location);
        // COALESCE turns the null sum of an empty table into 0. Failures give -1 instead, which is
        // below any answer count and so makes main report failure.
        auto q = db->Prepare("SELECT COALESCE(SUM(spin_count), 0) FROM players");
        return q->Step() ? q->Int(0) : -1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_server: %s\n", e.what());
        return -1;
    }
}

// A PostgreSQL server of the benchmark's own (scripts/pg-test-server) with one database.
struct Postgres {
    std::filesystem::path handle;
    std::string url;
    // Set once the script has succeeded, so the destructor stops the server even if a later step
    // of Start throws, and runs nothing if the script failed.
    bool started = false;

    // Returns false when the script fails, which the caller treats as "not available"; errors
    // after that point throw.
    bool Start(const std::filesystem::path& dir) {
        handle = dir;
        const std::string script = std::string(NARVO_SOURCE_DIR) + "/scripts/pg-test-server";
        if (std::system((script + " start '" + handle.string() + "'").c_str()) != 0) return false;
        started = true;
        std::ifstream in(handle / "host");
        std::string host;
        std::getline(in, host);
        // A new database has to be created from an existing one, so this first connects to
        // "postgres" and then points url at "bench".
        auto admin =
            narvo::server::OpenDatabase("postgresql:///postgres?host=" + host + "&user=narvo");
        admin->Exec("CREATE DATABASE bench");
        url = "postgresql:///bench?host=" + host + "&user=narvo";
        return true;
    }
    ~Postgres() {
        if (!started) return;
        const std::string script = std::string(NARVO_SOURCE_DIR) + "/scripts/pg-test-server";
        (void)std::system((script + " stop '" + handle.string() + "'").c_str());
    }
};

struct EngineRun {
    std::string name;
    Rate baseline, spins;
    int64_t committed = -1;
};

// Starts a fresh server, runs the baseline and then the spins with the same players, and compares
// with what was stored. An empty database string means the SQLite file in dataDir.
EngineRun MeasureSpins(const std::string& name, const std::string& binary,
                       const std::filesystem::path& dataDir, const std::string& database,
                       int clients, double seconds) {
    EngineRun run{name, {}, {}, -1};
    ServerProcess server;
    std::vector<std::string> extra{"--start-energy", "100000000"};
    if (!database.empty()) extra.insert(extra.end(), {"--database", database});
    server.Start(binary, dataDir.string(), extra);
    auto players = RegisterPlayers(server.port, "loader", clients);
    run.baseline =
        RunLoad(server.port, players, R"({"cid":"fetch-game-data","data":"{}"})", 4, seconds);
    // The "data" member is itself JSON inside a string, hence the escaped quotes. A spin is
    // answered with tag 2, the baseline command with tag 4.
    run.spins =
        RunLoad(server.port, players, R"({"cid":"spin","data":"{\"multiplier\":1}"})", 2, seconds);
    // The server must have exited before the count, so that no spin is still being written while
    // the database is read.
    server.Stop();
    run.committed =
        CommittedSpins(database.empty() ? narvo::server::SqliteFileIn(dataDir).string() : database);
    return run;
}

}  // namespace

int main(int argc, char** argv) {
    std::string binary = NARVO_SERVER_BINARY;
    int clients = 100, idle = 1000;
    bool withPostgres = true;
    double seconds = 5;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (a == "--clients" && i + 1 < argc)
            clients = std::stoi(argv[++i]);
        else if (a == "--seconds" && i + 1 < argc)
            seconds = std::stod(argv[++i]);
        else if (a == "--idle" && i + 1 < argc)
            idle = std::stoi(argv[++i]);
        else if (a == "--server" && i + 1 < argc)
            binary = argv[++i];
        else if (a == "--no-postgres")
            withPostgres = false;
        // Other arguments (the benchmark runner's) are ignored.
    }
    // Raises the soft limit on open files to the hard one, since each connection takes a
    // descriptor here and another in the server. Child processes inherit the new limit.
    rlimit limit{};
    if (getrlimit(RLIMIT_NOFILE, &limit) == 0) {
        limit.rlim_cur = limit.rlim_max;
        setrlimit(RLIMIT_NOFILE, &limit);
    }
    auto base = std::filesystem::temp_directory_path() /
                ("narvo-bench-" + std::to_string(std::random_device{}()));
    std::filesystem::create_directories(base);
    int status = 0;
    try {
        std::vector<EngineRun> runs;
        runs.push_back(MeasureSpins("SQLite", binary, base / "load", "", clients, seconds));
        // Declared inside the try block so that its destructor stops the database server before
        // the directory it lives under is removed at the end.
        Postgres postgres;
        if (withPostgres) {
            if (postgres.Start(base / "pg"))
                runs.push_back(MeasureSpins("PostgreSQL", binary, base / "load-pg", postgres.url,
                                            clients, seconds));
            else
                std::fprintf(stderr, "bench_server: no PostgreSQL server could start\n");
        }
        std::printf("spin throughput, %d clients, %.0f s\n", clients, seconds);
        std::printf("  %-44s", "");
        for (const auto& r : runs) std::printf("%14s", r.name.c_str());
        std::printf("\n");
        // Prints one table line with a cell per engine. Every value function returns a double,
        // because the formats are all floating point; that is why the counts are cast.
        auto row = [&](const char* label, auto value, const char* format) {
            std::printf("  %-44s", label);
            for (const auto& r : runs) std::printf(format, value(r));
            std::printf("\n");
        };
        row(
            "fetch-game-data round trips/s (baseline)",
            [](const EngineRun& r) { return r.baseline.perSecond; }, "%14.0f");
        row(
            "spins/s, each committed before its answer",
            [](const EngineRun& r) { return r.spins.perSecond; }, "%14.0f");
        row(
            "spins/s relative to the baseline",
            [](const EngineRun& r) { return r.spins.perSecond / r.baseline.perSecond; }, "%14.2f");
        row(
            "round trip p99, fetch-game-data (ms)",
            [](const EngineRun& r) { return r.baseline.p99Ms; }, "%14.2f");
        row(
            "round trip p99, spin (ms)", [](const EngineRun& r) { return r.spins.p99Ms; },
            "%14.2f");
        row(
            "spin results received",
            [](const EngineRun& r) { return static_cast<double>(r.spins.answers); }, "%14.0f");
        row(
            "spins committed", [](const EngineRun& r) { return static_cast<double>(r.committed); },
            "%14.0f");
        row(
            "errors",
            [](const EngineRun& r) {
                return static_cast<double>(r.spins.errors + r.baseline.errors);
            },
            "%14.0f");
        if (runs.size() == 2)
            std::printf("  PostgreSQL spins/s relative to SQLite: %.2f (target >= 0.5)\n",
                        runs[1].spins.perSecond / runs[0].spins.perSecond);
        std::printf(
            "  targets: SQLite >= 80000 spins/s with p99 <= 5 ms; PostgreSQL p99 <= 50 ms\n");
        // Fewer committed spins than received answers means an answer was sent without its commit.
        // More is accepted, as a spin can be stored without its answer arriving. The printed
        // targets do not affect the exit status.
        for (const auto& r : runs)
            if (r.committed < static_cast<int64_t>(r.spins.answers) || r.spins.errors ||
                r.baseline.errors)
                status = 1;
        {
            ServerProcess server;
            server.Start(binary, (base / "idle").string(), {});
            auto players = RegisterPlayers(server.port, "idler", idle);
            // Lets the server settle after the registrations, so that their work weighs less on
            // the memory figure taken before the connections.
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            long before = server.RssKb();
            asio::io_context ioc;
            Shared shared;
            tcp::endpoint at(asio::ip::make_address("127.0.0.1"), server.port);
            for (const auto& [user, token] : players) {
                asio::co_spawn(asio::make_strand(ioc), IdleClient(at, user, token, shared),
                               asio::detached);
            }
            std::thread runner([&] { ioc.run(); });
            // The time limit is needed because IdleClient does not count a failed connection, so
            // the sum might never reach idle.
            auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
            while (shared.connected.load() + shared.errors.load() < idle &&
                   std::chrono::steady_clock::now() < deadline) {
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
            long with = server.RssKb();
            std::printf("idle connections\n");
            std::printf("  signed-in connections:             %10d of %d\n",
                        shared.connected.load(), idle);
            std::printf("  server RSS before connections:     %10.1f MB\n", before / 1024.0);
            std::printf("  server RSS with the connections:   %10.1f MB  (target <= 100 MB)\n",
                        with / 1024.0);
            // Growth divided by the connections that succeeded: 30000 kB before and 42000 kB with
            // 1000 connections gives 12 KB each. The max avoids dividing by zero when none did.
            std::printf("  per connection:                    %10.1f KB\n",
                        double(with - before) / std::max(1, shared.connected.load()));
            if (shared.connected.load() != idle) status = 1;
            server.Stop();
            // Makes run() return even if some clients are still suspended. The thread must be
            // joined before the block ends, since destroying a joinable std::thread terminates the
            // program.
            ioc.stop();
            runner.join();
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_server: %s\n", e.what());
        status = 1;
    }
    // Runs after both success and a caught exception, when the servers using these directories
    // have been stopped by their destructors.
    std::filesystem::remove_all(base);
    return status;
}
