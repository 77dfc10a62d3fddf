// Recording finished downloads in the history (platform/store/history.h): the session's step hands
// what its runs ended complete to the history, the window's on the store's thread, the CLI's
// through its keeper (the archive too).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "manager/settings_model.h"
#include "platform/store/history.h"
#include "talvik_proc/tinetfile.h"

namespace zephyra {

// The items whose run ended complete and that no one recorded yet, as entries dated `now`; each
// item is given once in its life. Items found complete on disk (no stream) are never given: no
// download of this program ended for them.
std::vector<HistoryEntry> take_completions(const std::vector<std::shared_ptr<Tinetfile>>& items,
                                           int64_t now);

// Seconds since 1970, the history's clock.
int64_t history_now();

// Records the entries on the calling thread, in one transaction; false (and logged) when they
// could not be.
bool record_completions(const std::vector<HistoryEntry>& entries);

// The same on the settings model's store thread, so a front end never waits for the disk;
// `done` hears the outcome there.
void record_completions_later(SettingsModel& settings, std::vector<HistoryEntry> entries,
                              std::function<void(bool recorded)> done = {});

}  // namespace zephyra
