#include "pagination.h"

namespace reports {

namespace {

// Layout sums drift by fractions of a point; a piece that fits within this still fits.
constexpr double tolerance = 1e-6;

} // namespace

Pages paginate(const std::vector<BlockMetrics> &blocks, double firstPageHeight, double laterPageHeight)
{
    Pages pages(1);
    double available = firstPageHeight;
    double next = 0; // where the next piece would start, before its own space above
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        const BlockMetrics &block = blocks[i];
        double needed = block.height;
        if (block.keepWithNext && i + 1 < blocks.size())
            needed += block.spaceAfter + blocks[i + 1].spaceBefore + blocks[i + 1].height;
        double top = pages.back().empty() ? 0 : next + block.spaceBefore;
        if (!pages.back().empty() && top + needed > available + tolerance) {
            pages.emplace_back();
            available = laterPageHeight;
            top = 0;
        }
        pages.back().push_back({ i, top });
        next = top + block.height + block.spaceAfter;
    }
    return pages;
}

} // namespace reports
