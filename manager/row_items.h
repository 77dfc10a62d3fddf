// The items behind the rows a command is handed, and their removal from the table by item: a
// command acts on items, so removals made while it acts cannot shift its targets onto others.
#pragma once

#include <memory>
#include <vector>

#include "talvik_proc/download_table.h"

namespace zephyra {

// The items behind the rows, in the order of the rows, each once; rows outside the table are
// left out.
std::vector<std::shared_ptr<Tinetfile>> items_of(const DownloadTable& table, const std::vector<int>& rows);

// Removes the item when it is still in the table. Only the table's UI thread removes.
void remove_from_table(DownloadTable& table, const Tinetfile& item);

}  // namespace zephyra
