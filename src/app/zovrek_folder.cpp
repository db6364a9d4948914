#include "zovrek_folder.h"

#include "platform/platform.h"

#include <QDir>

void createZovrekFolder()
{
    QDir().mkpath(platform::dataFolder());
}
