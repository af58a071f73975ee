/*
 * Looks up, stores and removes one secret per store path in the desktop's secret service, through
 * libsecret loaded at run time. Find, Keep and Forget first ask Service for the function table,
 * which needs a session bus and a loadable library. They then run the blocking call on a detached
 * thread through WithPatience. Since that thread can outlive its caller, the lambdas capture
 * copies, and the schema and function table are static.
 */
#include "engine/base/secret_service.h"

#include <dlfcn.h>

#include <chrono>
#include <cstdlib>
#include <future>
#include <memory>
#include <mutex>
#include <thread>

#include <libsecret/secret.h>

namespace engine::secret_service {
namespace {

// Limits how long a caller waits, not how long the call may run.
constexpr auto kPatience = std::chrono::seconds(5);

// Items are matched by the schema name as well as the "store" attribute, so changing either makes
// secrets stored earlier impossible to find.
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
    // Shared with the thread, so the task survives when this function gives up first. Unlike a
    // future from std::async, this one does not block in its destructor, which would defeat the
    // time limit.
    auto task = std::make_shared<std::packaged_task<R()>>(std::move(call));
    std::future<R> result = task->get_future();
    std::thread([task] { (*task)(); }).detach();
    if (result.wait_for(kPatience) != std::future_status::ready) return std::nullopt;
    return result.get();
}

// libsecret (and the GLib and D-Bus client libraries under it) is loaded the first time a session
// bus is there to ask: a process that never meets a secret service never maps them.
struct Api {
    // The variable arguments are attribute names and values in pairs, ended by a null pointer.
    gchar* (*lookup)(const SecretSchema*, GCancellable*, GError**, ...) = nullptr;
    gboolean (*store)(const SecretSchema*, const gchar*, const gchar*, const gchar*, GCancellable*,
                      GError**, ...) = nullptr;
    gboolean (*clear)(const SecretSchema*, GCancellable*, GError**, ...) = nullptr;
    void (*free)(gchar*) = nullptr;
    void (*freeError)(GError*) = nullptr;
};

// Loading is tried once per process and a failure is remembered, with its text given to each later
// caller. The library is never closed, so the pointers stay valid for threads still running.
const Api* Library(std::string* reason) {
    static std::once_flag once;
    static Api api;
    static bool loaded = false;
    static std::string failure;
    std::call_once(once, [] {
        // RTLD_NOW makes unresolved symbols fail here rather than in a later call; RTLD_LOCAL
        // keeps the library's symbols out of global lookup.
        void* lib = dlopen("libsecret-1.so.0", RTLD_NOW | RTLD_LOCAL);
        if (!lib) {
            const char* e = dlerror();
            failure = std::string("libsecret could not be loaded: ") + (e ? e : "");
            return;
        }
        auto symbol = [lib](const char* name) { return dlsym(lib, name); };
        api.lookup = reinterpret_cast<decltype(api.lookup)>(symbol("secret_password_lookup_sync"));
        api.store = reinterpret_cast<decltype(api.store)>(symbol("secret_password_store_sync"));
        api.clear = reinterpret_cast<decltype(api.clear)>(symbol("secret_password_clear_sync"));
        api.free = reinterpret_cast<decltype(api.free)>(symbol("secret_password_free"));
        api.freeError = reinterpret_cast<decltype(api.freeError)>(symbol("g_error_free"));
        // All or nothing: a caller that gets the table need not check single pointers.
        loaded = api.lookup && api.store && api.clear && api.free && api.freeError;
        if (!loaded) failure = "libsecret lacks the calls it needs";
    });
    if (!loaded) *reason = failure;
    return loaded ? &api : nullptr;
}

// No session bus, or no libsecret to reach it with: no service.
const Api* Service(std::string* reason) { return NoBus(reason) ? nullptr : Library(reason); }

// Takes ownership of error: the text is copied before the free, and the caller must not use or
// free it afterwards.
std::string Message(const Api& api, GError* error) {
    std::string m = error && error->message ? error->message : "unknown error";
    if (error) api.freeError(error);
    return m;
}

}  // namespace

Lookup Find(const std::string& storePath) {
    Lookup out;
    const Api* api = Service(&out.reason);
    if (!api) return out;
    auto done = WithPatience<Lookup>([api, storePath] {
        Lookup l;
        GError* error = nullptr;
        gchar* secret = api->lookup(Schema(), nullptr, &error, "store", storePath.c_str(), nullptr);
        if (error) {
            l.reason = Message(*api, error);
        } else if (secret) {
            l.outcome = Outcome::Found;
            l.secret = secret;
            // The string belongs to libsecret and goes back through its own free function, after
            // the copy above.
            api->free(secret);
        } else {
            // No error and no secret means that the service answered and holds nothing, which
            // stays distinct from a failure with a reason.
            l.outcome = Outcome::Absent;
        }
        return l;
    });
    if (!done) out.reason = "the secret service did not answer";
    return done ? *done : out;
}

bool Keep(const std::string& storePath, const std::string& secret, std::string* reason) {
    const Api* api = Service(reason);
    if (!api) return false;
    // The result is the failure text, with empty meaning stored. A false return without an error
    // therefore still needs a text of its own.
    auto done = WithPatience<std::string>([api, storePath, secret] {
        GError* error = nullptr;
        // An item in the default collection with the same attributes is replaced, so a second Keep
        // for a path updates it.
        const gboolean ok =
            api->store(Schema(), SECRET_COLLECTION_DEFAULT, "Narvo sealing key", secret.c_str(),
                       nullptr, &error, "store", storePath.c_str(), nullptr);
        if (error) return Message(*api, error);
        return ok ? std::string() : std::string("not stored");
    });
    if (!done) {
        *reason = "the secret service did not answer";
        // The store call may still complete later, so false here does not prove that nothing was
        // kept.
        return false;
    }
    *reason = *done;
    return done->empty();
}

// Best effort: failures are dropped, and the caller can still wait up to kPatience.
void Forget(const std::string& storePath) {
    std::string reason;
    const Api* api = Service(&reason);
    if (!api) return;
    WithPatience<bool>([api, storePath] {
        GError* error = nullptr;
        api->clear(Schema(), nullptr, &error, "store", storePath.c_str(), nullptr);
        if (error) api->freeError(error);
        // The value carries nothing; WithPatience needs a result type it can put in an optional.
        return true;
    });
}

}  // namespace engine::secret_service
