#include "font_database.h"

#include <QFontDatabase>
#include <QThreadPool>

namespace shell {

void readFontDatabaseInBackground()
{
    // The process ends through the application's end (which waits for the pool) or through
    // an exit of the start order, which comes after a network reply and a program run or a
    // password prompt: long after the list is read.
    QThreadPool::globalInstance()->start([] { (void)QFontDatabase::families(); });
}

} // namespace shell
