// The connections each server needed for its last file, kept in the settings store's database
// beside the keys (platform/store/history.h does the same), so a program started again begins
// the next file from a throttling server with as many. A store made before it gains the table at
// the first write. Every call opens its own connection; failures are results.
#pragma once

#include <map>
#include <string>

namespace zephyra::server_needs {

// "host:port" -> connections; empty when nothing is stored or the store can't be read.
std::map<std::string, int> read_all();
// Replaces the server's number. false when it could not be written.
bool record(const std::string& host, int connections);

}  // namespace zephyra::server_needs
