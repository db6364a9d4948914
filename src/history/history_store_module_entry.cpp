// The history module's entry, looked up by name when the program opens its first store.
// What the store shares with the program (the logs, the Api, the error types) it takes from
// the core library the program runs on, so a process holds one copy of each.
#include "sql_history_store.h"

#include <QtGlobal>

extern "C" {

// Throws HistoryError as the store's constructor does; the program catches it as its own type.
Q_DECL_EXPORT history::HistoryStoreBackend *zovrekOpenHistoryStore(const QString *path, int busyTimeoutMs)
{
    return new history::SqlHistoryStore(*path, busyTimeoutMs);
}
}
