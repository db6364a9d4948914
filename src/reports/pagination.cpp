#include "pagination.h"

namespace reports {

namespace {

// Layout sums drift by fractions of a point; a piece that fits within this still fits.
constexpr double tolerance = 1e-6;

// The height from the top of piece `first` to the bottom of the last piece kept with it.
double heightKeptTogether(const std::vector<BlockMetrics> &blocks, std::size_t first)
{
    double height = blocks[first].height;
    for (std::size_t i = first; blocks[i].keepWithNext && i + 1 < blocks.size(); ++i)
        height += blocks[i].spaceAfter + blocks[i + 1].spaceBefore + blocks[i + 1].height;
    return height;
}

} // namespace

Pages paginate(const std::vector<BlockMetrics> &blocks, double firstPageHeight, double laterPageHeight)
{
    Pages pages(1);
    double available = firstPageHeight;
    double next = 0; // where the next piece would start, before its own space above
    for (std::size_t i = 0; i < blocks.size(); ++i) {
        const BlockMetrics &block = blocks[i];
        double top = pages.back().empty() ? 0 : next + block.spaceBefore;
        if (!pages.back().empty() && top + heightKeptTogether(blocks, i) > available + tolerance) {
            pages.emplace_back();
            available = laterPageHeight;
            top = 0;
            // A row continuing its table on a new page is read under its header row, when
            // the two fit there together.
            if (block.headerRow && *block.headerRow < i) {
                const double header = blocks[*block.headerRow].height;
                if (header + heightKeptTogether(blocks, i) <= available + tolerance) {
                    pages.back().push_back({ *block.headerRow, 0 });
                    top = header;
                }
            }
        }
        pages.back().push_back({ i, top });
        next = top + block.height + block.spaceAfter;
    }
    return pages;
}

} // namespace reports
