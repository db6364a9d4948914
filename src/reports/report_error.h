#pragma once

#include <stdexcept>

namespace reports {

// Why a report could not be made; its text is what the report page shows in place of the pages.
class ReportError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

} // namespace reports
