/*
 * Owns at most one current WebSocket client and matches RPC answers to the requests that wait for
 * them. Connect builds the address, drops the old client and installs a new one whose callbacks
 * run when Pump drives it. Received bytes pass through HandleFrame, which splits them by tag into
 * RPC answers and OnMessage. Requests sit in _responders under their id until an answer, a close
 * or a dropped connection takes them out. Handlers may call back into the manager, so state is
 * moved out before foreign code runs.
 */
#include "net/websocket_manager.h"

#include <nlohmann/json.hpp>

#include "engine/base/guard.h"
#include "engine/base/log.h"
#include "net/websocket_url.h"
#include "schema/frame.h"

namespace Trelvani::Networking {

namespace log = engine::log;

namespace {
// One switch for all managers in the process, not a setting of each.
bool frameLogging = true;
}  // namespace

void SetFrameLogging(bool enabled) { frameLogging = enabled; }
bool FrameLogging() { return frameLogging; }

WebsocketManager::WebsocketManager() = default;

WebsocketManager::~WebsocketManager() {
    // The client's destructor sends the close frame (1000) and delivers no event.
    _retired.clear();
    // After OnDestroy has dropped the connection there is no client left here, so this is skipped.
    if (_websocket) FailPendingRpcs();
    _websocket.reset();
}

void WebsocketManager::OnDestroy() {
    // The scene ends: close like Disconnect; no event reaches the scene's subscribers any more.
    DropConnection();
}

void WebsocketManager::Connect(std::string_view username, std::string_view token) {
    log::Info("Connecting...");
    if (!username.empty()) _username = username;
    if (!token.empty()) _token = token;
    const std::string url = BuildConnectionUrl(_wsUrl, _username, _token);
    log::Info("WebSocket address: {}", log::MaskSecrets(url));

    DropConnection();
    // Cleared only once the old connection is gone, so an earlier Disconnect is not taken as the
    // reason for the new connection's close.
    _closeRequested = false;
    WebsocketClientOptions options;
    options.caFile = _caFile;
    options.pingInterval = _pingInterval;
    options.pongTimeout = _pongTimeout;
    auto client = std::make_unique<WebsocketClient>(url, options);
    WebsocketClient* self = client.get();
    // Notices of a connection that was replaced meanwhile are not this manager's any more.
    client->SetCallbacks({
        [this, self] {
            if (self != _websocket.get()) return;
            OnOpen.Invoke();
            log::Info("Connection open!");
        },
        [this, self](const std::string& message) {
            if (self != _websocket.get()) return;
            log::Info("Error! {}", message);
            OnError.Invoke(message);
        },
        [this, self](uint16_t code) {
            if (self != _websocket.get()) return;
            log::Info("Connection closed!");
            // Failed before OnClose is raised: a subscriber may call Connect and send new requests
            // at once, and those must not fail along with the old ones.
            FailPendingRpcs();
            OnClose.Invoke(static_cast<WebSocketCloseCode>(code));
        },
        nullptr,
    });
    // Text and binary messages alike are frames: tag first, then the table.
    client->SetFrameHandler([this, self](MessageType, std::span<const uint8_t> bytes) {
        if (self != _websocket.get()) return;
        engine::Guarded("message handling", [&] { HandleFrame(bytes); });
    });
    // Installed before Connect, because the callbacks ignore any client that is not the one in
    // _websocket.
    _websocket = std::move(client);
    _websocket->Connect();
}

void WebsocketManager::DropConnection() {
    if (!_websocket) return;
    FailPendingRpcs();  // their answers would have come over this connection
    // A handler running inside the client's own Pump can get here through Connect; destroying the
    // client now would pull it from under that call.
    if (_pumping)
        _retired.push_back(std::move(_websocket));  // still delivering; destroyed after the pump
    else
        _websocket.reset();
}

void WebsocketManager::Disconnect() {
    if (!_websocket) return;
    // A connection that has already closed leaves the flag alone, so the peer's close is not
    // relabelled as ours. The client stays in _websocket, since its close notice would otherwise
    // be ignored.
    if (_websocket->State() != Networking::WebSocketState::Closed) _closeRequested = true;
    _websocket->Close(static_cast<uint16_t>(WebSocketCloseCode::Normal));
}

void WebsocketManager::TriggerConnectionAuthed() {
    log::Info("Connection Authed");
    // Set before the event, so subscribers that ask IsConnectionAuthed already see true.
    _connectionAuthed = true;
    OnWebsocketAuthed.Invoke();
}

WebSocketState WebsocketManager::WebSocketState() const {
    return _websocket ? _websocket->State() : Networking::WebSocketState::Closed;
}

void WebsocketManager::Update(float) { Pump(); }

void WebsocketManager::Pump() {
    if (!_websocket) return;
    _pumping = true;
    // A handler may replace _websocket during the call; this pointer stays valid because
    // DropConnection then moves the old client to _retired. The replacement is first pumped by the
    // next Pump.
    WebsocketClient* current = _websocket.get();
    current->Pump();
    _pumping = false;
    _retired.clear();
}

void WebsocketManager::HandleMessage(std::vector<uint8_t>&& bytes) { HandleFrame(bytes); }

void WebsocketManager::HandleFrame(std::span<const uint8_t> bytes) {
    if (frameLogging) log::Info("Message received ({} bytes)", bytes.size());
    auto tag = NetworkMessage::ReadFrameTag(bytes);
    if (!tag) {
        log::Warning("message shorter than its tag ignored ({} bytes)", bytes.size());
        return;
    }
    if (*tag == 0) return HandleRpcAnswer(bytes);
    // Handed over as it lies in the received batch: no copy.
    OnMessage.Invoke(bytes);
}

void WebsocketManager::HandleRpcAnswer(std::span<const uint8_t> bytes) {
    log::Info("handle rpc!!");
    // HandleFrame comes here only after reading a tag, so the subtraction cannot wrap: a 40-byte
    // frame with its 4-byte tag leaves 36 bytes of JSON.
    std::string text(reinterpret_cast<const char*>(bytes.data()) + NetworkMessage::kFrameTagSize,
                     bytes.size() - NetworkMessage::kFrameTagSize);
    log::Info("trimmerd length {}", text.size());
    log::Info("jsonstr rpc : {}", text);
    int32_t id = 0;
    std::string data;
    try {
        auto json = nlohmann::json::parse(text);
        const auto& jid = json.at("id");
        const auto& jdata = json.at("data");
        if (!jid.is_number_integer() || !jdata.is_string())
            throw std::invalid_argument("member types");
        // Read as 64 bits and range-checked before narrowing: 4294967297 is rejected here, where a
        // bare cast would turn it into 1 and complete another request.
        auto wide = jid.get<int64_t>();
        if (wide < INT32_MIN || wide > INT32_MAX) throw std::out_of_range("id");
        id = static_cast<int32_t>(wide);
        data = jdata.get<std::string>();
    } catch (const std::exception&) {
        // Bad JSON, a missing member and a wrong type all end here; the request it was meant for
        // stays pending.
        log::Warning("rpc answer dropped: not an object with a numeric id and a text data");
        return;
    }
    auto it = _responders.find(id);
    // An id that was already answered or failed is no longer in the map, so a duplicate or late
    // answer is ignored.
    if (it == _responders.end()) return;
    log::Info("ack found. lets trigger it");
    log::Info("{}", data);
    // Taken out of the map before Complete, whose awaiter may send requests or drop the
    // connection; an entry left in would then be failed although its answer had arrived.
    RpcResult pending = std::move(it->second);
    _responders.erase(it);
    pending.Complete(std::move(data));
}

// A nested call, such as an awaiter calling Connect, finds none of these results again, so each is
// failed once.
void WebsocketManager::FailPendingRpcs() {
    // Taken out first: a result's awaiter may send new requests on the next connection.
    std::map<int32_t, RpcResult> pending;
    pending.swap(_responders);
    for (auto& entry : pending) entry.second.Fail();
}

void WebsocketManager::SendText(const std::string& text) {
    if (!_websocket) return;
    // Commands go as binary messages holding their JSON text.
    _websocket->Send(MessageType::Binary, std::vector<uint8_t>(text.begin(), text.end()));
}

RpcResult WebsocketManager::SendRpcText(std::string_view cid, std::string_view dataJson) {
    const int32_t id = _messageIdCounter++;
    const std::string text = EncodeRpcEnvelope(id, cid, dataJson);
    log::Info("send rpc {}", text);
    RpcResult pending;
    if (_websocket && _websocket->State() == Networking::WebSocketState::Closed) {
        pending.Fail();  // no answer can come over a closed connection
        return pending;
    }
    // Registered before sending, so the entry exists whenever the answer comes. The answer
    // completes this stored copy while the caller holds the returned one, so copies of RpcResult
    // have to share one state.
    _responders.emplace(id, pending);
    SendText(text);
    return pending;
}

void WebsocketManager::SendBattlegroundMessage(std::string_view roomId, std::string_view cid,
                                               std::string_view dataJson) {
    // Carries no id and registers nothing in _responders, so the caller gets no result; without a
    // connection the message is dropped.
    SendText(EncodeBattlegroundEnvelope(roomId, cid, dataJson));
}

void WebsocketManager::SendMessage(std::span<const uint8_t> bytes) {
    if (!_websocket) return;
    std::vector<uint8_t> out;
    // Room for the payload and its leading byte, so one allocation is enough.
    out.reserve(bytes.size() + 1);
    out.push_back(2);
    out.insert(out.end(), bytes.begin(), bytes.end());
    _websocket->Send(MessageType::Binary, std::move(out));
}

}  // namespace Trelvani::Networking
