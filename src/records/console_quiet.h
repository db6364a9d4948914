#pragma once

// For a command whose standard output is read by a scheduler (`collect`): from then on the
// error-log and data-log texts still go to their files but are no longer printed to the console.
namespace records {

void keepLogsOffConsole();
bool logsKeptOffConsole();

} // namespace records
