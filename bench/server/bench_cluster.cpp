// bench_cluster: the back end as several processes behind HAProxy on one PostgreSQL
// (scripts/run-cluster), driven by signed-in WebSocket clients, at 1, 2 and 4 processes:
//
//  - capacity: closed loop, each client sends its next spin as soon as the last one is
//    answered (100 and 1,000 clients): committed spins/s and the spin round trip p50/p99;
//  - player's pace: each client spins as fast as a real player can, once the reels of its last
//    spin have landed (the game's reel takes 2.7 to 3.9 s), and asks for its counters at every
//    landing like the game does (100, 1,000 and 10,000 clients): committed spins/s, p50/p99;
//  - resident memory of each back-end process with the largest count of sockets held, against
//    its memory before them;
//  - push latency under load: from a raid's answer at the raider to the raided player's pushed
//    counters, for raider and raided player on different processes.
//
// Every spin counted is also read back from the database as committed. Prints the table and
// exits 1 when a target is missed, 0 otherwise (also when haproxy or a PostgreSQL server is
// not installed: then it says so and measures nothing).
//
//   bench_cluster [--server PATH] [--processes 1,2,4] [--capacity 100,1000]
//                 [--paced 100,1000,10000] [--seconds S] [--paced-seconds S] [--threads N]
//                 [--perf-seconds S] [--keep]
//
// --perf-seconds S profiles the first back end for S seconds (perf record) under the largest
// closed-loop load of the most processes; --keep leaves the run directories (logs, haproxy.cfg).
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <utility>  // before asio: its awaitable header needs std::exchange

#include <algorithm>
#include <array>
#include <atomic>
#include <boost/asio.hpp>
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/redirect_error.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <deque>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <nlohmann/json.hpp>
#include <optional>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "schema/network_message_generated.h"
#include "server/database.h"

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
namespace fs = std::filesystem;
using tcp = asio::ip::tcp;
using asio::use_awaitable;
using Clock = std::chrono::steady_clock;

namespace {

// The data field holds JSON encoded a second time as a string, hence the escaped quotes. Writer
// sends both texts as they are, so a request costs the generator no serialisation.
constexpr const char* kSpin = R"({"cid":"spin","data":"{\"multiplier\":1}"})";
constexpr const char* kFetch = R"({"cid":"fetch-game-data","data":"{}"})";
// Tags are the first four bytes of a server frame, read by Tag; the FlatBuffers table follows
// them.
constexpr int32_t kTagSpinResult = 2;
constexpr int32_t kTagAuthed = 3;
constexpr int32_t kTagGameData = 4;
constexpr int32_t kTagNotice = 7;

// The game's reel, from the spin answer to the last reel landed: a 0.3 s wind-up, then the third
// reel turns (3 to 6) + 4 laps of 0.94 of its strip at 3.0 strips per second, goes on to the
// landing item, and the ending sound comes 0.2 s after it stops. A player taps again at once.
double ReelSeconds(std::mt19937& rng) {
    // The shortest spin is 7 laps landing at 0.19: 0.3 + (6.58 + 0.16) / 3 + 0.2 = 2.75 s. The
    // longest is 10 laps landing at 0.97: 0.3 + (9.4 + 0.94) / 3 + 0.2 = 3.95 s.
    static constexpr float kLanding[] = {0.19f, 0.97f, 0.81f, 0.65f, 0.5f, 0.35f};
    const int laps = std::uniform_int_distribution<int>(3, 6)(rng) + 4;
    const float landing = kLanding[std::uniform_int_distribution<int>(0, 5)(rng)];
    return 0.3 + (laps * 0.94 + (landing - 0.03)) / 3.0 + 0.2;
}

// Milliseconds from a to b, negative when b is the earlier one; PushBook::Sample relies on
// clamping that itself.
double Since(Clock::time_point a, Clock::time_point b) {
    return std::chrono::duration<double, std::milli>(b - a).count();
}

// Nearest-rank percentile. The vector is taken by value, so the sort leaves the caller's order
// alone. With 100 values and p = 99 the position is 0.99 * 99 + 0.5 = 98.51, so index 98. An empty
// input gives 0, which reads like a real 0 ms; PrintCell tests for empty pushes first for that
// reason.
double Percentile(std::vector<double> v, double p) {
    if (v.empty()) return 0;
    std::sort(v.begin(), v.end());
    const size_t at = std::min(v.size() - 1, static_cast<size_t>(p / 100.0 * (v.size() - 1) + 0.5));
    return v[at];
}

std::string LoadAverage() {
    std::ifstream in("/proc/loadavg");
    std::string a, b, c;
    in >> a >> b >> c;
    return a + " " + b + " " + c;
}

// Walks the status file word by word until the VmRSS key, whose next word is the size in kB. Gives
// -1 when the process is gone or has no such line.
long RssKb(pid_t pid) {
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

// CPU time (user + system) a process has used so far, in seconds.
double CpuSeconds(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The process name stands in parentheses and may itself hold spaces or parentheses, so fields
    // are counted from the last closing one. A process that has exited leaves the text empty and
    // counts as 0 seconds.
    const auto close = text.rfind(')');
    if (close == std::string::npos) return 0;
    std::istringstream fields(text.substr(close + 2));
    std::string f;
    double utime = 0, stime = 0;
    // After the name: state is field 3; utime and stime are fields 14 and 15.
    for (int i = 3; i <= 15 && fields >> f; ++i) {
        if (i == 14) utime = std::stod(f);
        if (i == 15) stime = std::stod(f);
    }
    // The kernel reports both times in clock ticks; sysconf gives the ticks per second.
    return (utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// `parent` and the processes whose parent it is.
std::vector<pid_t> WithChildren(pid_t parent) {
    // Only direct children are found, which is enough for PostgreSQL: its server process forks the
    // processes that serve connections and do background work.
    std::vector<pid_t> pids{parent};
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator("/proc", ec)) {
        const std::string name = entry.path().filename().string();
        if (name.empty() || !std::isdigit(static_cast<unsigned char>(name[0]))) continue;
        std::ifstream in(entry.path() / "stat");
        std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const auto close = text.rfind(')');
        // A process can exit between the directory listing and this read; its text is then empty
        // and it is passed over.
        if (close == std::string::npos) continue;
        std::istringstream fields(text.substr(close + 2));
        std::string state;
        long ppid = 0;
        if (fields >> state >> ppid && ppid == parent) pids.push_back(std::stoi(name));
    }
    return pids;
}

// A file that cannot be opened gives an empty string, not an error, so callers see missing and
// empty files alike.
std::string ReadFile(const fs::path& p) {
    std::ifstream in(p);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Binding to port 0 lets the kernel choose a port. The acceptor closes on return, which frees the
// port for the haproxy process that Start launches next.
uint16_t FreePort() {
    asio::io_context ioc;
    tcp::acceptor a(ioc, tcp::endpoint(asio::ip::make_address("127.0.0.1"), 0));
    return a.local_endpoint().port();
}

// A line from a file descriptor within a time limit ("" when none came).
std::string ReadLine(int fd, double seconds) {
    // Reads one byte at a time so that nothing after the newline is taken from the pipe. Polling
    // in slices of 200 ms lets the loop look at its deadline even when no data comes; end of input
    // leaves the loop at once with what was read so far.
    std::string line;
    const auto until = Clock::now() + std::chrono::duration<double>(seconds);
    while (Clock::now() < until) {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, 200) <= 0) continue;
        char c;
        if (read(fd, &c, 1) != 1) break;
        if (c == '\n') return line;
        line += c;
    }
    return line;
}

// HAProxy's answer to "show stat": how many back-end servers it has in service.
int ServersUp(const fs::path& socketPath) {
    // Each call opens a new connection, because HAProxy closes its stats socket after answering
    // one command; that close is what ends the read loop below. A socket that does not exist yet,
    // or another failure, counts as 0 servers, so Start can simply keep asking while a balancer
    // comes up.
    int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
    if (fd < 0) return 0;
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    // The address was zeroed and the copy leaves out the last byte, so the path stays terminated.
    std::strncpy(addr.sun_path, socketPath.c_str(), sizeof(addr.sun_path) - 1);
    int up = 0;
    if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) == 0) {
        const char cmd[] = "show stat\n";
        if (write(fd, cmd, sizeof(cmd) - 1) == static_cast<ssize_t>(sizeof(cmd) - 1)) {
            std::string data;
            char buf[4096];
            ssize_t n;
            while ((n = read(fd, buf, sizeof(buf))) > 0) data.append(buf, static_cast<size_t>(n));
            // The answer is CSV with the proxy's and the server's name first. The commas on both
            // sides of UP demand that exact status, so a server shown with a check count, such as
            // "UP 1/3", is not counted.
            std::istringstream lines(data);
            std::string line;
            while (std::getline(lines, line))
                if (line.rfind("narvo,backend-", 0) == 0 && line.find(",UP,") != std::string::npos)
                    ++up;
        }
    }
    close(fd);
    return up;
}

pid_t Spawn(const std::vector<std::string>& args, const std::vector<std::string>& env, int outFd,
            const fs::path& errFile, bool newSession) {
    // The child allocates memory before it calls exec, which needs a fork made while no other
    // thread can hold the allocator's lock: Start runs after the threads of RegisterAll and Load
    // have been joined. The parent-death signal below follows the forking thread, not the process
    // as a whole, so Spawn has to be called from a thread that outlives its children, here the
    // main one.
    pid_t pid = fork();
    if (pid == 0) {
        // The child becomes leader of its own session and process group, so its pid is also the
        // group id that Stop uses in kill(-script).
        if (newSession) setsid();
        // The cluster goes when the generator goes, however it ends (run-cluster then stops
        // its processes and database).
        prctl(PR_SET_PDEATHSIG, SIGTERM);
        if (outFd >= 0) dup2(outFd, 1);
        int err = ::open(errFile.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
        if (err >= 0) dup2(err, 2);
        // putenv keeps the pointer instead of copying the text; the strings stay alive in the
        // child until exec replaces its memory.
        for (const auto& e : env) putenv(const_cast<char*>(e.c_str()));
        std::vector<char*> argv;
        for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        execvp(argv[0], argv.data());
        // Reached only when exec failed. _exit skips exit handlers and does not flush the stdio
        // buffers copied from the parent, which would print its pending output twice.
        _exit(127);
    }
    return pid;
}

// Polls without blocking so that the wait has an end. An error from waitpid counts as exited,
// since it means there is no such child left to wait for; false means the process is still
// running. The exit status is dropped.
bool WaitExit(pid_t pid, double seconds) {
    const auto until = Clock::now() + std::chrono::duration<double>(seconds);
    while (Clock::now() < until) {
        int st = 0;
        pid_t r = waitpid(pid, &st, WNOHANG);
        if (r == pid || r < 0) return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

// scripts/run-cluster N in a run directory of ours. The players go through copies of its
// HAProxy configuration, as many as the client count needs (a balancer holds two descriptors
// per player, and one process here may hold only RLIMIT_NOFILE of them). Each copy reaches the
// back ends as run-cluster's own does, from the balancers' address with a PROXY header naming
// the player's address, so a back end counts the players by the addresses they come from.
struct Cluster {
    fs::path dir;
    // The pid of run-cluster and, since it is started in a new session, its process group too; -1
    // when there is none to stop.
    pid_t script = -1;
    // Ports of the balancers that are ready. A pid is entered in balancerPids before its port is
    // entered here, so during Start the two lists can differ in length.
    std::vector<uint16_t> balancers;
    std::vector<pid_t> balancerPids;
    struct Backend {
        // The back end's number as run-cluster gives it: it names the log backend-k.log and is the
        // value stored in Player::process.
        int k;
        pid_t pid;
        uint16_t port;
    };
    std::vector<Backend> backends;
    std::string databaseUrl;
    // CpuNow counts the database server only when this is above 0, so a pid that could not be read
    // leaves that column at 0.
    pid_t postmaster = -1;
    fs::path databaseLog;

    // Deadlocks the database server has reported so far (its log says each one).
    int Deadlocks() const {
        // Reads the whole log again at each call. The count covers the server's life so far, so
        // RunCell takes the difference of two calls.
        std::ifstream in(databaseLog);
        std::string line;
        int n = 0;
        while (std::getline(in, line))
            if (line.find("deadlock detected") != std::string::npos) ++n;
        return n;
    }

    void Start(const std::string& server, int processes, int balancerCount, int maxconn,
               const std::vector<std::string>& serverArgs) {
        fs::create_directories(dir);
        // run-cluster reports on its standard output, through this pipe, when it is ready and on
        // which port.
        int out[2];
        if (pipe(out) != 0) throw std::runtime_error("pipe");
        std::vector<std::string> args = {"bash",
                                         std::string(NARVO_SOURCE_DIR) + "/scripts/run-cluster",
                                         std::to_string(processes),
                                         "--port",
                                         "0",
                                         "--dir",
                                         dir.string(),
                                         "--"};
        args.insert(args.end(), serverArgs.begin(), serverArgs.end());
        script = Spawn(args, {"NARVO_SERVER=" + server}, out[1], dir.parent_path() / "cluster.log",
                       true);
        // Our copy of the write end has to go, or the pipe would never report end of input and a
        // script that died early would be noticed only after the full 120 s.
        close(out[1]);
        const std::string line = ReadLine(out[0], 120);
        close(out[0]);
        const std::string prefix = "cluster listening on 127.0.0.1:";
        if (line.rfind(prefix, 0) != 0)
            throw std::runtime_error("the cluster did not start (" +
                                     (dir.parent_path() / "cluster.log").string() + ")");
        const std::string ownPort = line.substr(prefix.size());
        // One row per back end: number, pid, port. The loop ends at the first row that does not
        // parse.
        std::istringstream rows(ReadFile(dir / "backends"));
        Backend b{};
        while (rows >> b.k >> b.pid >> b.port) backends.push_back(b);
        // The file's trailing newline would otherwise become part of the connection URL.
        std::string host = ReadFile(dir / "pg" / "host");
        while (!host.empty() && (host.back() == '\n' || host.back() == ' ')) host.pop_back();
        databaseUrl = "postgresql:///narvo?host=" + host + "&user=narvo";
        std::string pgCluster = ReadFile(dir / "pg" / "cluster");
        while (!pgCluster.empty() && pgCluster.back() == '\n') pgCluster.pop_back();
        // The first line of postmaster.pid is the server's process id; the extraction stops there.
        std::istringstream(ReadFile(fs::path(pgCluster) / "data" / "postmaster.pid")) >> postmaster;
        databaseLog = fs::path(pgCluster) / "server.log";

        const std::string config = ReadFile(dir / "haproxy.cfg");
        // Each balancer gets run-cluster's configuration with three kinds of rows replaced: its
        // own listening port, its connection limit and its own stats socket. The remaining rows
        // are copied unchanged, so the routes to the back ends stay those of run-cluster.
        for (int i = 0; i < balancerCount; ++i) {
            const uint16_t port = FreePort();
            const std::string name = "haproxy-bench-" + std::to_string(i);
            const fs::path sock = dir / (name + ".sock");
            std::istringstream in(config);
            std::ostringstream copy;
            std::string row;
            bool bound = false;
            while (std::getline(in, row)) {
                const auto text = row.find_first_not_of(' ');
                const std::string body = text == std::string::npos ? "" : row.substr(text);
                if (body == "bind 127.0.0.1:" + ownPort) {
                    copy << "    bind 127.0.0.1:" << port << "\n";
                    bound = true;
                } else if (body.rfind("maxconn ", 0) == 0) {
                    copy << "    maxconn " << maxconn << "\n";
                } else if (body.rfind("stats socket ", 0) == 0) {
                    copy << "    stats socket " << sock.string() << " mode 600 level admin\n";
                } else {
                    copy << row << "\n";
                }
            }
            // Without a replaced bind row the copy would try to listen on the port that
            // run-cluster's own balancer already uses, so this stops before haproxy is started.
            if (!bound) throw std::runtime_error("haproxy.cfg has no bind line");
            const fs::path cfg = dir / (name + ".cfg");
            // The temporary stream is flushed and closed at the end of this statement, so the file
            // is complete before haproxy reads it.
            std::ofstream(cfg) << copy.str();
            // The pid is kept before the wait below, which can throw; the destructor then still
            // finds this balancer and stops it.
            balancerPids.push_back(Spawn({"haproxy", "-db", "-f", cfg.string()}, {}, -1,
                                         dir / (name + ".log"), false));
            const auto until = Clock::now() + std::chrono::seconds(30);
            // Waits until this balancer counts as many servers up as there are back ends. Players
            // let in earlier would be spread over fewer processes than the cell is labelled with.
            while (ServersUp(sock) < processes) {
                if (Clock::now() > until) throw std::runtime_error("a balancer did not start");
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
            }
            balancers.push_back(port);
        }
    }

    // Balancers go first, then run-cluster, which takes down its back ends and database. Clearing
    // the pids and resetting script makes a second call do nothing: main calls this at the end of
    // a round and the destructor calls it again.
    void Stop() {
        for (pid_t p : balancerPids) {
            kill(p, SIGTERM);
            if (!WaitExit(p, 10)) {
                kill(p, SIGKILL);
                WaitExit(p, 5);
            }
        }
        balancerPids.clear();
        if (script > 0) {
            kill(script, SIGTERM);
            if (!WaitExit(script, 90)) {
                // A killed script cannot clean up after itself, so the signal goes to its whole
                // process group and the database server is then stopped through its own script.
                kill(-script, SIGKILL);
                WaitExit(script, 5);
                const std::string pg = std::string(NARVO_SOURCE_DIR) + "/scripts/pg-test-server";
                (void)std::system(
                    (pg + " stop '" + (dir / "pg").string() + "' 2>/dev/null").c_str());
            }
            script = -1;
        }
    }
    // Runs also when Start or a later step throws, so a failed round does not leave its processes
    // behind for the next one.
    ~Cluster() { Stop(); }
};

// Asks over a connection of its own, so it sees only spins whose transactions have committed. The
// sum includes earlier cells on the same cluster; RunCell subtracts the value from before its
// first spin. Gives -1 when the query fails.
int64_t CommittedSpins(const std::string& url) {
    try {
        auto db = narvo::server::OpenDatabase(url);
        auto q = db->Prepare("SELECT COALESCE(SUM(spin_count), 0) FROM players");
        return q->Step() ? q->Int(0) : -1;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_cluster: %s\n", e.what());
        return -1;
    }
}

// ---- players ------------------------------------------------------------------------------

struct Player {
    // The token is filled in by RegisterWorker and sent by Connect in the WebSocket request. Names
    // have to be unique, as PushBook and ReadLanding find players by them.
    std::string name, token;
    int process = 0;  // the back end (1..N) that holds its latest WebSocket, 0 unknown
};

// One of several coroutines that share the list of players. Each takes the next index from the
// atomic counter, so no two write to the same Player and no lock is needed. The references belong
// to RegisterAll, which joins its threads before it returns; the endpoints are copied into the
// coroutine.
asio::awaitable<void> RegisterWorker(std::vector<tcp::endpoint> at, std::vector<Player>& players,
                                     std::atomic<size_t>& next, std::atomic<int>& failures,
                                     size_t worker) {
    auto ex = co_await asio::this_coro::executor;
    std::optional<beast::tcp_stream> stream;
    // Lives as long as the connection rather than one request, since a read may take in bytes
    // beyond the current response. It is emptied when an error drops the connection.
    beast::flat_buffer buffer;
    asio::steady_timer pause(ex);
    for (size_t i = next++; i < players.size(); i = next++) {
        bool done = false;
        // Both a broken connection and an answer without success lead to another attempt. A player
        // that gets no token in 2000 attempts is counted once in failures, and RegisterAll then
        // throws.
        for (int attempt = 0; attempt < 2000 && !done; ++attempt) {
            try {
                if (!stream) {
                    stream.emplace(ex);
                    stream->expires_after(std::chrono::seconds(30));
                    // The worker number spreads the first connections and the attempt number moves
                    // a retry elsewhere. With two balancers, worker 5 tries balancer 1 first (5 %
                    // 2) and balancer 0 on its next attempt (6 % 2).
                    co_await stream->async_connect(at[(worker + attempt) % at.size()],
                                                   use_awaitable);
                }
                http::request<http::string_body> req(http::verb::post, "/account/register", 11);
                req.set(http::field::host, "127.0.0.1");
                req.set(http::field::content_type, "application/json");
                req.keep_alive(true);
                req.body() =
                    nlohmann::json{{"username", players[i].name}, {"password", "benchpass"}}.dump();
                req.prepare_payload();
                stream->expires_after(std::chrono::seconds(30));
                co_await http::async_write(*stream, req, use_awaitable);
                http::response<http::string_body> res;
                co_await http::async_read(*stream, buffer, res, use_awaitable);
                // Dropping the stream makes the next request open a new connection; otherwise one
                // connection serves many registrations.
                if (!res.keep_alive()) stream.reset();
                // With exceptions turned off, a body that is not JSON gives a discarded value.
                // That is not an object, so it takes the retry path like a refusal.
                auto answer = nlohmann::json::parse(res.body(), nullptr, false);
                if (answer.is_object() && answer.value("success", false) &&
                    answer.contains("token")) {
                    players[i].token = answer["token"].get<std::string>();
                    done = true;
                } else {
                    // The hashing pool is full ("server sedang sibuk"): a little later.
                    pause.expires_after(std::chrono::milliseconds(2 + attempt % 20));
                    // The pause grows from 2 ms to 21 ms over 20 attempts and then starts again at
                    // 2 ms.
                    co_await pause.async_wait(use_awaitable);
                }
            } catch (const std::exception&) {
                stream.reset();
                buffer.consume(buffer.size());
            }
        }
        if (!done) failures++;
    }
}

// Registers the players with 64 requests at a time and returns players per second. The coroutines
// are spawned before the threads start: there is no work guard here, so run() returns once there
// is nothing left to do, which is also what ends the pool.
double RegisterAll(const std::vector<uint16_t>& balancers, std::vector<Player>& players,
                   int threads) {
    asio::io_context ioc;
    std::vector<tcp::endpoint> at;
    for (auto port : balancers) at.emplace_back(asio::ip::make_address("127.0.0.1"), port);
    std::atomic<size_t> next{0};
    std::atomic<int> failures{0};
    const auto t0 = Clock::now();
    for (size_t w = 0; w < 64; ++w)
        asio::co_spawn(asio::make_strand(ioc), RegisterWorker(at, players, next, failures, w),
                       asio::detached);
    std::vector<std::thread> pool;
    for (int i = 0; i < threads; ++i) pool.emplace_back([&] { ioc.run(); });
    for (auto& t : pool) t.join();
    // Checked after the join, when no worker can still add to the count. Missing tokens would
    // later show up as sign-in errors in the cells.
    if (failures)
        throw std::runtime_error(std::to_string(failures.load()) + " registrations failed");
    return players.size() / std::chrono::duration<double>(Clock::now() - t0).count();
}

// ---- clients ------------------------------------------------------------------------------

struct Raid {
    Clock::time_point answered;
    int raiderProcess;
};

// Raids answered and raid pushes received, paired per raided player in order.
struct PushBook {
    // Guards the queues and the two sample lists. index and players are read without it, because
    // they are set before the first client runs.
    std::mutex mutex;
    std::unordered_map<std::string, size_t> index;  // player name -> players[] index
    // For one player at most one of these two queues holds entries: whichever event comes second
    // takes the oldest waiting partner from the other queue instead of queueing itself.
    std::vector<std::deque<Raid>> raids;
    std::vector<std::deque<Clock::time_point>> pushes;
    std::vector<double> crossMs, sameMs;
    std::vector<Player>* players = nullptr;

    // Drops events and samples but keeps the size of the queue lists, the index and the players,
    // which the caller of RunCell has set up.
    void Reset() {
        std::lock_guard lock(mutex);
        for (auto& d : raids) d.clear();
        for (auto& d : pushes) d.clear();
        crossMs.clear();
        sameMs.clear();
    }
    // Called with the mutex held. The raider's answer and the victim's push arrive on different
    // sockets, so the push can be seen first: answered at 10 ms and pushed at 14 ms gives 4 ms,
    // pushed at 9 ms gives 0. A pair with an unknown process goes to the same-process list, so it
    // cannot count as proof of a push between processes.
    void Sample(size_t victim, int raider, Clock::time_point answered, Clock::time_point pushed,
                bool measuring) {
        if (!measuring) return;
        const int held = (*players)[victim].process;
        (raider != 0 && held != 0 && raider != held ? crossMs : sameMs)
            .push_back(std::max(0.0, Since(answered, pushed)));
    }
    void Answered(const std::string& victimName, int raider, Clock::time_point at, bool measuring) {
        auto it = index.find(victimName);
        // A raid on somebody who is not one of our players has no socket here that could see the
        // push, so it is left out.
        if (it == index.end()) return;
        std::lock_guard lock(mutex);
        auto& waiting = pushes[it->second];
        if (!waiting.empty()) {
            Sample(it->second, raider, at, waiting.front(), measuring);
            waiting.pop_front();
        } else {
            raids[it->second].push_back({at, raider});
        }
    }
    void Pushed(size_t victim, Clock::time_point at, bool measuring) {
        std::lock_guard lock(mutex);
        // The mirror image of Answered: a raid already answered is timed now, otherwise the push
        // waits for its answer.
        auto& waiting = raids[victim];
        if (!waiting.empty()) {
            Sample(victim, waiting.front().raiderProcess, waiting.front().answered, at, measuring);
            waiting.pop_front();
        } else {
            pushes[victim].push_back(at);
        }
    }
};

struct Shared {
    // Set once, when the window has closed; Writers then finish the spin they have under way and
    // close.
    std::atomic<bool> stop{false};
    // True only during the measured window. Load goes on before and after it, but answers and push
    // samples are then not recorded.
    std::atomic<bool> measuring{false};
    std::atomic<uint64_t> answers{0};
    // Sign-in attempts that have ended, failed ones included. ConnectAll uses it to start the next
    // handshakes, so a failure must count too.
    std::atomic<int> connected{0};
    // Counts Writers that have ended, not Readers, so a Reader may still be running when it
    // reaches the number of clients.
    std::atomic<int> finished{0};
    std::atomic<int> errors{0};
    // Guards latencyMs and reasons; the push book has a lock of its own.
    std::mutex mutex;
    std::vector<double> latencyMs;
    std::map<std::string, int> reasons;  // what went wrong, counted by kind
    PushBook book;

    void Fail(const std::string& what) {
        errors++;
        std::lock_guard lock(mutex);
        reasons[what]++;
    }
};

// Reads the tag as a little-endian number byte by byte, whatever the host's order or alignment:
// bytes 2, 0, 0, 0 give 2. The top byte is shifted as unsigned to keep the shift out of the sign
// bit. A frame too short for a tag gives -1, which matches no known tag.
int32_t Tag(const beast::flat_buffer& b) {
    if (b.size() < 4) return -1;
    auto* p = static_cast<const uint8_t*>(b.data().data());
    return static_cast<int32_t>(p[0] | (p[1] << 8) | (p[2] << 16) | (uint32_t(p[3]) << 24));
}

// Checks the table before use, since a damaged buffer could hold offsets that point outside it; a
// failed check gives null. Call it only on a frame whose tag was recognised, as it takes four
// bytes off the size. The result points into the buffer and is gone once Reader consumes the
// frame.
template <typename T>
const T* Table(const beast::flat_buffer& b) {
    auto* p = static_cast<const uint8_t*>(b.data().data()) + 4;
    flatbuffers::Verifier v(p, b.size() - 4);
    if (!v.VerifyBuffer<T>(nullptr)) return nullptr;
    return flatbuffers::GetRoot<T>(p);
}

// One player's socket with its state. Connect, Reader and Writer all run on the strand given to
// the constructor, which is why the plain flags need no lock. The coroutines hold a shared_ptr, so
// the object outlives its entry in Load::clients if need be.
struct Client : std::enable_shared_from_this<Client> {
    websocket::stream<beast::tcp_stream> ws;
    // Both a pause and a signal: Writer sleeps on it, and cancelling it wakes Writer early when an
    // answer comes, the socket ends or the cell stops.
    asio::steady_timer wake;
    size_t player;
    // True from just before a spin is written until Reader sees its result; at most one spin per
    // client is on its way.
    bool awaitingSpin = false;
    bool readerDone = false;
    bool signedIn = false;
    Clock::time_point sentAt;
    // When the latest counters frame came, until a raid notice uses it up.
    std::optional<Clock::time_point> lastGameData;

    Client(asio::any_io_executor ex, size_t p) : ws(ex), wake(ex), player(p) {}
};

// Ends with connected raised on success and on failure alike; signedIn tells RunCell which of the
// two it was.
asio::awaitable<void> Connect(std::shared_ptr<Client> c, tcp::endpoint at, const Player& player,
                              Shared& shared) {
    try {
        auto& lowest = beast::get_lowest_layer(c->ws);
        // A single deadline over connecting, the WebSocket handshake and the first frame. It is
        // lifted afterwards, because a paced client is idle for seconds between spins.
        lowest.expires_after(std::chrono::seconds(60));
        // Players come from many addresses: 50 of them share one here (127.0.1.1-200).
        lowest.socket().open(tcp::v4());
        // Binding picks the source address: player 417 has 417 % 200 = 17 and comes from
        // 127.0.1.18. Port 0 leaves the port to the kernel. The socket has to be open before it
        // can be bound, and connecting then uses that same socket.
        lowest.socket().bind(tcp::endpoint(
            asio::ip::address_v4((127u << 24) | (1u << 8) | (1u + c->player % 200)), 0));
        co_await lowest.async_connect(at, use_awaitable);
        // Small requests go out at once instead of waiting to be merged with later ones, which
        // would add to the measured round trip.
        lowest.socket().set_option(tcp::no_delay(true));
        co_await c->ws.async_handshake(
            "127.0.0.1", "/ws?temp=temp&username=" + player.name + "&token=" + player.token,
            use_awaitable);
        lowest.expires_never();
        c->ws.binary(true);
        beast::flat_buffer buffer;
        co_await c->ws.async_read(buffer, use_awaitable);
        // The server's first frame must be the sign-in confirmation; an upgraded connection alone
        // does not mean the token was accepted.
        if (Tag(buffer) != kTagAuthed) throw std::runtime_error("not signed in");
        c->signedIn = true;
        shared.connected++;
    } catch (const std::exception& e) {
        shared.Fail(std::string("sign-in: ") + e.what());
        shared.connected++;  // counted as done; the error says it failed
    }
}

// Receives everything for one client and tells Writer when its answer is there. The loop ends only
// through an exception from the read, which includes the normal close started by Writer.
asio::awaitable<void> Reader(std::shared_ptr<Client> c, Shared& shared) {
    beast::flat_buffer buffer;
    auto& players = *shared.book.players;
    try {
        for (;;) {
            co_await c->ws.async_read(buffer, use_awaitable);
            // Taken before the frame is examined, so verifying it and waiting for locks do not add
            // to the latency.
            const auto now = Clock::now();
            const bool measuring = shared.measuring.load(std::memory_order_relaxed);
            switch (Tag(buffer)) {
                case kTagSpinResult: {
                    // A result that no spin is waiting for is not counted.
                    if (!c->awaitingSpin) break;
                    c->awaitingSpin = false;
                    // An answer belongs to the window if it arrives in it, even when its spin was
                    // sent before the window opened.
                    if (measuring) {
                        shared.answers.fetch_add(1, std::memory_order_relaxed);
                        std::lock_guard lock(shared.mutex);
                        shared.latencyMs.push_back(Since(c->sentAt, now));
                    }
                    if (auto* spin = Table<NetworkMessage::SpinResult>(buffer)) {
                        // When the spin was a raid, its result names the raided player. This
                        // moment is the start of the push latency, whether or not the push itself
                        // has been seen yet.
                        auto* raid = spin->BajakResult();
                        if (raid && raid->TargetUsername() && raid->TargetUsername()->size())
                            shared.book.Answered(raid->TargetUsername()->str(),
                                                 players[c->player].process, now, measuring);
                    } else {
                        shared.Fail("a spin result that does not verify");
                    }
                    // Writer may be asleep for up to 5 s; cancelling the timer lets a closed-loop
                    // client send its next spin immediately.
                    c->wake.cancel();
                    break;
                }
                case kTagGameData:
                    c->lastGameData = now;
                    break;
                case kTagNotice:
                    // A raid pushes the raided player's counters, then the notice of it: the
                    // counters frame before the notice is the push.
                    if (auto* n = Table<NetworkMessage::GlobalSimpleNotif>(buffer);
                        n && n->Message()) {
                        // The two patterns follow the server's wording of its raid notices. If
                        // those texts change, pushes are no longer recognised and no latency is
                        // recorded.
                        const std::string text = n->Message()->str();
                        if (text.find(" membajak ") != std::string::npos ||
                            text.rfind("Perisaimu menahan", 0) == 0) {
                            // Without a counters frame since the last raid notice, the arrival of
                            // the notice itself is used. The reset below keeps one frame from
                            // serving two raids.
                            shared.book.Pushed(c->player, c->lastGameData.value_or(now), measuring);
                            c->lastGameData.reset();
                        }
                    }
                    break;
                default:
                    break;
            }
            // async_read appends to the buffer, so a frame left in it would be read again in front
            // of the next one.
            buffer.consume(buffer.size());
        }
    } catch (const boost::system::system_error& e) {
        // A socket ending after the stop is expected; it is an error if it ends during the load or
        // while a spin still has no answer.
        if (!shared.stop.load() || c->awaitingSpin) shared.Fail(std::string("read: ") + e.what());
    }
    c->readerDone = true;
    c->wake.cancel();
}

// Sends one client's load, and is the only coroutine that writes on its socket once the client is
// signed in. The fixed seed gives a player the same sequence of pauses in each run.
asio::awaitable<void> Writer(std::shared_ptr<Client> c, bool paced, uint32_t seed, Shared& shared) {
    std::mt19937 rng(seed);
    auto waitFor = [&](Clock::duration d) -> asio::awaitable<void> {
        // Taking the error as a value makes a cancelled wait return like one that ran out. Callers
        // therefore test their condition again after waking.
        boost::system::error_code ec;
        c->wake.expires_after(d);
        co_await c->wake.async_wait(asio::redirect_error(use_awaitable, ec));
    };
    try {
        // Players do not all tap at once: the first tap falls anywhere within one reel's time.
        if (paced)
            co_await waitFor(
                std::chrono::milliseconds(std::uniform_int_distribution<int>(0, 4000)(rng)));
        bool first = true;
        while (!shared.stop.load() && !c->readerDone) {
            // The counters are requested at the landing, right before the next spin, as the game
            // does. Nobody waits for that answer; Reader only notes when it came.
            if (paced && !first)
                co_await c->ws.async_write(asio::buffer(std::string_view(kFetch)), use_awaitable);
            first = false;
            // Set before the write, because Reader may handle the answer before this coroutine
            // resumes from the write. Setting it later would leave Writer waiting for an answer
            // that has already come.
            c->awaitingSpin = true;
            c->sentAt = Clock::now();
            co_await c->ws.async_write(asio::buffer(std::string_view(kSpin)), use_awaitable);
            // Reader normally ends the wait by cancelling it. The 5 s steps exist to check the 30
            // s limit, and a wake-up for another reason, such as the cell's stop, just goes round
            // the loop again.
            while (c->awaitingSpin && !c->readerDone) {
                if (Clock::now() - c->sentAt > std::chrono::seconds(30)) {
                    shared.Fail("a spin without an answer after 30 s");
                    break;
                }
                co_await waitFor(std::chrono::seconds(5));
            }
            // Still waiting here means the spin timed out or the socket ended, so no further spin
            // is sent.
            if (c->awaitingSpin) break;
            // The pause counts from the answer, as the reel starts turning then. RunCell cancels
            // it at the stop, so clients need not sit out their last reel.
            if (paced && !shared.stop.load())
                co_await waitFor(std::chrono::duration_cast<Clock::duration>(
                    std::chrono::duration<double>(ReelSeconds(rng))));
        }
        // Closing is allowed while Reader has a read pending; that read then fails with the close
        // and ends Reader.
        if (!c->readerDone)
            co_await c->ws.async_close(websocket::close_code::normal, use_awaitable);
    } catch (const std::exception& e) {
        if (!c->readerDone) shared.Fail(std::string("write: ") + e.what());
    }
    shared.finished++;
}

// Which process took each player's latest WebSocket, from the back ends' logs.
void ReadLanding(const Cluster& cluster, std::vector<Player>& players,
                 const std::unordered_map<std::string, size_t>& index) {
    // Read after the handshakes, since a back end logs the connection when it takes the socket.
    for (const auto& b : cluster.backends) {
        std::ifstream log(cluster.dir / ("backend-" + std::to_string(b.k) + ".log"));
        std::string line;
        const std::string head = "WS /ws 101 ", tail = " connected";
        while (std::getline(log, line)) {
            auto at = line.find(head);
            if (at == std::string::npos || line.size() < tail.size() ||
                line.compare(line.size() - tail.size(), tail.size(), tail) != 0)
                continue;
            // The name is what stands between head and tail. In "WS /ws 101 beban7 connected", 27
            // characters long, it starts at 11 and has 27 - 10 - 0 - 11 = 6 characters.
            const std::string name =
                line.substr(at + head.size(), line.size() - tail.size() - at - head.size());
            auto it = index.find(name);
            if (it != index.end()) players[it->second].process = b.k;
        }
    }
}

// CPU seconds used so far by the back ends, the database server, the balancers, this generator.
std::array<double, 4> CpuNow(const Cluster& cluster) {
    // These are running totals, so a figure for a window needs two calls. getrusage covers the
    // threads of this process together.
    std::array<double, 4> cpu{};
    for (const auto& b : cluster.backends) cpu[0] += CpuSeconds(b.pid);
    if (cluster.postmaster > 0)
        for (pid_t p : WithChildren(cluster.postmaster)) cpu[1] += CpuSeconds(p);
    for (pid_t p : cluster.balancerPids) cpu[2] += CpuSeconds(p);
    rusage self{};
    getrusage(RUSAGE_SELF, &self);
    cpu[3] = self.ru_utime.tv_sec + self.ru_utime.tv_usec / 1e6 + self.ru_stime.tv_sec +
             self.ru_stime.tv_usec / 1e6;
    return cpu;
}

struct Cell {
    std::array<double, 4> cores{};  // CPU cores busy in the window, as CpuNow orders them
    int deadlocks = 0;              // reported by the database in the window
    std::string mode;
    // connected is the client count less the sign-in errors.
    int processes = 0, clients = 0, connected = 0;
    double spinsPerSecond = 0, p50 = 0, p99 = 0;
    uint64_t answered = 0;
    // Covers the whole cell, warm-up and run-out included, while answered covers just the window.
    // Committed is therefore expected to be at least answered, which main checks.
    int64_t committed = 0;
    int errors = 0;
    std::vector<double> pushCross, pushSame;
    std::string load;
    std::string reasons;
};

struct Load {
    // Declared first and so destroyed last: the clients' sockets and timers, and the work guard,
    // refer to it.
    asio::io_context ioc;
    std::vector<std::thread> threads;
    std::optional<asio::executor_work_guard<asio::io_context::executor_type>> work;
    Shared shared;
    std::vector<std::shared_ptr<Client>> clients;

    explicit Load(int n) {
        // Keeps run() from returning while there is nothing to do yet; the threads start before
        // the first handshake is spawned.
        work.emplace(ioc.get_executor());
        for (int i = 0; i < n; ++i) threads.emplace_back([this] { ioc.run(); });
    }
    ~Load() {
        // Stopping the context ends run() even with reads still pending. The threads are joined
        // before the members are destroyed, so no handler runs on a Client or Shared that is gone.
        work.reset();
        ioc.stop();
        for (auto& t : threads) t.join();
    }
};

// Opens `count` signed-in WebSockets (players 0..count-1) spread over the balancers, a few
// hundred handshakes at a time.
void ConnectAll(Load& load, const Cluster& cluster, std::vector<Player>& players, int count) {
    load.clients.assign(static_cast<size_t>(count), nullptr);
    for (int i = 0; i < count; ++i) {
        load.clients[i] =
            std::make_shared<Client>(asio::make_strand(load.ioc), static_cast<size_t>(i));
    }
    int started = 0;
    const auto until = Clock::now() + std::chrono::seconds(120);
    while (load.shared.connected.load() < count && Clock::now() < until) {
        // At most 256 handshakes are under way: started less ended. With 300 started and 50 ended
        // it is 250, so 6 more may begin.
        while (started < count && started - load.shared.connected.load() < 256) {
            tcp::endpoint at(asio::ip::make_address("127.0.0.1"),
                             cluster.balancers[started % cluster.balancers.size()]);
            // Handed to the coroutine as a shared_ptr, and spawned on the client's own strand so
            // that later coroutines share it without locks.
            auto c = load.clients[started];
            asio::co_spawn(c->ws.get_executor(), Connect(c, at, players[started], load.shared),
                           asio::detached);
            ++started;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

// Runs one cell on clients that ConnectAll has signed in: warm-up, measured window, stop, then the
// figures. It sets stop for good, so a Load serves one cell.
Cell RunCell(Load& load, const Cluster& cluster, std::vector<Player>& players, const char* mode,
             bool paced, double seconds, int processes) {
    Shared& shared = load.shared;
    Cell cell;
    cell.mode = mode;
    cell.processes = processes;
    cell.clients = static_cast<int>(load.clients.size());
    // No load has run yet, so the errors so far are failed sign-ins.
    cell.connected = cell.clients - shared.errors.load();
    // Has to come before the Readers start: they read Player::process without a lock.
    ReadLanding(cluster, players, shared.book.index);
    shared.book.Reset();
    const int64_t before = CommittedSpins(cluster.databaseUrl);
    int running = 0;
    for (auto& c : load.clients) {
        if (!c) continue;
        // Only clients that signed in: a failed one is counted among the errors.
        if (!c->signedIn) continue;
        ++running;
        asio::co_spawn(c->ws.get_executor(), Reader(c, shared), asio::detached);
        // Different players get different seeds, so their pauses do not run in step: player 0 gets
        // 1, player 2 gets 15839.
        asio::co_spawn(c->ws.get_executor(),
                       Writer(c, paced, static_cast<uint32_t>(c->player * 7919 + 1), shared),
                       asio::detached);
    }
    // Closed loop: a short warm-up. Paced: every client has tapped once and landed once.
    std::this_thread::sleep_for(std::chrono::milliseconds(paced ? 6000 : 1000));
    // Taken before the window opens and again after it closes, so that scanning /proc and the log
    // does not use up measured time. 12 CPU seconds over a window of 5 s show as 2.4 cores.
    const auto cpu0 = CpuNow(cluster);
    const int deadlocks0 = cluster.Deadlocks();
    shared.measuring = true;
    const auto t0 = Clock::now();
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    shared.measuring = false;
    const auto t1 = Clock::now();
    const auto cpu1 = CpuNow(cluster);
    cell.deadlocks = cluster.Deadlocks() - deadlocks0;
    for (size_t i = 0; i < cpu0.size(); ++i)
        cell.cores[i] = (cpu1[i] - cpu0[i]) / std::chrono::duration<double>(t1 - t0).count();
    cell.answered = shared.answers.load();
    cell.load = LoadAverage();
    // Stop must be set before the wake-ups, or a woken Writer would see no stop and begin another
    // spin. The cancel is posted to the client's strand because a timer may not be touched from
    // two threads at once.
    shared.stop = true;
    for (auto& c : load.clients)
        if (c) asio::post(c->ws.get_executor(), [c] { c->wake.cancel(); });
    // Longer than the 30 s a Writer may wait for its last answer, so a slow spin is reported as
    // such and not as a client that did not stop.
    const auto until = Clock::now() + std::chrono::seconds(60);
    while (shared.finished.load() < running && Clock::now() < until)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    if (shared.finished.load() < running)
        shared.Fail(std::to_string(running - shared.finished.load()) + " clients did not stop");
    // Answers after the window are committed too; the window's answers are the ones counted.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    // Counted once the Writers are done, so spins answered during the run-out are in the database
    // as well.
    cell.committed = CommittedSpins(cluster.databaseUrl) - before;
    cell.spinsPerSecond = cell.answered / std::chrono::duration<double>(t1 - t0).count();
    {
        // Needed even after the stop, as Readers may still be running and reporting.
        std::lock_guard lock(shared.mutex);
        cell.p50 = Percentile(shared.latencyMs, 50);
        cell.p99 = Percentile(shared.latencyMs, 99);
    }
    {
        std::lock_guard lock(shared.book.mutex);
        cell.pushCross = shared.book.crossMs;
        cell.pushSame = shared.book.sameMs;
    }
    cell.errors = shared.errors.load();
    {
        std::lock_guard lock(shared.mutex);
        for (const auto& [what, count] : shared.reasons)
            cell.reasons += "\n      " + std::to_string(count) + " x " + what;
    }
    return cell;
}

void PrintCell(const Cell& c) {
    auto push = [](const std::vector<double>& v) {
        char buf[64];
        // Without samples the columns show dashes, since Percentile would give a 0 that looks like
        // a measured latency.
        if (v.empty()) return std::string("      -        -      -");
        std::snprintf(buf, sizeof buf, "%6zu %8.1f %6.1f", v.size(), Percentile(v, 50),
                      Percentile(v, 99));
        return std::string(buf);
    };
    std::printf("  %-8s %5d %7d %9.0f %8.1f %8.1f %10lld %s %7d %9d  %4.1f %4.1f %4.1f %4.1f  %s\n",
                c.mode.c_str(), c.processes, c.clients, c.spinsPerSecond, c.p50, c.p99,
                static_cast<long long>(c.committed), push(c.pushCross).c_str(), c.errors,
                c.deadlocks, c.cores[0], c.cores[1], c.cores[2], c.cores[3], c.load.c_str());
    std::fflush(stdout);
}

// Empty parts are dropped: "1,,4" gives 1 and 4, and an empty text gives an empty list, which
// leaves out that kind of cell. A part that is not a number makes stoi throw.
std::vector<int> Numbers(const std::string& s) {
    std::vector<int> v;
    std::istringstream in(s);
    std::string part;
    while (std::getline(in, part, ','))
        if (!part.empty()) v.push_back(std::stoi(part));
    return v;
}

bool HaveCommand(const std::string& name) {
    return std::system(("command -v " + name + " >/dev/null 2>&1").c_str()) == 0;
}

bool HavePostgres() {
    // Looks for initdb where pg_config points, then in the versioned directories of Debian's
    // packages, which are not on PATH.
    return std::system(
               "test -x \"$(pg_config --bindir 2>/dev/null)/initdb\" || "
               "ls /usr/lib/postgresql/*/bin/initdb >/dev/null 2>&1") == 0;
}

// A profile of one back end for `seconds` while the load runs: the top symbols by own time.
void Profile(pid_t pid, double seconds, const fs::path& dir) {
    // Blocks for the whole recording, so main runs it on a thread next to RunCell. A failure is
    // printed and does not change the result.
    const fs::path data = dir / "perf.data";
    const std::string rec = "perf record -q -F 499 -g -p " + std::to_string(pid) + " -o '" +
                            data.string() + "' -- sleep " + std::to_string(seconds) +
                            " >/dev/null 2>&1";
    if (std::system(rec.c_str()) != 0) {
        std::printf("  (perf record failed; no profile)\n");
        return;
    }
    std::printf("profile of back end pid %d, %.0f s: own time by binary, then by symbol\n", pid,
                seconds);
    for (const char* sort : {"dso", "dso,symbol"}) {
        const std::string rep = "perf report -q -i '" + data.string() + "' --no-children --sort " +
                                sort + " --stdio -g none 2>/dev/null | grep -v '^$' | head -" +
                                (std::string(sort) == "dso" ? "8" : "25") +
                                " | cut -c1-150 | sed 's/ *$//'";
        (void)std::system(rep.c_str());
        std::fflush(stdout);
    }
}

}  // namespace

int main(int argc, char** argv) {
    std::string server = NARVO_SERVER_BINARY;
    std::vector<int> processes{1, 2, 4}, capacity{100, 1000}, paced{100, 1000, 10000};
    double seconds = 5, pacedSeconds = 10, perfSeconds = 0;
    int threads = 4;
    bool keep = false;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // Moves i on, so the loop does not take the value for an option. A list option at the very
        // end gets an empty text and so an empty list.
        auto value = [&] { return i + 1 < argc ? std::string(argv[++i]) : std::string(); };
        if (a == "--server")
            server = value();
        else if (a == "--processes")
            processes = Numbers(value());
        else if (a == "--capacity")
            capacity = Numbers(value());
        else if (a == "--paced")
            paced = Numbers(value());
        else if (a == "--seconds")
            seconds = std::stod(value());
        else if (a == "--paced-seconds")
            pacedSeconds = std::stod(value());
        else if (a == "--threads")
            threads = std::max(1, std::stoi(value()));
        else if (a == "--perf-seconds")
            perfSeconds = std::stod(value());
        else if (a == "--keep")
            keep = true;
        // Other arguments (the benchmark runner's) are ignored.
    }
    // Line buffering shows rows as they are finished even through a pipe, and keeps them in order
    // with what the perf commands print themselves.
    std::setvbuf(stdout, nullptr, _IOLBF, 0);
    if (!HaveCommand("haproxy") || !HavePostgres()) {
        std::printf(
            "bench_cluster: skipped: the cluster needs haproxy and a PostgreSQL server "
            "(scripts/install-deps installs both)\n");
        return 0;
    }
    // A write to a socket whose other end is gone then returns an error instead of ending the
    // process; ServersUp writes with a plain write().
    signal(SIGPIPE, SIG_IGN);
    rlimit limit{};
    getrlimit(RLIMIT_NOFILE, &limit);
    // Raises the soft limit to the hard one. Children inherit it, so the balancers get the same
    // limit that perBalancer is computed from.
    limit.rlim_cur = limit.rlim_max;
    setrlimit(RLIMIT_NOFILE, &limit);
    // The generator holds one descriptor per client; a balancer two, plus its own few.
    // (HAProxy also counts a few descriptors per server line and its own.)
    const int perBalancer = static_cast<int>((limit.rlim_cur - 600) / 2);
    // The largest client count of both modes. It sets the number of balancers and of registered
    // players, so smaller cells use the first players of the same set.
    int most = 0;
    for (int n : capacity) most = std::max(most, n);
    for (int n : paced) most = std::max(most, n);
    if (most + 500 > static_cast<int>(limit.rlim_cur)) {
        std::printf("bench_cluster: %d clients need more descriptors than RLIMIT_NOFILE %llu\n",
                    most, static_cast<unsigned long long>(limit.rlim_cur));
        return 1;
    }
    // Division rounded up: 10,000 clients at 9,700 each give 19,699 / 9,700 = 2 balancers.
    const int balancerCount = std::max(1, (most + perBalancer - 1) / perBalancer);

    // The random suffix keeps runs that share the temporary directory apart.
    const fs::path base = fs::temp_directory_path() /
                          ("narvo-bench-cluster-" + std::to_string(std::random_device{}()));
    fs::create_directories(base);
    std::printf(
        "cluster benchmark: scripts/run-cluster on PostgreSQL (synchronous_commit on), "
        "%d balancer process(es), generator on %d threads, %u cores\n",
        balancerCount, threads, std::thread::hardware_concurrency());
    std::printf(
        "  capacity = closed loop, %.0f s; paced = a spin per reel landing (2.7-3.9 s) and "
        "a fetch-game-data at each landing, %.0f s\n",
        seconds, pacedSeconds);
    std::printf(
        "  push = raid answer at the raider -> raided player's pushed counters, raider "
        "and raided on different processes, during the cell\n");
    std::printf(
        "  deadlocks = reported by PostgreSQL in the window (each costs its jobs 100 ms)\n");
    std::printf(
        "  cores = CPU cores busy in the window: back ends (be), PostgreSQL (pg), "
        "balancers (lb), this generator (gen)\n");
    std::printf("  %-8s %5s %7s %9s %8s %8s %10s %6s %8s %6s %7s %9s  %4s %4s %4s %4s  %s\n",
                "mode", "procs", "clients", "spins/s", "p50 ms", "p99 ms", "committed", "pushes",
                "p50 ms", "p99 ms", "errors", "deadlocks", "be", "pg", "lb", "gen", "load average");

    std::vector<Cell> cells;
    struct Memory {
        int processes, sockets;
        std::vector<std::pair<long, long>> rss;  // before, with the sockets, per process (kB)
        // Sockets held per back end, in the same order as rss.
        std::vector<int> held;
    };
    std::vector<Memory> memory;
    int status = 0;
    try {
        for (int n : processes) {
            // Local to the round, so an exception anywhere below stops this cluster during
            // unwinding, before the handler reports it.
            Cluster cluster;
            cluster.dir = base / ("cluster-" + std::to_string(n)) / "run";
            // perBalancer is also HAProxy's maxconn here, which keeps a balancer within its
            // descriptors.
            cluster.Start(
                server, n, balancerCount, perBalancer,
                {"--weak-password-hash", "--start-energy", "100000000", "--max-connections",
                 "30000", "--auth-attempts-per-minute", "100000000"});
            std::vector<Player> players(static_cast<size_t>(most));
            std::unordered_map<std::string, size_t> index;
            for (size_t i = 0; i < players.size(); ++i) {
                players[i].name = "beban" + std::to_string(i);
                index[players[i].name] = i;
            }
            const double perSecond = RegisterAll(cluster.balancers, players, threads);
            std::printf("  (%d process(es): %d players registered at %.0f/s)\n", n, most,
                        perSecond);

            auto run = [&](const char* mode, bool isPaced, int count, double s, bool holdMemory) {
                // Fresh sockets and counters for each cell. Its destructor closes the connections
                // at the end of the lambda, before the next cell starts.
                Load load(threads);
                // Has to be set before the clients run: Reader and Sample follow this pointer
                // without a test, and the queues are indexed by player number.
                load.shared.book.players = &players;
                load.shared.book.index = index;
                load.shared.book.raids.resize(players.size());
                load.shared.book.pushes.resize(players.size());
                std::vector<long> before;
                // Taken before the first socket of the cell is opened, as the base for the memory
                // growth.
                for (const auto& b : cluster.backends) before.push_back(RssKb(b.pid));
                ConnectAll(load, cluster, players, count);
                if (holdMemory) {
                    // Lets the back ends settle after the last handshake; the sockets are idle at
                    // this point, so the figure is without load.
                    std::this_thread::sleep_for(std::chrono::seconds(1));
                    Memory m{n, count, {}, {}};
                    ReadLanding(cluster, players, index);
                    for (size_t k = 0; k < cluster.backends.size(); ++k) {
                        m.rss.emplace_back(before[k], RssKb(cluster.backends[k].pid));
                        int held = 0;
                        for (int i = 0; i < count; ++i)
                            if (players[i].process == cluster.backends[k].k) ++held;
                        m.held.push_back(held);
                    }
                    memory.push_back(m);
                }
                std::thread profiler;
                // Picks the last process count and the last capacity count as listed, which are
                // the largest only if the lists are in rising order.
                if (perfSeconds > 0 && n == processes.back() && !isPaced &&
                    count == capacity.back())
                    profiler = std::thread([&] {
                        std::this_thread::sleep_for(std::chrono::seconds(1));
                        // The second's delay skips the closed loop's warm-up. cluster outlives the
                        // thread, as it is joined below.
                        Profile(cluster.backends[0].pid, perfSeconds, base);
                    });
                cells.push_back(RunCell(load, cluster, players, mode, isPaced, s, n));
                // A profile longer than the cell holds the round here until it is done.
                if (profiler.joinable()) profiler.join();
                PrintCell(cells.back());
            };
            // The largest paced count first, on a process that has held no sockets yet.
            std::vector<int> pacedOrder = paced;
            // Sorting through reverse iterators puts the largest count first.
            std::sort(pacedOrder.rbegin(), pacedOrder.rend());
            for (int count : pacedOrder)
                run("paced", true, count, pacedSeconds, count == pacedOrder.front());
            for (int count : capacity) run("capacity", false, count, seconds, false);
            // Stopped here rather than by the destructor alone, so the cluster is down before the
            // next one starts.
            cluster.Stop();
        }
    } catch (const std::exception& e) {
        // Ends the remaining rounds, but the cells finished so far are still reported and judged
        // below.
        std::fprintf(stderr, "bench_cluster: %s\n", e.what());
        status = 1;
    }

    std::printf("resident memory per back-end process with the sockets held\n");
    double worstPer1000 = 0;
    for (const auto& m : memory) {
        for (size_t k = 0; k < m.rss.size(); ++k) {
            // A growth of 102,400 kB with 5,000 sockets is 100 MB / 5 = 20 MB per 1,000. A process
            // that held none counts as 0 instead of dividing by zero.
            const double per1000 =
                m.held[k] ? (m.rss[k].second - m.rss[k].first) / 1024.0 / (m.held[k] / 1000.0) : 0;
            // Only clusters of the first listed size are judged; by default that is the single
            // process that holds all the sockets itself.
            if (m.processes == processes.front()) worstPer1000 = std::max(worstPer1000, per1000);
            std::printf(
                "  %d process(es), process %zu: %6d sockets, RSS %7.1f -> %7.1f MB, "
                "%5.1f MB per 1,000 sockets\n",
                m.processes, k + 1, m.held[k], m.rss[k].first / 1024.0, m.rss[k].second / 1024.0,
                per1000);
        }
    }

    // Null when the cell was not run, for example after an exception, so callers must test it. The
    // pointers stay valid because cells no longer grows.
    auto find = [&](const std::string& mode, int procs, int clients) -> const Cell* {
        for (const auto& c : cells)
            if (c.mode == mode && c.processes == procs && c.clients == clients) return &c;
        return nullptr;
    };
    std::printf("targets\n");
    // A miss sets the exit status and a later success does not clear it.
    auto verdict = [&](bool ok, const std::string& what) {
        std::printf("  %-4s %s\n", ok ? "ok" : "MISS", what.c_str());
        if (!ok) status = 1;
    };
    for (const auto& c : cells) {
        // Whatever its speed, a cell fails if anything went wrong in it, if a counted answer is
        // missing from the database or if a client did not sign in.
        if (c.errors || c.committed < static_cast<int64_t>(c.answered) ||
            c.connected != c.clients) {
            verdict(false, c.mode + " " + std::to_string(c.processes) + "x" +
                               std::to_string(c.clients) + ": " + std::to_string(c.errors) +
                               " errors, " + std::to_string(c.connected) + " signed in, " +
                               std::to_string(c.committed) + " committed of " +
                               std::to_string(c.answered) + " answered" + c.reasons);
        }
    }
    char line[256];
    const int top = processes.empty() ? 0 : processes.back();
    // The comparison needs a one-process cell as its base, so it is left out unless the list
    // starts with 1 and goes on.
    if (!capacity.empty() && processes.size() > 1 && processes.front() == 1) {
        const Cell* one = find("capacity", 1, capacity.back());
        const Cell* many = find("capacity", top, capacity.back());
        if (one && many) {
            // The floor of 1.0 protects just the printed ratio from a division by zero. 3,000
            // spins/s against 1,400 print as 2.14x and pass, being above 2,800.
            std::snprintf(line, sizeof line,
                          "capacity at %d clients: %d processes %.0f spins/s = %.2fx one process "
                          "(target >= 2x)",
                          capacity.back(), top, many->spinsPerSecond,
                          many->spinsPerSecond / std::max(1.0, one->spinsPerSecond));
            verdict(many->spinsPerSecond >= 2 * one->spinsPerSecond, line);
        }
    }
    if (!paced.empty()) {
        const int most_paced = *std::max_element(paced.begin(), paced.end());
        if (const Cell* c = find("paced", top, most_paced)) {
            std::snprintf(line, sizeof line,
                          "paced, %d clients, %d processes: spin p99 %.1f ms (target <= 100 ms)",
                          most_paced, top, c->p99);
            verdict(c->p99 <= 100, line);
            if (!c->pushCross.empty()) {
                std::snprintf(line, sizeof line,
                              "push p99 across processes under that load: %.1f ms over %zu raids "
                              "(target <= 100 ms)",
                              Percentile(c->pushCross, 99), c->pushCross.size());
                verdict(Percentile(c->pushCross, 99) <= 100, line);
            } else if (top > 1) {
                // With several processes, having no sample is a miss, not a pass. A single process
                // cannot have raids between processes, so nothing is asked of it.
                verdict(false, "no raid between processes was timed under load");
            }
        }
    }
    if (!memory.empty()) {
        // The first entry comes from the first listed process count, the same one that
        // worstPer1000 was taken from.
        std::snprintf(line, sizeof line,
                      "memory with %d sockets on %d process(es): %.1f MB per 1,000 sockets "
                      "(target <= 30 MB)",
                      memory.front().sockets, memory.front().processes, worstPer1000);
        verdict(worstPer1000 <= 30, line);
    }
    // The removal reports into ec instead of throwing, so leftover files do not change the exit
    // status.
    std::error_code ec;
    if (keep)
        std::printf("run directories kept in %s\n", base.c_str());
    else
        fs::remove_all(base, ec);
    return status;
}
