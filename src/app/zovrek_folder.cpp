/*
 * Leaves the creation of the data folder to the records module.
 */
#include "zovrek_folder.h"

#include "records/data_folder.h"

#include <QDir>

void createZovrekFolder()
{
    records::makeDataFolder();
}
