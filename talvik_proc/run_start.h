// What every run of an item does first, a plain download's or a stream of parts': the counts
// start afresh and the run's service is made, the one its requests are opened on.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/net/inet.h"
#include "talvik_proc/tinetfile.h"

namespace zephyra {

// Under io_mutex while `run` owns the item; null when it no longer does.
std::shared_ptr<inet::Service> start_run_service(Tinetfile& item, uint64_t run,
                                                 std::shared_ptr<inet::ReceiveLimit> receive_limit);

}  // namespace zephyra
