#include "engine/base/secret_service.h"

#include <chrono>
#include <cstdlib>
#include <future>
#include <memory>
#include <thread>

#include <libsecret/secret.h>

namespace engine::secret_service {
namespace {

constexpr auto kPatience = std::chrono::seconds(5);

const SecretSchema* Schema() {
    static const SecretSchema schema = {
        "org.trelvani.narvo.SealingKey",
        SECRET_SCHEMA_NONE,
        {{"store", SECRET_SCHEMA_ATTRIBUTE_STRING}, {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING}},
        0,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
        nullptr,
        nullptr};
    return &schema;
}

// No session bus: no service, and no attempt to start a bus of our own.
bool NoBus(std::string* reason) {
    const char* bus = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    if (bus && *bus) return false;
    *reason = "no D-Bus session";
    return true;
}

// Runs `call` on a thread of its own and waits at most kPatience for it. A call that does not
// come back in time is left to finish on its own.
template <class R, class F>
std::optional<R> WithPatience(F call) {
    auto task = std::make_shared<std::packaged_task<R()>>(std::move(call));
    std::future<R> result = task->get_future();
    std::thread([task] { (*task)(); }).detach();
    if (result.wait_for(kPatience) != std::future_status::ready) return std::nullopt;
    return result.get();
}

std::string Message(GError* error) {
    std::string m = error && error->message ? error->message : "unknown error";
    if (error) g_error_free(error);
    return m;
}

}  // namespace

Lookup Find(const std::string& storePath) {
    Lookup out;
    if (NoBus(&out.reason)) return out;
    auto done = WithPatience<Lookup>([storePath] {
        Lookup l;
        GError* error = nullptr;
        gchar* secret = secret_password_lookup_sync(Schema(), nullptr, &error, "store",
                                                    storePath.c_str(), nullptr);
        if (error) {
            l.reason = Message(error);
        } else if (secret) {
            l.outcome = Outcome::Found;
            l.secret = secret;
            secret_password_free(secret);
        } else {
            l.outcome = Outcome::Absent;
        }
        return l;
    });
    if (!done) out.reason = "the secret service did not answer";
    return done ? *done : out;
}

bool Keep(const std::string& storePath, const std::string& secret, std::string* reason) {
    if (NoBus(reason)) return false;
    auto done = WithPatience<std::string>([storePath, secret] {
        GError* error = nullptr;
        const gboolean ok = secret_password_store_sync(Schema(), SECRET_COLLECTION_DEFAULT,
                                                       "Narvo sealing key", secret.c_str(), nullptr,
                                                       &error, "store", storePath.c_str(), nullptr);
        if (error) return Message(error);
        return ok ? std::string() : std::string("not stored");
    });
    if (!done) {
        *reason = "the secret service did not answer";
        return false;
    }
    *reason = *done;
    return done->empty();
}

void Forget(const std::string& storePath) {
    std::string reason;
    if (NoBus(&reason)) return;
    WithPatience<bool>([storePath] {
        GError* error = nullptr;
        secret_password_clear_sync(Schema(), nullptr, &error, "store", storePath.c_str(), nullptr);
        if (error) g_error_free(error);
        return true;
    });
}

}  // namespace engine::secret_service
