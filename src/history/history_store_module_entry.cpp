// The history module's entry, looked up by name when the program opens its first store.
// What the store shares with the program (the logs, the Api, the error types) binds to the
// program's own copy: the program exports its symbols.
#include "sql_history_store.h"

#include <QtGlobal>

extern "C" {

// Throws HistoryError as the store's constructor does; the program catches it as its own type.
Q_DECL_EXPORT history::HistoryStoreBackend *zovrekOpenHistoryStore(const QString *path, int busyTimeoutMs)
{
    return new history::SqlHistoryStore(*path, busyTimeoutMs);
}
}
