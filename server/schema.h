#pragma once
// The database's tables, created and changed at start in numbered steps, each step once, in
// order, in its own transaction, its number recorded in the table schema_version. No request
// creates or alters a table, so a full disk never stops a read.
//
// Each feature declares its own steps in its own file and names the function in its declaration
// (server/feature.h, `.schema`); the steps run in the order of the feature list, after the
// players' own tables. A step number is shared: step N runs every feature's part N, in that
// order, in one transaction.
#include <functional>
#include <vector>

#include "server/database.h"

namespace narvo::server {

struct SchemaStep {
    int version;
    std::function<void(Database&)> run;
};
using SchemaSteps = std::vector<SchemaStep>;

// The players' tables (player_store.cpp), and the steps of the features that had tables when
// the steps were first numbered, each defined in its own file.
SchemaSteps PlayerStoreSchema();    // player_store.cpp: players, avatars, notifications, ...
SchemaSteps UserRewardsSchema();    // user_rewards.cpp
SchemaSteps OnetimeRewardSchema();  // onetime_reward.cpp
SchemaSteps VideoSchema();          // video.cpp
SchemaSteps MagicCashSchema();      // magic_cash.cpp
SchemaSteps MissionsSchema();       // missions.cpp
SchemaSteps VipSchema();            // vip.cpp
SchemaSteps IapSchema();            // iap.cpp
SchemaSteps ChampsSchema();         // champs.cpp
SchemaSteps LeaderboardSchema();    // leaderboard.cpp: the prize event's awards

// The number of the newest step.
int SchemaVersion();
// Brings `db` to the newest step. A database from before the steps were numbered (no
// schema_version) starts at step 1, whose tables it may already hold.
void MigrateSchema(Database& db);
// The step `db` is at: 0 for a database without schema_version.
int StoredSchemaVersion(Database& db);

}  // namespace narvo::server
