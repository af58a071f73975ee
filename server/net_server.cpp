#include "server/net_server.h"

#include <spdlog/spdlog.h>
#include <boost/asio/dispatch.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstring>
#include <deque>
#include <limits>

#include "server/commands.h"
#include "server/proxy_header.h"
#include "server/url.h"

namespace narvo::server {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;
using Clock = std::chrono::steady_clock;

namespace {

// Bridges Beast's string view type to the standard one without copying, so the result is valid
// only as long as the source.
std::string_view SV(beast::string_view s) { return {s.data(), s.size()}; }

double MillisSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// A cid fit for a log line: short, and only the characters command names use.
std::string LoggableCid(std::string_view cid) {
    // The length is checked before the characters, so a long cid is not scanned.
    if (cid.empty() || cid.size() > 40) return "(unprintable)";
    for (char c : cid) {
        if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_'))
            return "(unprintable)";
    }
    return std::string(cid);
}

std::string JsonRefusal(std::string_view message) {
    // Serialising through the JSON library escapes quotes and control characters in the message.
    return nlohmann::json{{"success", false}, {"message", message}}.dump();
}

// ---- WebSocket --------------------------------------------------------------------------------

class WsSession : public std::enable_shared_from_this<WsSession>, public LiveSocket {
public:
    WsSession(beast::tcp_stream&& stream, NetShared& shared, Connection connection,
              std::shared_ptr<ConnectionLimits::Ticket> ticket)
        : ws_(std::move(stream)),
          shared_(shared),
          connection_(std::move(connection)),
          ticket_(std::move(ticket)) {}

    ~WsSession() {
        if (registered_) shared_.accounts->Remove(connection_.playerId, accountEntry_);
        if (live_) shared_.sockets->Remove(connection_.playerId, liveEntry_);
        spdlog::info("WS /ws 101 {} closed after {:.1f} s", connection_.username,
                     std::chrono::duration<double>(Clock::now() - opened_).count());
    }

    void Accept(http::request<http::string_body> request) {
        // The HTTP session left a deadline on this stream. It must be cleared, because the
        // websocket layer applies its own timeouts and the old one would cut the connection.
        beast::get_lowest_layer(ws_).expires_never();
        auto timeouts = websocket::stream_base::timeout::suggested(beast::role_type::server);
        timeouts.idle_timeout = std::chrono::seconds(120);
        // Pings are sent on a quiet connection, so a client that answers them stays connected past
        // the idle timeout.
        timeouts.keep_alive_pings = true;
        ws_.set_option(timeouts);
        // Whole messages above the cap are read in parts and dropped; this bound only closes
        // connections that stream without end.
        ws_.read_message_max(64 * kMaxMessageBytes);
        // Each server frame goes out as one websocket frame instead of being split.
        ws_.auto_fragment(false);
        // The frames hold FlatBuffers data, which is not valid text.
        ws_.binary(true);
        ws_.async_accept(request,
                         beast::bind_front_handler(&WsSession::OnAccept, shared_from_this()));
    }

private:
    // Two separate limits: at 64 unfinished commands the session stops reading until some
    // complete, while 4096 unsent frames end the connection.
    static constexpr int kMaxPendingCommands = 64;
    static constexpr size_t kMaxQueuedFrames = 4096;

    void OnAccept(beast::error_code ec) {
        if (ec) {
            spdlog::warn("websocket handshake failed: {}", ec.message());
            return;
        }
        opened_ = Clock::now();
        spdlog::info("WS /ws 101 {} connected", connection_.username);
        // One account holds a few connections at most: past them its oldest one is closed.
        std::vector<std::function<void()>> evicted;
        std::weak_ptr<WsSession> weak = shared_from_this();
        accountEntry_ = shared_.accounts->Add(
            connection_.playerId,
            [weak] {
                if (auto self = weak.lock())
                    asio::post(self->ws_.get_executor(), [self] { self->Evict(); });
            },
            evicted);
        registered_ = true;
        for (auto& close : evicted) close();
        liveEntry_ = shared_.sockets->Add(connection_.playerId,
                                          std::weak_ptr<LiveSocket>(shared_from_this()));
        live_ = true;
        Send(std::make_shared<Frame>(WebsocketAuthedFrame("authed")));
        Read();
        // A drain that began during the handshake missed this socket.
        if (shared_.draining->load()) GoAwayHere();
    }

public:
    void Push(std::shared_ptr<const Frame> frame) override {
        asio::post(ws_.get_executor(),
                   [self = shared_from_this(), frame = std::move(frame)] { self->Send(frame); });
    }

    void GoAway() override {
        asio::post(ws_.get_executor(), [self = shared_from_this()] { self->GoAwayHere(); });
    }

private:
    void GoAwayHere() {
        if (closed_ || goingAway_) return;
        goingAway_ = true;
        CloseIfDone();
    }

    // Once going away: after the last answer is written, a close frame 1001.
    void CloseIfDone() {
        if (!goingAway_ || closed_ || pending_ > 0 || writing_) return;
        closed_ = true;
        spdlog::info("WS /ws {} closed: the server is stopping", connection_.username);
        ws_.async_close(websocket::close_reason(websocket::close_code::going_away),
                        [self = shared_from_this()](beast::error_code) {});
    }

    void Evict() {
        if (closed_) return;
        spdlog::info("WS /ws {} closed: the account opened newer connections",
                     connection_.username);
        closed_ = true;
        beast::get_lowest_layer(ws_).close();
    }

    void Read() {
        // Reads up to 64 KiB at a time, so one message may take several rounds through OnRead.
        // Only one read may be outstanding, and each path that calls Read first makes sure that
        // none is.
        ws_.async_read_some(readBuffer_, 64 * 1024,
                            beast::bind_front_handler(&WsSession::OnRead, shared_from_this()));
    }

    void OnRead(beast::error_code ec, size_t) {
        if (ec) {
            if (ec != websocket::error::closed && ec != asio::error::operation_aborted) {
                spdlog::info("websocket read ended: {}", ec.message());
            }
            // No new read is started after an error. The flag also makes Send drop the frames of
            // commands that are still running.
            closed_ = true;
            return;
        }
        auto data = readBuffer_.cdata();
        if (!oversized_) {
            // Checked before appending, so message_ never grows past the cap. Once oversized_ is
            // set, the remaining pieces are discarded until the message ends.
            if (message_.size() + data.size() > kMaxMessageBytes) {
                oversized_ = true;
                message_.clear();
                message_.shrink_to_fit();
            } else {
                message_.append(static_cast<const char*>(data.data()), data.size());
            }
        }
        // The bytes are already copied or dropped, so the buffer is emptied before the next read.
        readBuffer_.consume(readBuffer_.size());
        if (ws_.is_message_done()) {
            if (oversized_) {
                spdlog::warn("oversized websocket message from {} dropped", connection_.username);
            } else {
                // The text is a view of message_, which is cleared right after, so nothing may
                // keep that view once the call returns.
                HandleMessage(message_);
            }
            oversized_ = false;
            message_.clear();
            // Releases the memory of an unusually large message, so that an idle connection does
            // not hold on to it.
            if (message_.capacity() > 64 * 1024) message_.shrink_to_fit();
            if (readBuffer_.capacity() > 128 * 1024) readBuffer_ = beast::flat_buffer();
        }
        // Leaves no read outstanding, so further input waits in the socket. OnCommandDone starts
        // reading again once the count drops to 63.
        if (pending_ >= kMaxPendingCommands) {
            readPaused_ = true;
            return;
        }
        Read();
    }

    void HandleMessage(std::string_view text) {
        // The close is on its way: a command now would get no answer.
        if (goingAway_) return;
        EnvelopeError error;
        auto command = ParseEnvelope(text, error);
        if (!command) {
            switch (error) {
                case EnvelopeError::Rpc:
                    spdlog::warn("rpc request from {} ignored", connection_.username);
                    break;
                case EnvelopeError::NotJson:
                    spdlog::warn("non-JSON message from {} ignored", connection_.username);
                    break;
                default:
                    spdlog::warn("malformed command from {} ignored", connection_.username);
                    break;
            }
            return;
        }
        if (!IsKnownCommand(command->cid)) {
            spdlog::warn("unknown command {} from {} ignored", LoggableCid(command->cid),
                         connection_.username);
            return;
        }
        ++pending_;
        auto self = shared_from_this();
        auto cmd = std::make_shared<Command>(std::move(*command));
        // On the player's own storage worker: their commands run and are answered in order.
        shared_.storage.Post(
            connection_.playerId,
            [self, cmd](StorageContext& ctx) -> Storage::Completion {
                ctx.TakePushes();  // those of a job that failed before taking them
                auto frames =
                    std::make_shared<std::vector<Frame>>(RunCommand(ctx, self->connection_, *cmd));
                auto pushes = std::make_shared<std::vector<PlayerPush>>(ctx.TakePushes());
                return [self, frames, pushes] {
                    if (!pushes->empty() && self->shared_.push) self->shared_.push(*pushes);
                    asio::post(self->ws_.get_executor(),
                               [self, frames] { self->OnCommandDone(std::move(*frames)); });
                };
            },
            [self] {
                auto frames = std::make_shared<std::vector<Frame>>(
                    FailureFrames(self->shared_.storage.CurrentFailure()));
                asio::post(self->ws_.get_executor(),
                           [self, frames] { self->OnCommandDone(std::move(*frames)); });
            });
    }

    void OnCommandDone(std::vector<Frame> frames) {
        --pending_;
        for (auto& f : frames) Send(std::make_shared<Frame>(std::move(f)));
        if (readPaused_ && !closed_ && pending_ < kMaxPendingCommands) {
            readPaused_ = false;
            Read();
        }
        CloseIfDone();
    }

    void Send(std::shared_ptr<const Frame> frame) {
        if (closed_) return;
        if (writes_.size() >= kMaxQueuedFrames) {
            spdlog::warn("websocket peer {} does not read; closing", connection_.username);
            closed_ = true;
            // Closing (not only cancelling) gives the descriptor back now; the pending reads
            // and writes end with operation_aborted.
            beast::get_lowest_layer(ws_).close();
            return;
        }
        writes_.push_back(std::move(frame));
        if (!writing_) Write();
    }

    void Write() {
        writing_ = true;
        // The buffer refers to the front frame's bytes, so that frame must stay in the queue until
        // OnWrite removes it.
        ws_.async_write(asio::buffer(*writes_.front()),
                        beast::bind_front_handler(&WsSession::OnWrite, shared_from_this()));
    }

    void OnWrite(beast::error_code ec, size_t) {
        writes_.pop_front();
        if (ec) {
            closed_ = true;
            writes_.clear();
            writing_ = false;
            return;
        }
        if (writes_.empty()) {
            writing_ = false;
            CloseIfDone();
            return;
        }
        Write();
    }

    websocket::stream<beast::tcp_stream> ws_;
    NetShared& shared_;
    Connection connection_;
    beast::flat_buffer readBuffer_;
    std::string message_;
    bool oversized_ = false;
    std::deque<std::shared_ptr<const Frame>> writes_;
    bool writing_ = false;
    bool closed_ = false;
    bool readPaused_ = false;
    int pending_ = 0;
    Clock::time_point opened_ = Clock::now();
    std::shared_ptr<ConnectionLimits::Ticket> ticket_;
    uint64_t accountEntry_ = 0;
    bool registered_ = false;
    uint64_t liveEntry_ = 0;
    bool live_ = false;
    bool goingAway_ = false;
};

// ---- HTTP -------------------------------------------------------------------------------------

class HttpSession : public std::enable_shared_from_this<HttpSession> {
    static constexpr int kBodySeconds = 60;

public:
    HttpSession(tcp::socket&& socket, NetShared& shared, ConnectionLimits& hashing,
                ConnectionLimits& avatarUploads, std::shared_ptr<ConnectionLimits::Ticket> ticket,
                std::string peer, int idleSeconds, std::string_view early = {})
        : idleSeconds_(idleSeconds),
          stream_(std::move(socket)),
          shared_(shared),
          hashing_(hashing),
          avatarUploads_(avatarUploads),
          ticket_(std::move(ticket)),
          peer_(std::move(peer)) {
        // What came behind a PROXY header is the start of the first request.
        if (!early.empty()) {
            auto space = buffer_.prepare(early.size());
            std::memcpy(space.data(), early.data(), early.size());
            buffer_.commit(early.size());
        }
    }

    void Run() {
        // Moves onto the strand before the stream is touched, since the accept handler runs on a
        // different one.
        asio::dispatch(stream_.get_executor(),
                       beast::bind_front_handler(&HttpSession::ReadHeader, shared_from_this()));
    }

private:
    void ReadHeader() {
        parser_.emplace();
        parser_->header_limit(kMaxHeaderBytes);
        // A declared length is checked against the path's limit once the target is known
        // (OnHeader), so that it is answered 413 rather than failing the header read. (Not
        // boost::none: Boost 1.74 compares a declared length against the empty limit as larger.)
        parser_->body_limit(std::numeric_limits<std::uint64_t>::max());
        // Until a whole header has come: a connection that only holds a place is let go soon.
        stream_.expires_after(std::chrono::seconds(idleSeconds_));
        http::async_read_header(
            stream_, buffer_, *parser_,
            beast::bind_front_handler(&HttpSession::OnHeader, shared_from_this()));
    }

    void OnHeader(beast::error_code ec, size_t) {
        if (ec == http::error::header_limit) return HeaderTooLarge();
        if (ec == http::error::body_limit) return TooLarge();
        if (IsFramingError(ec)) return BadFraming();
        if (ec) return Close(ec);
        start_ = Clock::now();
        auto& req = parser_->get();
        // The parser takes a repeated equal length as one; it is refused all the same.
        if (req.count(http::field::content_length) > 1) return BadFraming();
        // An upload of a picture carries the form's own lines besides the picture.
        const size_t limit = RestApi::PoolOf(TargetPath(SV(req.target()))) == RunOn::Pictures
                                 ? kMaxAvatarRequestBytes
                                 : kMaxMessageBytes;
        if (auto length = parser_->content_length(); length && *length > limit) return TooLarge();
        parser_->body_limit(limit);
        // The body is on its way: as long as a slow upload needs.
        stream_.expires_after(std::chrono::seconds(kBodySeconds));
        http::async_read(stream_, buffer_, *parser_,
                         beast::bind_front_handler(&HttpSession::OnRequest, shared_from_this()));
    }

    void OnRequest(beast::error_code ec, size_t) {
        if (ec == http::error::body_limit) return TooLarge();
        if (IsFramingError(ec)) return BadFraming();
        if (ec) return Close(ec);
        auto& req = parser_->get();
        const bool draining = shared_.draining->load();
        if (TargetPath(SV(req.target())) == "/healthz") {
            // The load balancer's question: is this process taking players?
            const bool head = req.method() == http::verb::head;
            if (req.method() != http::verb::get && !head)
                return Reply(std::string(req.method_string()), "/healthz",
                             {405, "text/plain", head ? "" : "method not allowed\n"},
                             req.keep_alive());
            RestResponse r = draining ? RestResponse{503, "text/plain", "draining\n"}
                                      : RestResponse{200, "text/plain", "ok\n"};
            if (head) r.body.clear();
            return Reply(std::string(req.method_string()), "/healthz", r, req.keep_alive());
        }
        if (websocket::is_upgrade(req)) {
            if (draining)
                return Reply("GET", "/ws", {503, "application/json", JsonRefusal(kServerBusy)},
                             false);
            return Upgrade();
        }
        RestRequest rest;
        rest.method = std::string(req.method_string());
        rest.path = std::string(TargetPath(SV(req.target())));
        if (rest.path.rfind("/avatars/", 0) == 0) {
            rest.path =
                "/avatars/" + PercentDecode(std::string_view(rest.path).substr(9)).value_or("");
        }
        if (auto it = req.find("username"); it != req.end())
            rest.username = std::string(it->value());
        if (auto it = req.find("token"); it != req.end()) rest.token = std::string(it->value());
        rest.contentType = std::string(req[http::field::content_type]);
        rest.host = std::string(req[http::field::host]);
        rest.body = std::move(req.body());
        rest.peer = peer_;
        bool keepAlive = req.keep_alive();
        bool head = req.method() == http::verb::head;
        auto self = shared_from_this();
        auto request = std::make_shared<RestRequest>(std::move(rest));
        // Logins and registrations hash a password: on their own pool, a few per address at a
        // time, after the attempt limits; the refusals are answered at once.
        std::shared_ptr<ConnectionLimits::Ticket> slot;
        asio::thread_pool* pool = &shared_.blocking;
        const RunOn kind =
            request->method == "POST" ? RestApi::PoolOf(request->path) : RunOn::Requests;
        if (kind == RunOn::Hashing) {
            slot = hashing_.Admit(peer_);
            if (!slot) {
                return Reply(request->method, request->path,
                             RestApi::AccountRefusal(request->path, kServerBusy), keepAlive);
            }
            if (auto refusal = shared_.rest.AdmitAccountAttempt(*request)) {
                return Reply(request->method, request->path, *refusal, keepAlive);
            }
            if (shared_.hashing) pool = shared_.hashing;
        } else if (kind == RunOn::Pictures) {
            // Decoding and encoding pictures on their own pool, a few per account at a time, so
            // one account's uploads never hold up the other requests. Counted by the account
            // the request names; its credentials are checked on the pool.
            slot = avatarUploads_.Admit(
                NormalizeUsername(request->username.value_or("").substr(0, 64)));
            if (!slot) {
                spdlog::warn("avatar upload refused: too many at once");
                nlohmann::json body = {
                    {"success", false}, {"imageUrl", ""}, {"message", kAvatarBusy}};
                return Reply(request->method, request->path, {429, "application/json", body.dump()},
                             keepAlive);
            }
            if (shared_.avatars) pool = shared_.avatars;
        }
        asio::post(*pool, [self, request, keepAlive, head, slot]() mutable {
            RestResponse response;
            try {
                response = self->shared_.rest.Handle(*request);
            } catch (...) {
                response = RestApi::FailureResponse(std::current_exception());
            }
            slot.reset();
            if (head) response.body.clear();
            asio::post(self->stream_.get_executor(),
                       [self, request, response = std::move(response), keepAlive] {
                           self->Reply(request->method, request->path, response, keepAlive);
                       });
        });
    }

    // Refuses an oversized request, then reads and drops what the peer still sends, so that it
    // gets to read the refusal instead of a reset connection.
    void TooLarge() {
        auto& req = parser_->get();
        // The connection is not kept alive, because the unread body would otherwise be taken for
        // the next request.
        Reply(std::string(req.method_string()), std::string(TargetPath(SV(req.target()))),
              {413, "application/json", JsonRefusal("permintaan terlalu besar")}, false, true);
    }

    // A request the parser refused (two lengths, a length beside a transfer coding, a negative
    // length, a line not ended by CR LF, a broken chunk): where it ends is unknown, so it is
    // answered 400, what follows is read and dropped, and the connection closes.
    static bool IsFramingError(const beast::error_code& ec) {
        if (!ec ||
            ec.category() != beast::http::make_error_code(http::error::bad_method).category())
            return false;
        // The peer went away (before or inside a request): nothing to answer.
        return ec != http::error::end_of_stream && ec != http::error::partial_message;
    }

    void BadFraming() {
        start_ = Clock::now();
        Reply("-", "-", {400, "application/json", JsonRefusal("permintaan HTTP tidak valid")},
              false, true);
    }

    // A header block over the limit: its target may be unknown, so the log line names none.
    void HeaderTooLarge() {
        Reply("-", "-", {431, "application/json", JsonRefusal("header permintaan terlalu besar")},
              false, true);
    }

    void Drain() {
        // The deadline is renewed for every chunk, so it limits silence and not the total time.
        // The byte cap below limits the total.
        stream_.expires_after(std::chrono::seconds(10));
        drain_.resize(64 * 1024);
        stream_.async_read_some(asio::buffer(drain_),
                                [self = shared_from_this()](beast::error_code ec, size_t n) {
                                    self->drained_ += n;
                                    if (ec || self->drained_ > 64 * kMaxMessageBytes)
                                        return self->Close({});
                                    self->Drain();
                                });
    }

    void Upgrade() {
        auto& req = parser_->get();
        std::string path(TargetPath(SV(req.target())));
        if (path != "/ws") {
            return Reply("GET", path, {404, "application/json", JsonRefusal("not found")}, false);
        }
        // Credentials come from the query string here, while ordinary requests carry them in
        // headers.
        auto username = QueryParam(SV(req.target()), "username");
        auto token = QueryParam(SV(req.target()), "token");
        std::string avatarBase = AvatarBase(SV(req[http::field::host]), shared_.fallbackHost);
        auto self = shared_from_this();
        // Shared by two cases: missing credentials, and the callback given to Post as its second
        // argument.
        auto refuse = [self] {
            self->Reply("GET", "/ws", {401, "application/json", JsonRefusal(kSessionInvalid)},
                        false);
        };
        if (!username || !token) return refuse();
        std::string name = NormalizeUsername(*username);
        auto tokenCopy = std::make_shared<std::string>(std::move(*token));
        // The parser is left untouched while the check runs on the storage thread, because
        // StartWebsocket still needs the request for the handshake.
        shared_.storage.Post(
            [self, name, tokenCopy, avatarBase](StorageContext& ctx) -> Storage::Completion {
                auto id = RestApi::Authenticate(ctx, name, *tokenCopy);
                return [self, id, name, avatarBase] {
                    asio::post(self->stream_.get_executor(), [self, id, name, avatarBase] {
                        if (!id) {
                            self->Reply("GET", "/ws",
                                        {401, "application/json", JsonRefusal(kSessionInvalid)},
                                        false);
                            return;
                        }
                        self->StartWebsocket(Connection{*id, name, avatarBase});
                    });
                };
            },
            [self, refuse] { asio::post(self->stream_.get_executor(), refuse); });
    }

    void StartWebsocket(Connection connection) {
        auto session = std::make_shared<WsSession>(std::move(stream_), shared_,
                                                   std::move(connection), std::move(ticket_));
        session->Accept(parser_->release());
    }

    void Reply(const std::string& method, const std::string& path, const RestResponse& r,
               bool keepAlive, bool drain = false) {
        auto res = std::make_shared<http::response<http::string_body>>(http::status(r.status), 11);
        res->set(http::field::server, "narvo-server");
        res->set(http::field::content_type, r.contentType);
        if (r.contentType == "image/jpeg") res->set(http::field::cache_control, "no-cache");
        res->keep_alive(keepAlive);
        res->body() = r.body;
        res->prepare_payload();
        auto self = shared_from_this();
        http::async_write(stream_, *res,
                          [self, res, method, path, drain](beast::error_code ec, size_t) {
                              // A health check every second would fill the log: only its
                              // answers other than 200 are written.
                              if (path != "/healthz" || res->result_int() != 200)
                                  spdlog::info("{} {} {} {:.2f} ms", method, path,
                                               res->result_int(), MillisSince(self->start_));
                              if (!ec && drain) return self->Drain();
                              if (ec || !res->keep_alive()) return self->Close({});
                              // What is left in the buffer is the next pipelined request.
                              self->ReadHeader();
                          });
    }

    void Close(beast::error_code) {
        beast::error_code ignored;
        // Ends only the sending side. The socket itself closes when the session is destroyed after
        // its last handler.
        stream_.socket().shutdown(tcp::socket::shutdown_send, ignored);
    }

    int idleSeconds_;
    beast::tcp_stream stream_;
    NetShared& shared_;
    beast::flat_buffer buffer_;
    std::optional<http::request_parser<http::string_body>> parser_;
    Clock::time_point start_ = Clock::now();
    std::vector<char> drain_;
    size_t drained_ = 0;
    ConnectionLimits& hashing_;
    ConnectionLimits& avatarUploads_;
    std::shared_ptr<ConnectionLimits::Ticket> ticket_;
    std::string peer_;
};

// ---- PROXY header ------------------------------------------------------------------------------

// Reads the PROXY header a trusted balancer puts before the connection's first request, then
// hands the connection on under the client's address. A connection without a valid header
// within the idle time is closed: a trusted peer that sends none is misconfigured, and what it
// sends cannot be told from a forged header.
class ProxyHeaderReader : public std::enable_shared_from_this<ProxyHeaderReader> {
public:
    using Done = std::function<void(tcp::socket, std::string peer, std::string early)>;

    ProxyHeaderReader(tcp::socket&& socket, std::string peer, int idleSeconds, Done done)
        : socket_(std::move(socket)),
          timer_(socket_.get_executor()),
          peer_(std::move(peer)),
          idleSeconds_(idleSeconds),
          done_(std::move(done)) {}

    void Run() {
        timer_.expires_after(std::chrono::seconds(idleSeconds_));
        timer_.async_wait([self = shared_from_this()](beast::error_code ec) {
            if (ec) return;
            self->Refuse("no whole header in time");
        });
        Read();
    }

private:
    void Read() {
        socket_.async_read_some(
            asio::buffer(chunk_),
            [self = shared_from_this()](beast::error_code ec, size_t n) { self->OnRead(ec, n); });
    }

    void OnRead(beast::error_code ec, size_t n) {
        if (finished_) return;
        if (ec) {
            finished_ = true;
            timer_.cancel();
            return;  // gone before its header: nothing to answer
        }
        data_.append(chunk_.data(), n);
        ProxyHeader header = ParseProxyHeader(data_);
        switch (header.state) {
            case ProxyHeader::State::Incomplete:
                return Read();
            case ProxyHeader::State::Invalid:
                return Refuse(header.error);
            case ProxyHeader::State::Done:
                break;
        }
        finished_ = true;
        timer_.cancel();
        std::string peer = header.source ? header.source->to_string() : peer_;
        done_(std::move(socket_), std::move(peer), data_.substr(header.length));
    }

    void Refuse(const std::string& why) {
        if (finished_) return;
        finished_ = true;
        timer_.cancel();
        spdlog::warn("connection from {} closed: PROXY header refused ({})", peer_, why);
        beast::error_code ignored;
        socket_.close(ignored);
    }

    tcp::socket socket_;
    asio::steady_timer timer_;
    std::string peer_;
    int idleSeconds_;
    Done done_;
    std::array<char, kMaxProxyHeaderBytes> chunk_{};
    std::string data_;
    bool finished_ = false;
};

}  // namespace

// The acceptor has a strand of its own, because Stop may be called from another thread than the
// one accepting.
NetServer::NetServer(asio::io_context& ioc, NetShared shared)
    : ioc_(ioc), acceptor_(asio::make_strand(ioc)), shared_(shared) {}

NetServer::~NetServer() = default;

tcp::endpoint NetServer::Listen(const tcp::endpoint& at) {
    acceptor_.open(at.protocol());
    // Allows a restart to bind the port while old connections are still in their closing wait.
    acceptor_.set_option(asio::socket_base::reuse_address(true));
    acceptor_.bind(at);
    acceptor_.listen(asio::socket_base::max_listen_connections);
    // Returns the real address, including the port the system chose if 0 was requested. Failures
    // in the steps above are thrown.
    return acceptor_.local_endpoint();
}

void NetServer::Start() {
    limits_ =
        std::make_unique<ConnectionLimits>(shared_.maxConnectionsPerAddress, shared_.maxConnections,
                                           shared_.reservedConnections, true);
    shared_.accounts = std::make_shared<AccountConnections>(shared_.websocketsPerAccount);
    shared_.sockets = std::make_shared<LiveSockets>();
    shared_.draining = std::make_shared<std::atomic<bool>>(false);
    avatarUploads_ =
        std::make_unique<ConnectionLimits>(shared_.avatarUploadsPerAccount, kMaxAvatarUploads);
    Accept();
}

void NetServer::BeginDrain() {
    if (shared_.draining->exchange(true)) return;
    shared_.sockets->GoAwayAll();
}

void NetServer::Stop() {
    // Closing aborts the pending accept, and its handler then returns without starting another.
    // The server object must outlive this posted call.
    asio::post(acceptor_.get_executor(), [this] {
        beast::error_code ignored;
        acceptor_.close(ignored);
    });
}

void NetServer::Accept() {
    acceptor_.async_accept(asio::make_strand(ioc_),
                           [this](beast::error_code ec, tcp::socket socket) {
                               if (ec) {
                                   if (ec == asio::error::operation_aborted || !acceptor_.is_open())
                                       return;
                                   // Out of descriptors or similar: wait a moment instead of
                                   // spinning on the error.
                                   spdlog::warn("accept failed: {}", ec.message());
                                   auto timer = std::make_shared<asio::steady_timer>(
                                       acceptor_.get_executor(), std::chrono::milliseconds(100));
                                   timer->async_wait([this, timer](beast::error_code) {
                                       if (acceptor_.is_open()) Accept();
                                   });
                                   return;
                               } else {
                                   Admit(std::move(socket));
                               }
                               if (acceptor_.is_open()) Accept();
                           });
}

void NetServer::Admit(tcp::socket socket) {
    beast::error_code ec;
    auto remote = socket.remote_endpoint(ec);
    if (ec) return;  // already gone
    std::string peer = PlainAddress(remote.address()).to_string();
    const auto& trusted = shared_.proxyProtocolFrom;
    if (std::find(trusted.begin(), trusted.end(), peer) == trusted.end())
        return AdmitFrom(std::move(socket), std::move(peer), {});
    // A balancer's connection: counted under the client its header names, once it is read.
    std::make_shared<ProxyHeaderReader>(
        std::move(socket), std::move(peer), shared_.idleSeconds,
        [this](tcp::socket s, std::string client, std::string early) {
            auto moved = std::make_shared<tcp::socket>(std::move(s));
            asio::post(acceptor_.get_executor(),
                       [this, moved, client = std::move(client), early = std::move(early)] {
                           AdmitFrom(std::move(*moved), client, early);
                       });
        })
        ->Run();
}

void NetServer::AdmitFrom(tcp::socket socket, std::string peer, std::string early) {
    beast::error_code ec;
    auto ticket = limits_->Admit(peer);
    if (!ticket) {
        // Refused at accept: closed at once, so the descriptor is free again. One line per
        // refusal would let a flood fill the log; one per hundred is enough to see it.
        if (refusedConnections_++ % 100 == 0) {
            spdlog::warn("connection from {} refused: {} open connections ({} refused so far)",
                         peer, limits_->Open(), refusedConnections_);
        }
        socket.close(ec);
        return;
    }
    socket.set_option(tcp::no_delay(true), ec);
    // In a crowded table, a connection taken in has a sixth of the usual time for its headers.
    const int idle =
        limits_->Crowded() ? std::max(1, shared_.idleSeconds / 6) : shared_.idleSeconds;
    std::make_shared<HttpSession>(std::move(socket), shared_, hashing_, *avatarUploads_,
                                  std::move(ticket), std::move(peer), idle, early)
        ->Run();
}

}  // namespace narvo::server
