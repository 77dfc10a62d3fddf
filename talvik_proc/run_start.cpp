#include "talvik_proc/run_start.h"

#include <mutex>

namespace zephyra {

namespace {

constexpr const char* kAgent = "IExplorer";  // the agent text streams were always asked with: kept on purpose

}  // namespace

std::shared_ptr<inet::Service> start_run_service(Tinetfile& item, uint64_t run,
                                                 std::shared_ptr<inet::ReceiveLimit> receive_limit) {
  std::lock_guard lock(item.io_mutex);
  if (item.active_run != run) return nullptr;
  item.set_failure({});
  item.received = 0;
  item.in_file = 0;
  item.file_open = false;
  auto service = std::make_shared<inet::Service>(kAgent, std::move(receive_limit));
  item.inet_handle = service;
  return service;
}

}  // namespace zephyra
