#pragma once

// Makes the machine-wide data folder with any missing parents; a failure is ignored
// (the steps that write into it report their own failures).
void createZovrekFolder();
