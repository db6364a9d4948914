#include "api.h"

Api &Api::instance()
{
    static Api *const api = new Api; // never released: it outlives every page and task
    return *api;
}

void Api::clearDriveLists()
{
    for (QStringList *list : { &driveLetters, &driveNames, &driveHealths, &diskNumbers, &driveCapacities,
             &driveFreeSpaces, &driveTotalSpaces, &driveTypes, &driveTemperatures })
        list->clear();
    driveKeys.clear();
}
