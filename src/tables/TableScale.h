#pragma once
// The sizes of the table scale choices ("Fit", "25%", "33%", "50%", "100%", "150%", "200%").
#include <QSize>
#include <optional>

namespace orvanta {

// The size a page picture of `picture` size is shown at for scale item `item` (1 to 6), integer
// arithmetic rounding toward zero; none for "Fit" (item 0) and for items outside 1 to 6.
std::optional<QSize> ScaledTableSize(int item, QSize picture);

}  // namespace orvanta
