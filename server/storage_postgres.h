#pragma once
// The PostgreSQL engine of the storage interface, through libpq.
#include <memory>
#include <string>
#include <vector>

#include "server/database.h"

namespace narvo::server {

// Connects to `url` ("postgresql://user:password@host/db?..."); throws a kUnavailable
// DatabaseError when the server cannot be reached. Its error texts never hold the password.
std::unique_ptr<Database> OpenPostgresDatabase(const std::string& url);

// A connection of its own for notifications between processes on one database: it listens on
// channels and sends to them. Every call may throw a kUnavailable DatabaseError: the caller
// opens a new link.
class NotificationLink {
public:
    struct Notification {
        std::string channel;
        std::string payload;
    };
    virtual ~NotificationLink() = default;
    // The schema the link's URL names (channels are shared by the whole database: back ends
    // on separate schemas of one database keep theirs apart by it).
    virtual std::string Schema() = 0;
    virtual void Listen(const std::string& channel) = 0;
    virtual void Unlisten(const std::string& channel) = 0;
    // Committed when it returns: every link listening on `channel` then receives `payload`.
    virtual void Notify(const std::string& channel, const std::string& payload) = 0;
    // Waits until a notification arrives, `wakeFd` becomes readable or `timeoutMs` passes;
    // answers what arrived, leaving out this link's own.
    virtual std::vector<Notification> Wait(int wakeFd, int timeoutMs) = 0;
};

std::unique_ptr<NotificationLink> OpenNotificationLink(const std::string& url);

// "?N" parameters as "$N", outside quoted text: the form the PostgreSQL server takes.
std::string PostgresParameters(std::string_view sql);

}  // namespace narvo::server
