/*
 * Holds one process-wide lock for a transaction's whole life, from before BEGIN until after any
 * ROLLBACK.
 */
#include "platform/store/store_transaction.h"

#include "platform/store/store_statement.h"

namespace zephyra {
namespace {

using store::execute;

std::recursive_mutex& store_writes() {
  static std::recursive_mutex writes;
  return writes;
}

}  // namespace

StoreTransaction::StoreTransaction(sqlite3* db)
    : writing_(store_writes()), db_(db), open_(execute(db, "BEGIN IMMEDIATE")) {}

StoreTransaction::~StoreTransaction() {
  if (open_) execute(db_, "ROLLBACK");
}

bool StoreTransaction::commit() {
  // A failed COMMIT leaves open_ set, so the destructor still rolls back.
  if (!open_ || !execute(db_, "COMMIT")) return false;
  open_ = false;
  return true;
}

}  // namespace zephyra
