#pragma once

#include "records/json_file.h"

#include <QCoro/QCoroTask>

struct Api;

// `Api.getOldZovrekInfo`: carries the earlier installation's Zovrek.ini (section
// "Computer" key "Id", section "User" key "EmailAddress") and the profile's "id_computer"
// and "talmiraTag" into `api`, then makes the data folder. Any failure is logged as
// "getOldZovrekInfo() is having this error\n" and its text; `api` keeps what was set.
QCoro::Task<void> getOldZovrekInfo(Api &api);

// The in-memory stand-in for a missing profile, built as an object so that no value can
// break it or add members.
records::Json earlierInstallationDefaultProfile(const Api &api);
