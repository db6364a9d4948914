#pragma once

#include <cstddef>
#include <vector>

namespace reports {

// How much room a piece of the flow takes. A piece never splits across pages.
struct BlockMetrics {
    double height = 0;
    double spaceBefore = 0; // dropped at the top of a page
    double spaceAfter = 0;
    bool keepWithNext = false; // a heading stays on the page of what it heads
};

struct Placement {
    std::size_t block = 0;
    double y = 0; // from the top of the page's body area

    friend bool operator==(const Placement &, const Placement &) = default;
};

using Pages = std::vector<std::vector<Placement>>;

// Fills pages top to bottom: a piece that does not fit goes to the next page, one that
// does not fit even an empty page stands alone on its own. Always at least one page,
// so an empty flow still has a footer to print.
Pages paginate(const std::vector<BlockMetrics> &blocks, double firstPageHeight, double laterPageHeight);

} // namespace reports
