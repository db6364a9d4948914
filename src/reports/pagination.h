#pragma once

#include <cstddef>
#include <optional>
#include <vector>

namespace reports {

// How much room a piece of the flow takes. A piece never splits across pages.
struct BlockMetrics {
    double height = 0;
    double spaceBefore = 0; // dropped at the top of a page
    double spaceAfter = 0;
    // Stays on the page of the piece after it: a heading with its table's header row, a
    // header row with the first row under it.
    bool keepWithNext = false;
    // A table row's header row, drawn again above the row when the row opens a page.
    std::optional<std::size_t> headerRow;
};

struct Placement {
    std::size_t block = 0;
    double y = 0; // from the top of the page's body area

    friend bool operator==(const Placement &, const Placement &) = default;
};

using Pages = std::vector<std::vector<Placement>>;

// Fills pages top to bottom: a piece that does not fit goes to the next page, together with
// the pieces kept with it; one that does not fit even an empty page stands alone on its own.
// A table row that opens a page has its header row above it. Always at least one page, so
// an empty flow still has a footer to print.
Pages paginate(const std::vector<BlockMetrics> &blocks, double firstPageHeight, double laterPageHeight);

} // namespace reports
