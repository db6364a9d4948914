/*
 * Defines the logging category that the battery record code writes to.
 */
#include "computer_logging.h"

Q_LOGGING_CATEGORY(lcComputer, "zovrek.computer")
