// The order of the queue: moving the list's selected rows up, down, to the top or to the bottom
// of the download table. The table's order is what the limit of active downloads starts next
// (manager/scheduler.h) and what the stored queue keeps (save_download_list), so a move is
// saved at once. On the UI thread, as the other item commands.
#pragma once

#include <vector>

#include "manager/queue_saver.h"
#include "talvik_proc/download_table.h"

namespace zephyra {

enum class QueueMove { up, down, to_top, to_bottom };

// The rows a filter leaves shown, ascending; empty: every row is shown.
using ShownRows = std::vector<int>;

// Whether the move would change the order of the selected rows among the shown ones: up and
// down need a shown row they can pass, to the top and to the bottom any row above or below a
// selected one that is not selected itself.
bool move_offered(QueueMove move, int row_count, const std::vector<int>& selected,
                  const ShownRows& shown = {});

// The selected rows that are shown (repeats and rows outside the table left out) move as a
// block, keeping their order: up and down past the next shown row that is not selected (rows a
// filter hides between move along with it), to the top and to the bottom of the whole table.
// A row that can't go further stays. Saves the download list through `saver` (the table's own)
// when anything moved. Returns the moved items' new positions, ascending, for the selection.
std::vector<int> move_rows(DownloadTable& table, QueueMove move, const std::vector<int>& selected,
                           const ShownRows& shown = {}, QueueSaver* saver = nullptr);

}  // namespace zephyra
