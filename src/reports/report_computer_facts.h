#pragma once

// Header only: the computer report takes its facts as a plain record so that the report
// library stays off the computer library (gumbo, QCoro); the program and the report page,
// which link both, turn the gathered hardware facts into it here.

#include "computer/hardware_facts.h"
#include "platform/platform.h"
#include "reports/hardware_info.h"

namespace reports {

// Throws when the memory is not a whole number, as the report's gathering does.
inline ComputerFacts computerFactsFrom(const HardwareFacts &facts)
{
    return { facts.computerName, facts.windowsName, facts.windowsRelease, ramGigabytes(facts.ramBytesText),
        facts.cpuName, facts.cpuSpeed, facts.driveSerialNumbers };
}

// The facts source of the computer report: the hardware text read through the report
// page's own bindings, each time the report is built.
inline ComputerFactsSource reportComputerFacts()
{
    return [] { return computerFactsFrom(gatherHardwareFacts(platform::BindingSet::ReportPage)); };
}

} // namespace reports
